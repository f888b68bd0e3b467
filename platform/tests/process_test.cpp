/*
 * Tests starting and managing child processes: arguments, environment, working folder, output file
 * and install-folder lookup on start, clear errors for bad starts, waits with time limits, kill
 * and terminate, moves of the owning object, detached and background children, the cached current
 * pid across fork(), and process_alive on zombies. Small shell scripts written into temporary
 * folders report how they were started by writing to the file named in $OUT, and each test
 * compares that file with what it asked for. An exit by signal shows in wait() as 128 plus the
 * signal number. The last test checks split_command_line against a table.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A small program that reports how it was started: its working folder, one
// variable and each argument in brackets, into the file $OUT; it exits
// with $CODE.
fs::path write_reporter(const fs::path& dir, const std::string& name = "reporter") {
  // pwd -P resolves links, so the first line is compared with the canonical working folder;
  // ${PLATFORM_TEST_VAR-unset} prints "unset" only when the variable is absent, while a set but
  // empty one prints an empty line.
  const fs::path path = dir / name;
  testsupport::write_file(path,
                          "#!/bin/sh\n"
                          "pwd -P > \"$OUT\"\n"
                          "printf '%s\\n' \"${PLATFORM_TEST_VAR-unset}\" >> \"$OUT\"\n"
                          "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$OUT\"; done\n"
                          "exit \"${CODE:-0}\"\n");
  ::chmod(path.c_str(), 0700);
  return path;
}

// The script uses exec, so the pid the Process holds is sleep itself and a signal reaches it with
// no shell in between.
fs::path write_sleeper(const fs::path& dir) {
  const fs::path path = dir / "sleeper";
  testsupport::write_file(path, "#!/bin/sh\nexec sleep 30\n");
  ::chmod(path.c_str(), 0700);
  return path;
}

TEST(Process, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  const fs::path dir = testsupport::make_temp_dir("proc");
  const fs::path work = testsupport::make_temp_dir("work");
  const fs::path out = dir / "out.txt";
  // Each argument would change if a shell read it: "$HOME" and "`id`" would expand, "*" would
  // glob, "x;y" would split, and "" would vanish. The bracketed lines of the reporter show each
  // one arrives as a single literal argument.
  const std::vector<std::string> args = {"-69", "a b", "$HOME", "x;y", "*", "\"q\"", "", "`id`"};
  StartOptions options;
  options.working_dir = work;
  options.env = {{"OUT", out.string()}, {"CODE", "5"}, {"PLATFORM_TEST_VAR", "v=1"}};

  auto p = Process::start(write_reporter(dir), args, options);
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_GT(p->pid(), 0);
  // The exit code 5 comes from CODE in the environment given; wait takes milliseconds.
  EXPECT_EQ(p->wait(10000), 5);
  EXPECT_FALSE(p->alive());
  // A second wait after the child is gone returns the same code at once rather than an error.
  EXPECT_EQ(p->wait(0), 5) << "the exit code stays known";

  std::string expected = fs::canonical(work).string() + "\nv=1\n";
  for (const auto& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(testsupport::read_file(out), expected);
}

TEST(Process, StandardOutputGoesToTheFileAskedFor) {
  const fs::path dir = testsupport::make_temp_dir("proc");
  const fs::path printer = dir / "printer";
  testsupport::write_file(printer, "#!/bin/sh\nprintf 'one\\n'\nprintf 'two\\n'\n");
  ::chmod(printer.c_str(), 0700);
  const fs::path out = dir / "stdout.txt";
  // The old content is longer than what the printer writes, so any part of it left behind would
  // show after "two\n".
  testsupport::write_file(out, "an older, longer content\n");
  StartOptions options;
  options.output_file = out;
  auto p = Process::start(printer, {}, options);
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(p->wait(10000), 0);
  EXPECT_EQ(testsupport::read_file(out), "one\ntwo\n") << "the file is emptied first";
}

TEST(Process, InheritsTheEnvironmentWhenNoneIsGiven) {
  const fs::path dir = testsupport::make_temp_dir("proc");
  const fs::path out = dir / "out.txt";
  ::setenv("OUT", out.c_str(), 1);
  ::unsetenv("PLATFORM_TEST_VAR");
  auto p = Process::start(write_reporter(dir), {});
  ::unsetenv("OUT");
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(p->wait(10000), 0);
  const std::string text = testsupport::read_file(out);
  // "unset" as the second line proves PLATFORM_TEST_VAR was absent in the child, as it is here.
  EXPECT_NE(text.find("\nunset\n"), std::string::npos) << text;
}

TEST(Process, StartInstalledRunsFromTheInstallFolderOnly) {
  const fs::path install = testsupport::make_temp_dir("install");
  const fs::path out = install / "out.txt";
  write_reporter(install, "helper");
  ::setenv("PLCSUITE_INSTALL_DIR", install.c_str(), 1);
  StartOptions options;
  options.env = {{"OUT", out.string()}, {"CODE", "9"}};
  // Arguments that look like options pass through to the helper unchanged.
  auto p = Process::start_installed("helper", {"-1", "-0"}, options);
  auto missing = Process::start_installed("no-such-program", {}, options);
  ::unsetenv("PLCSUITE_INSTALL_DIR");

  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(p->wait(10000), 9);
  EXPECT_NE(testsupport::read_file(out).find("[-1]\n[-0]\n"), std::string::npos);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("no-such-program"), std::string::npos);

  // Every name that is empty, a dot entry, climbs out, names a subfolder or is absolute is
  // refused, even /bin/true, which exists and runs.
  for (const char* bad : {"", ".", "..", "../helper", "sub/helper", "/bin/true"}) {
    auto r = Process::start_installed(bad, {});
    EXPECT_FALSE(r) << "\"" << bad << "\" must not leave the install folder";
  }
}

TEST(Process, BadStartsAreReportedClearly) {
  const fs::path dir = testsupport::make_temp_dir("proc");
  struct Case {
    const char* what;
    fs::path program;
    std::vector<std::string> args;
    StartOptions options;
  };
  StartOptions missing_dir;
  missing_dir.working_dir = dir / "nowhere";
  StartOptions bad_env;
  // An '=' in a variable name cannot be told apart from the value in an environment entry, so the
  // start must fail.
  bad_env.env = {{"A=B", "x"}};
  const fs::path not_executable = dir / "plain.txt";
  testsupport::write_file(not_executable, "data");
  const std::vector<Case> cases = {
      {"missing program", dir / "missing", {}, {}},
      {"not executable", not_executable, {}, {}},
      {"empty program", fs::path(), {}, {}},
      {"missing working folder", write_reporter(dir), {}, missing_dir},
      {"bad variable name", write_reporter(dir), {}, bad_env},
      {"NUL in an argument", write_reporter(dir), {std::string("a\0b", 3)}, {}},
  };
  for (const auto& c : cases) {
    auto r = Process::start(c.program, c.args, c.options);
    ASSERT_FALSE(r) << c.what;
    EXPECT_FALSE(r.error().message.empty()) << c.what;
  }
}

TEST(Process, WaitTimesOutAndKillOrTerminateEndsTheChild) {
  const fs::path dir = testsupport::make_temp_dir("proc");
  const fs::path sleeper = write_sleeper(dir);

  auto killed = Process::start(sleeper, {});
  ASSERT_TRUE(killed) << killed.error().message;
  // A wait of 30 ms on a child that sleeps 30 s returns no value and leaves it running.
  EXPECT_EQ(killed->wait(30), std::nullopt);
  EXPECT_TRUE(killed->alive());
  EXPECT_TRUE(process_alive(killed->pid()));
  killed->kill();
  // 128 + 9 is the code for an end by SIGKILL.
  EXPECT_EQ(killed->wait(10000), 128 + 9);
  EXPECT_FALSE(killed->alive());
  EXPECT_FALSE(process_alive(killed->pid()));
  killed->kill();  // harmless once it has ended

  auto terminated = Process::start(sleeper, {});
  ASSERT_TRUE(terminated);
  terminated->terminate();
  // 128 + 15 is the code for an end by SIGTERM.
  EXPECT_EQ(terminated->wait(), 128 + 15);
}

TEST(Process, MovedProcessKeepsTheChild) {
  const fs::path dir = testsupport::make_temp_dir("proc");
  auto started = Process::start(write_sleeper(dir), {});
  ASSERT_TRUE(started);
  Process p = std::move(started.value());
  Process q;
  // A default-constructed Process owns no child: pid -1 and not alive.
  EXPECT_EQ(q.pid(), -1);
  EXPECT_FALSE(q.alive());
  q = std::move(p);
  // The moved-from object gives up the child, and only q can wait for it.
  EXPECT_EQ(p.pid(), -1);
  EXPECT_TRUE(q.alive());
  q.kill();
  EXPECT_EQ(q.wait(10000), 137);
}

// Reads the state from /proc/<pid>/stat; a missing file means the process is reaped. The command
// name in parentheses may itself hold ')', so the last ')' is searched and the state letter stands
// two characters after it, past the blank.
bool is_zombie_or_gone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  return text[text.rfind(')') + 2] == 'Z';
}

TEST(Process, DetachedChildIsReapedWithoutTheHostWaiting) {
  const fs::path dir = testsupport::make_temp_dir("proc");
  StartOptions options;
  options.detached = true;
  options.env = {{"OUT", (dir / "out.txt").string()}, {"CODE", "3"}};
  auto p = Process::start(write_reporter(dir), {}, options);
  ASSERT_TRUE(p) << p.error().message;
  const int pid = p->pid();
  // A detached child's exit code can still be collected by wait.
  EXPECT_EQ(p->wait(10000), 3);

  // Gone entirely, not left as a zombie.
  EXPECT_TRUE(testsupport::eventually([pid] { return !fs::exists("/proc/" + std::to_string(pid)); }));
  EXPECT_FALSE(process_alive(pid));

  // Dropping the object of a detached child leaves no zombie either.
  options.env = {{"OUT", (dir / "out2.txt").string()}};
  // q is dropped right after the start, before the child ends, so no wait by this object can reap
  // it.
  int dropped_pid = 0;
  {
    auto q = Process::start(write_reporter(dir), {}, options);
    ASSERT_TRUE(q);
    dropped_pid = q->pid();
  }
  EXPECT_TRUE(testsupport::eventually(
      [dropped_pid] { return !fs::exists("/proc/" + std::to_string(dropped_pid)); }));
}

TEST(Process, DetachedChildCanBeKilledAndWaitedFor) {
  const fs::path dir = testsupport::make_temp_dir("proc");
  StartOptions options;
  options.detached = true;
  auto p = Process::start(write_sleeper(dir), {}, options);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->alive());
  EXPECT_EQ(p->wait(20), std::nullopt);
  p->kill();
  EXPECT_EQ(p->wait(10000), 137);
  EXPECT_FALSE(p->alive());
}

TEST(Process, BackgroundChildHasNoStreamOrTerminalOfTheStarter) {
  const fs::path dir = testsupport::make_temp_dir("proc");
  const fs::path script = dir / "streams";
  // The script prints where fds 0, 1 and 2 point, then takes the stat fields after the ')'. Of
  // these, $1 is the state, $2 the parent, $3 the group and $4 the session, so "leader" means the
  // session id equals its own pid.
  testsupport::write_file(script,
                          "#!/bin/sh\n"
                          "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                          "echo \"$fds\" > \"$OUT\"\n"
                          "set -- $(cut -d')' -f2 /proc/$$/stat)\n"
                          "[ \"$4\" = $$ ] && echo leader >> \"$OUT\"\n");
  ::chmod(script.c_str(), 0700);
  StartOptions options;
  options.detached = true;
  options.background = true;
  options.env = {{"OUT", (dir / "out.txt").string()}};
  auto p = Process::start(script, {}, options);
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(p->wait(10000), 0);
  EXPECT_EQ(testsupport::read_file(dir / "out.txt"),
            "/dev/null\n/dev/null\n/dev/null\nleader\n")
      << "its standard streams, and a session of its own";
}

// The id is asked of the kernel once and kept; a child made with fork()
// must not go on with its parent's.
TEST(Process, CurrentPidIsTheChildsOwnAfterAFork) {
  const int parent = current_pid();
  // The lambda's return value is the child's exit code: 0 only when its current_pid matches the
  // kernel's and differs from the parent's.
  testsupport::Child child([parent] {
    const int own = current_pid();
    return own == static_cast<int>(::getpid()) && own != parent ? 0 : 1;
  });
  EXPECT_EQ(child.wait(), 0);
  // The parent's cached value is unchanged by the child's own lookup.
  EXPECT_EQ(current_pid(), parent);
}

TEST(Process, AliveChecksOfPids) {
  EXPECT_EQ(current_pid(), static_cast<int>(::getpid()));
  EXPECT_TRUE(process_alive(current_pid()));
  // 0 and -1 name no single process and must read as not alive.
  EXPECT_FALSE(process_alive(0));
  EXPECT_FALSE(process_alive(-1));

  // An ended child that nobody has waited for yet is a zombie: not alive.
  const fs::path dir = testsupport::make_temp_dir("proc");
  StartOptions options;
  options.env = {{"OUT", (dir / "out.txt").string()}};
  auto p = Process::start(write_reporter(dir), {}, options);
  ASSERT_TRUE(p);
  // The reporter exits at once, and nobody has waited yet, so it stays a zombie until the wait
  // below.
  EXPECT_TRUE(testsupport::eventually([&] { return is_zombie_or_gone(p->pid()); }, 10000));
  EXPECT_FALSE(process_alive(p->pid()));
  // Being reported dead does not lose the exit code; wait still collects 0.
  EXPECT_EQ(p->wait(10000), 0);
}

// A process whose first thread has ended while another one still runs
// shows as a zombie, yet it keeps its files and locks: it is alive until
// its last thread ends (a killed process's threads end one by one).
TEST(Process, AZombieLeaderWithARunningThreadIsAlive) {
  // The child's second thread blocks reading this pipe; closing the write end releases it.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(gate[1]);
    pthread_t waiter;
    // The unary + turns the captureless lambda into the plain function pointer pthread_create
    // needs.
    const auto wait_for_gate = +[](void* fd) -> void* {
      char byte;
      (void)::read(*static_cast<int*>(fd), &byte, 1);  // ends when the test closes the pipe
      ::_exit(0);
    };
    // Exit code 1 tells the parent the second thread could not be made.
    if (::pthread_create(&waiter, nullptr, wait_for_gate, &gate[0]) != 0) ::_exit(1);
    ::syscall(SYS_exit, 0);  // ends this thread only, with no unwinding through the test
  }
  ::close(gate[0]);
  // Closing the write end lets the waiting thread read end of file and _exit the whole process,
  // which waitpid then reaps.
  const auto reap = [&] {
    ::close(gate[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
  };
  // If the first thread never shows as ended, the child is killed and reaped so the failure leaves
  // no process behind.
  if (!testsupport::eventually([&] { return is_zombie_or_gone(pid); }, 10000)) {
    ::kill(pid, SIGKILL);
    reap();
    FAIL() << "the first thread never ended";
  }
  // stat shows Z here, yet the other thread still runs, so the process must count as alive.
  EXPECT_TRUE(process_alive(pid)) << "its other thread still runs";
  reap();
  EXPECT_FALSE(process_alive(pid));
}

// Blanks and tabs separate words; double quotes group blanks into a word and are dropped, even
// inside a word ("-f\"a b\"c" gives "-fa bc"); "" gives an empty word; a quote left open runs to
// the end; backslashes stay literal.
TEST(SplitCommandLine, BlanksSeparateAndQuotesGroup) {
  struct Row {
    const char* line;
    std::vector<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"-69 -0 -3", {"-69", "-0", "-3"}},
      {"", {}},
      {"   \t ", {}},
      {"  -5  ", {"-5"}},
      {"a\tb", {"a", "b"}},
      {"\"C:\\Program Files\\x.ini\" -1", {"C:\\Program Files\\x.ini", "-1"}},
      {"-f\"a b\"c d", {"-fa bc", "d"}},
      {"\"\" x", {"", "x"}},
      {"x \"\"", {"x", ""}},
      {"\"unterminated quote", {"unterminated quote"}},
      {"path\\to\\file", {"path\\to\\file"}},
      {"-70 -1 -1", {"-70", "-1", "-1"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(split_command_line(row.line), row.expected) << "line: " << row.line;
  }
}

}  // namespace
}  // namespace platform
