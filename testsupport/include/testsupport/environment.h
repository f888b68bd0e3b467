// Every test process runs in a private world: its own object namespace
// (PLCSUITE_NS) and its own folder tree (PLCSUITE_ROOT), both set by the
// shared test main before any test runs and inherited by child processes.
// What the shell exported to place a world (the namespace, the root, a
// folder or a port variable) is dropped first.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The folder tree root of this test process.
std::filesystem::path test_root();

// A fresh, empty folder below the test root.
std::filesystem::path make_temp_dir(const std::string& prefix = "dir");

// Writes `content` to `path` byte for byte, creating parent folders.
void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);
// The names in `folder`, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

// Called by the shared main; exposed for test programs with their own main.
// The tear-down ends the programs still running in the namespace this
// process chose (SIGTERM, then SIGKILL), then removes its objects and
// folders.
void set_up_test_environment();
void tear_down_test_environment();

}  // namespace testsupport
