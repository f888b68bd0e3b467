// The manager as a real process, as the core library starts and uses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "log_switch.h"
#include "manager_fixture.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;
using namespace commmanager_test;
namespace fs = std::filesystem;

// Tests that open kPortSerial and check replies or logs start kManagerWithPlc; the others start
// the plain program.
constexpr const char* kManagerProgram = "commmanager";
constexpr const char* kManagerWithPlc = "commmanager_test_line";

// "<base>YYMMDD_HHMMSS.Log"
bool is_log_file_name(const std::string& name, const std::string& base) {
  // In the stamp, each '0' stands for any decimal digit and every other character must match
  // exactly. With base "QorCom7_", "QorCom7_123456_654321.Log" passes.
  const std::string stamp = "000000_000000.Log";
  // The length is checked first, so name[base.size() + i] below stays in bounds.
  if (name.size() != base.size() + stamp.size() || name.compare(0, base.size(), base) != 0) {
    return false;
  }
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const char c = name[base.size() + i];
    // The cast to unsigned char keeps isdigit defined for bytes above 127.
    if (stamp[i] == '0' ? !std::isdigit(static_cast<unsigned char>(c)) : c != stamp[i]) {
      return false;
    }
  }
  return true;
}

class ManagerProcessTest : public ::testing::Test {
 protected:
  // Each test gets a fresh install folder, so no settings file or log set-up carries over from
  // another test.
  void SetUp() override { install_dir_ = private_install_dir(); }
  fs::path install_dir_;
};

TEST_F(ManagerProcessTest, SecondManagerOfAnIndexEndsAndTheFirstStays) {
  auto first = ManagerProcess::start(kManagerProgram, 71, fast_env());
  ASSERT_TRUE(first);
  const std::uint32_t window = first->window();
  // Same index 71 as the running manager, passed as command-line arguments.
  auto second =
      platform::Process::start(testsupport::built_program(kManagerProgram), {"-71", "-1", "-0"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->wait(10000), 1);
  EXPECT_EQ(first->window(), window) << "the first keeps its endpoint published";
  EXPECT_TRUE(platform::endpoint_alive(window));
  // Opening the mutex by name finds the first manager's, so created_new is false.
  auto mutex = platform::NamedMutex::open_or_create(numbered_name(kManagerMutexPrefix, 71));
  ASSERT_TRUE(mutex);
  EXPECT_FALSE(mutex->created_new()) << "and its single-instance mutex";
}

TEST_F(ManagerProcessTest, ManagerWithoutClientsEndsByItselfAndWithdrawsItsEndpoint) {
  // With idle_end_env and no client, the manager ends with 0 and clears its window.
  auto idle = ManagerProcess::start(kManagerProgram, 72, idle_end_env());
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->process().wait(10000), 0);
  EXPECT_EQ(idle->window(), 0u);

  // Task 0 and port kind kPortUnused: open_task takes the number, and window 0 gives the manager
  // no window to watch.
  OpenRecord record = open_record(0, kPortUnused, 72);
  // The open runs inside start_with_client, so the client is there before the 200 ms idle end.
  auto used = ManagerProcess::start_with_client(kManagerProgram, 72, idle_end_env(),
                                                [&] { return open_task(record, 0); });
  ASSERT_TRUE(used) << "a new manager of the index can start once the old one is gone";
  auto unused = ManagerProcess::start(kManagerProgram, 70, idle_end_env());
  ASSERT_TRUE(unused);
  // Manager 70 is started after 72 has its client and ends on its own, so the idle end is decided
  // per manager.
  EXPECT_EQ(unused->process().wait(10000), 0) << "a manager started after the open ends";
  EXPECT_TRUE(used->process().alive()) << "while a manager with a client stays";
  EXPECT_EQ(close_task(record), 0) << "the close of the last client is a success";
  EXPECT_EQ(used->process().wait(10000), 0);
  EXPECT_EQ(used->window(), 0u);
}

TEST_F(ManagerProcessTest, ClientsAreServedAndStrangersRefused) {
  auto manager = ManagerProcess::start(kManagerProgram, 73, fast_env());
  ASSERT_TRUE(manager);
  OpenRecord record = open_record(0, kPortUnused, 73);
  ASSERT_EQ(open_task(record, 0), 0);

  RequestRecord unlisted = text_request(record.task_number, "%01#RCSR0000", 1, 73);
  // A kind the manager does not list is answered with 0.
  EXPECT_EQ(send(record, 13, unlisted), 0) << "an unlisted kind answers success";
  RequestRecord text = text_request(record.task_number, "%01#RCSR0000", 1, 73);
  EXPECT_EQ(send(record, REQ_TEXT, text), 0) << "nothing is sent on port kind 4";
  RequestRecord dial = text_request(record.task_number, "ATDT123", 1, 73);
  EXPECT_EQ(send(record, REQ_DIAL, dial), kErrNotModemPort) << "no modem on port kind 4";

  OpenRecord stranger = record;
  // One above the opened task's number, a number this test's open did not hand out.
  stranger.task_number = static_cast<std::int16_t>(record.task_number + 1);
  RequestRecord foreign = text_request(stranger.task_number, "%01#RCSR0000", 1, 73);
  EXPECT_EQ(send(stranger, REQ_TEXT, foreign), kErrTaskNotOpen);
  EXPECT_EQ(send(stranger, REQ_CLOSE, foreign), kErrTaskNotOpen);
  EXPECT_EQ(close_task(record), 0);
}

TEST_F(ManagerProcessTest, KilledClientIsDroppedOnTheNextCheck) {
  auto manager = ManagerProcess::start(kManagerWithPlc, 74, fast_env());
  ASSERT_TRUE(manager);
  testsupport::Pipe opened;
  // The child opens with a liveness token's id as its window and sends its task number through the
  // pipe as one char. It then sleeps until killed.
  testsupport::Child client([&] {
    auto token = platform::LivenessToken::create();
    if (!token) return 2;
    OpenRecord record = open_record(0, kPortSerial, 74);
    if (open_task(record, token.value()->id()) != 0) return 3;
    opened.send(static_cast<char>(record.task_number));
    for (;;) platform::sleep_ms(1000);
  });
  // Waits up to 10 s, so a child that failed its open fails the assert here instead of hanging.
  const auto task = opened.receive(10000);
  ASSERT_TRUE(task);

  // A task of this process stays, so the manager does not end.
  auto own_window = platform::LivenessToken::create();
  ASSERT_TRUE(own_window);
  // This process keeps a task of its own open on 74, so the manager is still there to answer after
  // the child's task is dropped.
  OpenRecord mine = open_record(0, kPortSerial, 74);
  ASSERT_EQ(open_task(mine, own_window.value()->id()), 0);

  OpenRecord theirs = open_record(*task, kPortSerial, 74);
  RequestRecord probe = text_request(*task, "%01#RCSR0000", 1, 74);
  EXPECT_EQ(send(theirs, REQ_TEXT, probe), 0) << "served while its program lives";
  client.kill();
  // Repeated until the manager's client check, running every 50 ms under fast_env, has found the
  // killed child's token gone.
  EXPECT_TRUE(eventually([&] {
    RequestRecord again = text_request(*task, "%01#RCSR0000", 1, 74);
    return send(theirs, REQ_TEXT, again) == kErrTaskNotOpen;
  }));
  // Only this process's task remains counted on 74.
  EXPECT_EQ(QorGetDataHandle(nullptr)->user_counts[74 - 1], 1) << "only this process's task";

  RequestRecord own = text_request(mine.task_number, "%01#RCSR0000", 1, 74);
  EXPECT_EQ(send(mine, REQ_TEXT, own), 0);
  EXPECT_EQ(close_task(mine), 0);
}

TEST_F(ManagerProcessTest, FailedOpenOfASecondTaskKeepsTheClientCheckRunning) {
  auto manager = ManagerProcess::start(kManagerWithPlc, 75, fast_env());
  ASSERT_TRUE(manager);
  testsupport::Pipe opened;
  testsupport::Child client([&] {
    auto token = platform::LivenessToken::create();
    if (!token) return 2;
    OpenRecord record = open_record(0, kPortSerial, 75);
    if (open_task(record, token.value()->id()) != 0) return 3;
    opened.send(static_cast<char>(record.task_number));
    for (;;) platform::sleep_ms(1000);
  });
  const auto task = opened.receive(10000);
  ASSERT_TRUE(task);
  OpenRecord modem = open_record(0, kPortModem, 75);
  // The modem open on the serial manager is refused. open_task then hands its task number back and
  // does not count a user.
  EXPECT_EQ(open_task(modem, 0), kErrModemOnComPort);

  client.kill();
  OpenRecord theirs = open_record(*task, kPortSerial, 75);
  EXPECT_TRUE(eventually([&] {
    RequestRecord probe = text_request(*task, "%01#RCSR0000", 1, 75);
    return send(theirs, REQ_TEXT, probe) == kErrTaskNotOpen;
  })) << "the dead client is dropped";
  // The dead child is dropped, and the refused open left no user counted: the count is 0.
  EXPECT_EQ(QorGetDataHandle(nullptr)->user_counts[75 - 1], 0);
}

// A close that the manager refused leaves the task's window word cleared
// all the same: the manager still drops the task once its program is gone,
// and, its last task gone, ends.
TEST_F(ManagerProcessTest, DeadClientIsDroppedWhateverItsWindowWordSays) {
  testsupport::Pipe opened;
  std::unique_ptr<testsupport::Child> client;
  std::optional<char> task;
  // The client opens its task before the manager may end by its idle rule.
  auto manager = ManagerProcess::start_with_client(kManagerWithPlc, 77, idle_end_env(), [&] {
    client = std::make_unique<testsupport::Child>([&] {
      auto token = platform::LivenessToken::create();
      if (!token) return 2;
      OpenRecord record = open_record(0, kPortSerial, 77);
      if (open_task(record, token.value()->id()) != 0) return 3;
      // Cleared after an accepted open. The wait below shows the manager still drops the task once
      // the child is killed.
      QorTaskGetDataHandle(record.task_number)->task_window = 0;
      opened.send(static_cast<char>(record.task_number));
      for (;;) platform::sleep_ms(1000);
    });
    task = opened.receive(10000);
    return task ? 0 : -1;
  });
  ASSERT_TRUE(manager);
  ASSERT_TRUE(task);
  OpenRecord theirs = open_record(*task, kPortSerial, 77);
  RequestRecord probe = text_request(*task, "%01#RCSR0000", 1, 77);
  EXPECT_EQ(send(theirs, REQ_TEXT, probe), 0) << "served while its program lives";
  client->kill();
  // With its only task dropped and idle_end_env set, the manager ends with 0.
  EXPECT_EQ(manager->process().wait(10000), 0) << "the manager ends with its last task";
  EXPECT_EQ(manager->window(), 0u);
}

// The user's runtime folder, and the namespace in it, goes at logout: no
// task can be started there any more, so an idle manager ends at once.
TEST_F(ManagerProcessTest, IdleManagerEndsOnceItsNamespaceIsGone) {
  // The manager runs with PLCSUITE_RUNTIME_DIR set to this folder. Its idle end is 60000 ms, far
  // beyond the 10 s wait, so ending within the wait comes from losing the folder.
  const fs::path runtime = testsupport::make_temp_dir("runtime") / "objects";
  platform::StartOptions options;
  options.env = fast_env();
  options.env.emplace_back(commmanager::kIdleVariable, "60000");
  options.env.emplace_back("PLCSUITE_RUNTIME_DIR", runtime.string());
  auto manager = platform::Process::start(testsupport::built_program(kManagerProgram),
                                          {"-78", "-1", "-0"}, options);
  ASSERT_TRUE(manager);
  // Its device log is the last object it keeps there before it serves.
  const auto ready = [&] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime, error)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("shm.") && name.ends_with("KELMQORDEVICELOG78")) return true;
    }
    return false;
  };
  ASSERT_TRUE(eventually(ready, 10000)) << "the manager starts there";
  // Gone at once, as at logout, though the manager may be making an object
  // there just then.
  const fs::path removed = runtime.parent_path() / "removed";
  // Renaming first makes the folder vanish in one step, even if the manager is making an object in
  // it just then. Errors of the removal afterwards are ignored.
  fs::rename(runtime, removed);
  std::error_code error;
  fs::remove_all(removed, error);
  const auto ended = manager->wait(10000);
  // A manager still running after 10 s is killed, so no process outlives the test; the expectation
  // below then fails.
  if (!ended) manager->kill();
  EXPECT_EQ(ended, std::optional<int>(0)) << "an idle manager does not outlive its namespace";
}

TEST_F(ManagerProcessTest, LogFileFollowsTheSwitch) {
  namespace registry = platform::registry;
  const fs::path dir = testsupport::make_temp_dir("logs");
  // Log settings go under kLogSwitchKey: the folder to write in and the Com7 switch. The file name
  // checked below shows that Com7 is manager 75's.
  ASSERT_TRUE(registry::set_string(commmanager::kLogSwitchKey, "Folder", dir.string()));
  ASSERT_TRUE(registry::set_string(commmanager::kLogSwitchKey, "Com7", "1"));
  auto manager = ManagerProcess::start(kManagerWithPlc, 75, fast_env());
  ASSERT_TRUE(manager);
  OpenRecord record = open_record(0, kPortSerial, 75);
  ASSERT_EQ(open_task(record, 0), 0);
  RequestRecord read = text_request(record.task_number, "%01#RCSR0000", 1, 75);
  ASSERT_EQ(send(record, REQ_TEXT, read), 0);

  auto log_files = [&] {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  };
  auto files = log_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(is_log_file_name(files[0].filename().string(), "QorCom7_")) << files[0];
  // The log file is readable and writable by its owner only; no group or other bits.
  EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string first = testsupport::read_file(files[0]);
  // Task numbers appear padded to three digits in the log: 7 becomes "007", 12 becomes "012".
  const std::string task =
      (record.task_number < 10 ? "00" : "0") + std::to_string(record.task_number);
  EXPECT_NE(first.find(task + " [S]:%01#RCSR0000"), std::string::npos) << first;
  EXPECT_NE(first.find(task + " [R]:%01$RC**"), std::string::npos) << first;

  // Off: once the manager has seen the switch, requests write nothing.
  ASSERT_TRUE(registry::set_string(commmanager::kLogSwitchKey, "Com7", "0"));
  std::string written;
  // Each try snapshots the file, sends a request and compares. It passes once a request leaves the
  // file unchanged, i.e. once the manager has seen the switch off.
  EXPECT_TRUE(eventually([&] {
    written = testsupport::read_file(files[0]);
    return send(record, REQ_TEXT, read) == 0 && testsupport::read_file(files[0]) == written;
  })) << "nothing is written while off";
  // On again in a later second: a new file.
  const std::string first_name = files[0].filename().string();
  // Waits until the stamp for now differs from the first file's, so turning the switch on again
  // must make a file with a new name.
  ASSERT_TRUE(eventually([&] {
    return commmanager::log_file_name("QorCom7", platform::local_time()) != first_name;
  }));
  ASSERT_TRUE(registry::set_string(commmanager::kLogSwitchKey, "Com7", "1"));
  // The second file appears on the switch alone, before any request is sent.
  ASSERT_TRUE(eventually([&] { return log_files().size() == 2; }));
  ASSERT_EQ(send(record, REQ_TEXT, read), 0);
  files = log_files();
  // The first file still holds exactly what it held when the switch went off.
  EXPECT_EQ(testsupport::read_file(files[0]), written);
  EXPECT_NE(testsupport::read_file(files[1]).find(task + " [S]:%01#RCSR0000"), std::string::npos);
  EXPECT_EQ(close_task(record), 0);
}

TEST_F(ManagerProcessTest, ManagerThatCannotPublishGivesEverythingBack) {
  // Another endpoint holds the manager's name.
  platform::EventLoop loop;
  // Publishing under manager 76's endpoint name first makes the manager's own publish fail.
  auto blocker =
      platform::Endpoint::publish(numbered_name(kManagerEndpointPrefix, 76), kManagerEndpointClass,
                                  loop, [](const platform::IncomingMessage&) { return 0; });
  ASSERT_TRUE(blocker);
  auto ready =
      platform::NamedEvent::open_or_create(numbered_name(kLockEventPrefix, 76), true, false);
  ASSERT_TRUE(ready);
  // Reset before the start, so is_set afterwards shows that the failed manager set the event.
  ready->reset();
  auto failed =
      platform::Process::start(testsupport::built_program(kManagerProgram), {"-76", "-1", "-0"});
  ASSERT_TRUE(failed);
  // A manager that cannot publish ends with 3.
  EXPECT_EQ(failed->wait(10000), 3);
  EXPECT_TRUE(ready->is_set()) << "whoever waits for it is woken";
  EXPECT_EQ(QorGetDataHandle(nullptr)->manager_windows[76 - 1], 0u);
  {
    // Kept in its own scope, so this test's handle on the mutex is gone before the next start,
    // which would otherwise find the index taken.
    auto mutex = platform::NamedMutex::open_or_create(numbered_name(kManagerMutexPrefix, 76));
    ASSERT_TRUE(mutex);
    EXPECT_TRUE(mutex->created_new()) << "the single-instance mutex is free";
  }
  // Dropping the blocker frees the name, so the next start of 76 can publish.
  blocker.value().reset();
  auto next = ManagerProcess::start(kManagerProgram, 76, fast_env());
  EXPECT_TRUE(next) << "the next start succeeds";
}

}  // namespace
