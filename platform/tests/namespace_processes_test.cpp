#include "platform/namespace_processes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testsupport/wait.h"

namespace {

constexpr std::uint32_t kWaitMs = 30000;
constexpr std::uint32_t kGraceMs = 300;

// A shell and the program it started, in a namespace of their own; the
// second row ignores SIGTERM (and so does what it starts), so only the
// kill after the grace time ends it.
TEST(NamespaceProcesses, AreFoundWithWhatTheyStartedAndEnded) {
  struct Row {
    const char* script;
  };
  const std::vector<Row> rows = {{"sleep 600 & wait"}, {"trap '' TERM; sleep 600 & wait"}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    const std::string name_space = "nsproc" + std::to_string(::getpid()) + "x" + std::to_string(++n);
    platform::StartOptions options;
    options.env = {{"PLCSUITE_NS", name_space}};
    auto shell = platform::Process::start("/bin/sh", {"-c", row.script}, options);
    ASSERT_TRUE(shell) << shell.error().message;
    ASSERT_TRUE(testsupport::eventually([&] { return platform::namespace_processes(name_space).size() == 2; },
                                        kWaitMs));
    const std::vector<int> found = platform::namespace_processes(name_space);
    EXPECT_NE(std::find(found.begin(), found.end(), shell->pid()), found.end());
    EXPECT_TRUE(platform::namespace_processes("other" + name_space).empty());

    platform::end_namespace_processes(name_space, kGraceMs);
    EXPECT_TRUE(shell->wait(kWaitMs).has_value());
    EXPECT_TRUE(testsupport::eventually(
        [&] {
          for (int pid : found) {
            if (platform::process_alive(pid)) return false;
          }
          return true;
        },
        kWaitMs));
    EXPECT_TRUE(platform::namespace_processes(name_space).empty());
  }
}

}  // namespace
