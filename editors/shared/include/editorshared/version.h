// The version of the suite's settings editors: what they write into the
// head of their settings files and what their version box shows.
#pragma once

#include <string>

namespace editorshared {

struct ProgramVersion {
  int major = 0;
  int minor = 0;  // as the version resource holds it: 8000 is ".80..."
  int revision = 0;
};

inline constexpr ProgramVersion kSuiteVersion{2, 8000, 0};

// major "." minor (at least two digits): "2.8000".
std::string version_core(const ProgramVersion& version);
// Its first three characters, the text of a settings file's head: "2.8".
std::string file_version_text(const ProgramVersion& version = kSuiteVersion);
// "Version " and its first four characters, and "." with the revision in
// four digits when it is above 0: "Version 2.80", "Version 2.80.0012".
std::string about_version_line(const ProgramVersion& version = kSuiteVersion);

}  // namespace editorshared
