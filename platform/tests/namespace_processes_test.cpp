#include "platform/namespace_processes.h"

#include <gtest/gtest.h>
#include <signal.h>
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

// A stat line of a process as the kernel writes it, with the state, the
// flags and the end of the environment put in; the command name holds what
// a name may hold.
std::string stat_line(const char* state, unsigned long flags, unsigned long environment_start,
                      unsigned long environment_end) {
  std::string line = "4242 (a) b (c)) " + std::string(state) + " 1 4242 4242 0 -1 " + std::to_string(flags);
  for (int field = 10; field <= 49; ++field) line += " " + std::to_string(field);
  return line + " " + std::to_string(environment_start) + " " + std::to_string(environment_end) + " 0\n";
}

TEST(NamespaceProcesses, AProcessIsToldByItsEnvironmentOrKnownNotYet) {
  using platform::ProcessNamespace;
  const std::string entry = "PLCSUITE_NS=ns1";
  const std::string members = std::string("A=1\0PLCSUITE_NS=ns1\0B=2\0", 24);
  const std::string others = std::string("PLCSUITE_NS=ns10\0XPLCSUITE_NS=ns1\0", 34);
  struct Row {
    const char* what;
    std::string environment;
    std::string stat;
    ProcessNamespace expected;
  };
  const std::vector<Row> rows = {
      {"of the namespace", members, "", ProcessNamespace::member},
      {"of another", others, "", ProcessNamespace::other},
      {"starting a program in its place", "", stat_line("R", 0x400000, 0, 0), ProcessNamespace::unknown},
      {"asleep there", "", stat_line("D", 0x400100, 0, 0), ProcessNamespace::unknown},
      {"read as it left its program", "", stat_line("R", 0x400000, 140729685699035, 140729685700587),
       ProcessNamespace::unknown},
      {"started with no environment", "", stat_line("S", 0x400000, 140729685700587, 140729685700587),
       ProcessNamespace::other},
      {"ended", "", stat_line("Z", 0x400000, 0, 0), ProcessNamespace::other},
      {"a kernel thread", "", stat_line("S", 0x208040, 0, 0), ProcessNamespace::other},
      {"a stat line cut short", "", "4242 (a) R 1 2 3", ProcessNamespace::other},
      {"no stat line", "", "", ProcessNamespace::other},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::process_namespace(row.environment, row.stat, entry), row.expected) << row.what;
  }
}

// A program that starts itself again and again shows no environment for
// part of each start: the end of its namespace must end it whenever it
// comes. Each round ends it at another moment of its starts.
TEST(NamespaceProcesses, AProgramCaughtWhileItStartsIsEndedToo) {
  constexpr int kRounds = 100;
  const std::string name_space = "nsstart" + std::to_string(::getpid());
  platform::StartOptions options;
  options.env = {{"PLCSUITE_NS", name_space}};
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto program = platform::Process::start(PLATFORM_START_ITSELF_AGAIN, {}, options);
    ASSERT_TRUE(program) << program.error().message;
    // Seen once, it is past the start from this process, whose own
    // environment is not the namespace's.
    ASSERT_TRUE(testsupport::eventually([&] { return !platform::namespace_processes(name_space).empty(); },
                                        kWaitMs));
    platform::end_namespace_processes(name_space, kGraceMs);
    const bool ended = program->wait(kWaitMs).has_value();
    if (!ended) ::kill(program->pid(), SIGKILL);
    ASSERT_TRUE(ended) << "the program runs on after its namespace was ended";
  }
}

}  // namespace
