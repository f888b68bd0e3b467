// Shared set-up of the commonlib tests: the location INI and a fresh
// object namespace per test, so that every test starts from empty shared
// memories even when the whole program runs in one process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "commonlib/library.h"
#include "platform/folders.h"
#include "testsupport/environment.h"

namespace commonlib_test {

inline std::filesystem::path location_ini() {
  return platform::common_appdata_dir() / "W_TAVRO.INI";
}

// W_TAVRO.INI in the common application-data folder.
inline void write_location_ini(const std::string& program_folder, const std::string& work_folder) {
  std::string text = "[TAVRO English]\r\n";
  if (!program_folder.empty()) text += "EXESTART=" + program_folder + "\r\n";
  if (!work_folder.empty()) text += "WORKFILE=" + work_folder + "\r\n";
  testsupport::write_file(location_ini(), text);
}

// Detaches the library's views and moves this process (and the children it
// forks from now on) into a namespace of its own.
inline void fresh_namespace() {
  static int counter = 0;
  DllCommonlibMain(0, COMMONLIB_PROCESS_DETACH, nullptr);
  // The namespace the test started in, taken once, so that the names do
  // not grow with each fresh namespace.
  static const std::string base = [] {
    const char* ns = std::getenv("PLCSUITE_NS");
    return std::string(ns != nullptr ? ns : "t");
  }();
  const std::string ns = base + "_c" + std::to_string(++counter);
  setenv("PLCSUITE_NS", ns.c_str(), 1);
}

}  // namespace commonlib_test
