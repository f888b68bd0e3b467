// The world a test process makes for itself: its own namespace and root,
// whatever the shell that started it exported.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

std::string value_of(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "<unset>";
}

TEST(TestWorld, IsTheProcessOwnEvenWhenTheShellExportedOne) {
  // As a trial run of the README leaves a shell: a root, a namespace and
  // the simulator's line as COM1; beside them switches of the tests.
  const std::filesystem::path shell_root = testsupport::make_temp_dir("shell-root");
  const struct {
    const char* name;
    std::string value;
    bool kept;
  } variables[] = {
      {"PLCSUITE_ROOT", shell_root.string(), false},
      {"PLCSUITE_NS", "trial", false},
      {"PLCSUITE_COM1", "/dev/pts/99", false},
      {"PLCSUITE_COM12", "/dev/pts/98", false},
      {"PLCSUITE_USB", "/dev/ttyACM9", false},
      {"PLCSUITE_BOARD_H0", "/tmp/board", false},
      {"PLCSUITE_INSTALL_DIR", "/opt/plcsuite/lib/plcsuite", false},
      {"PLCSUITE_APPDATA_DIR", shell_root.string(), false},
      {"PLCSUITE_RUNTIME_DIR", (shell_root / "objects").string(), false},
      {"PLCSUITE_TEST_MANAGER_TICK_MS", "50", true},
      {"PLCSUITE_WINDOW_PICTURES", "/tmp/pictures", true},
      {"PLCSUITE_COMMENT", "not a port", true},
  };
  // Two processes started from that shell at once, as ctest starts them.
  auto run = [&](int tag) {
    return testsupport::Child([&, tag] {
      for (const auto& v : variables) setenv(v.name, v.value.c_str(), 1);
      testsupport::set_up_test_environment();
      int fault = 0;
      for (std::size_t i = 0; i < std::size(variables); ++i) {
        const bool same = value_of(variables[i].name) == variables[i].value;
        if (same != variables[i].kept) fault = fault != 0 ? fault : 10 + static_cast<int>(i);
      }
      const std::filesystem::path root = testsupport::test_root();
      if (root.empty() || !std::filesystem::is_directory(root) || value_of("PLCSUITE_ROOT") != root.string()) {
        fault = 2;
      }
      if (value_of("PLCSUITE_NS") == "<unset>") fault = 3;
      // Each leaves a mark in its own root and namespace name.
      testsupport::write_file(root / "mark", value_of("PLCSUITE_NS"));
      testsupport::write_file(shell_root / ("child" + std::to_string(tag)), root.string() + "\n" +
                                                                                value_of("PLCSUITE_NS"));
      testsupport::tear_down_test_environment();
      return fault;
    });
  };
  testsupport::Child first = run(1);
  testsupport::Child second = run(2);
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);
  const std::string one = testsupport::read_file(shell_root / "child1");
  const std::string two = testsupport::read_file(shell_root / "child2");
  EXPECT_NE(one.substr(0, one.find('\n')), two.substr(0, two.find('\n'))) << "one root for both";
  EXPECT_NE(one.substr(one.find('\n')), two.substr(two.find('\n'))) << "one namespace for both";
  EXPECT_FALSE(std::filesystem::exists(shell_root / "mark"));
}

// A program a test started and left running (a failed assertion skipped
// its end, or it outlived the shell that started it) ends with the test.
TEST(TestWorld, ProgramsLeftRunningEndWithTheTest) {
  const std::filesystem::path marks = testsupport::make_temp_dir("left");
  testsupport::Child test_process([&] {
    testsupport::set_up_test_environment();
    // The shell ends at once; the program it started runs on alone.
    auto shell = platform::Process::start("/bin/sh", {"-c", "sleep 600 & echo $! > \"$0\"", (marks / "pid").string()});
    if (!shell || shell->wait(30000) != std::optional<int>(0)) return 1;
    testsupport::tear_down_test_environment();
    return 0;
  });
  ASSERT_EQ(test_process.wait(), 0);
  const int left = std::stoi(testsupport::read_file(marks / "pid"));
  const bool ended = testsupport::eventually([&] { return !platform::process_alive(left); }, 30000);
  if (!ended) ::kill(left, SIGKILL);
  EXPECT_TRUE(ended) << "the program the test left runs on";
}

}  // namespace
