/*
 * Formats program versions for the file head and the about box.
 */
#include "editorshared/version.h"

#include <cstdio>

namespace editorshared {

std::string version_core(const ProgramVersion& version) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", version.major, version.minor);
  return text;
}

std::string file_version_text(const ProgramVersion& version) {
  // With major 2 and minor 80 the core is "2.80" and this keeps "2.8"; the about line keeps four
  // characters.
  return version_core(version).substr(0, 3);
}

std::string about_version_line(const ProgramVersion& version) {
  std::string line = "Version " + version_core(version).substr(0, 4);
  if (version.revision > 0) {
    char revision[16];
    std::snprintf(revision, sizeof revision, ".%04d", version.revision);
    line += revision;
  }
  return line;
}

}  // namespace editorshared
