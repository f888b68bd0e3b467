// The life of a task against real manager processes: the stand-in
// manager is installed as the manager program of a private install
// folder, so that the task start finds and starts it as it would the real
// one.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tasks/manager_start.h"
#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "platform/endpoint.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/serial.h"
#include "platform/sync.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/manager_script.h"
#include "transport/request_transport.h"

namespace {

using namespace plclink;
using plclink_test::eventually;
using plclink_test::SettingsTest;
using testsupport::ScriptRule;

// The manager index the tests expect a serial COM3 task to get. It also starts the expected
// manager command lines and ends the name of the close event used below.
constexpr int kCom3Manager = 71;

// Each test gets a private install folder whose manager program is the built test manager, plus a
// temporary folder where the manager logs its starts and requests. The tests read those logs to
// see which managers started and what was sent to them.
class LifecycleTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // The start looks for the manager program in the install folder, so a symlink there makes it
    // start the test manager.
    std::filesystem::create_symlink(testsupport::built_program("test_manager"), manager_program());
    dir_ = testsupport::make_temp_dir("lifecycle");
    ::setenv(testsupport::kManagerStartLogVariable, starts_path().c_str(), 1);
    ::setenv(testsupport::kManagerLogVariable, log_path().c_str(), 1);
    ::setenv(testsupport::kManagerTickVariable, "50", 1);
    // A manager ends a second after its last task; it cannot end between
    // its start and its first open, which the start mutex covers.
    ::setenv(testsupport::kManagerIdleVariable, "1000", 1);
    ::unsetenv(testsupport::kManagerScriptVariable);
    // The settings reader only keeps a COM port that exists (or whose
    // manager runs): give COM3 a device.
    auto pty = platform::PseudoTerminal::open();
    ASSERT_TRUE(pty) << pty.error().message;
    com3_ = std::move(pty.value());
    ::setenv("PLCSUITE_COM3", com3_.slave_path().c_str(), 1);
    // The limits are shared by reference, so they are reset to their defaults first and then
    // shortened. This keeps the retry and close-event waits in failing starts and closes short.
    LifecycleLimits& limits = lifecycle_limits();
    limits = LifecycleLimits{};
    limits.start_retry_pause_ms = 20;
    limits.manager_ready_wait_ms = 5000;
    limits.close_event_wait_ms = 300;
  }

  std::filesystem::path manager_program() const { return install_dir_ / "commmanager"; }
  std::string starts_path() const { return (dir_ / "starts.log").string(); }
  std::string log_path() const { return (dir_ / "requests.log").string(); }
  std::vector<testsupport::ManagerStart> starts() const {
    return testsupport::read_manager_starts(starts_path());
  }
  std::vector<testsupport::LoggedRequest> requests() const {
    return testsupport::read_manager_log(log_path());
  }
  // Requests still waiting for a route are skipped; only requests of the given kind that were
  // handled are returned, in log order.
  std::vector<std::string> texts_of_kind(std::uint32_t kind) const {
    std::vector<std::string> texts;
    for (const auto& request : requests()) {
      if (!request.pending_route && request.kind == kind) texts.push_back(request.text);
    }
    return texts;
  }
  void use_script(const std::vector<ScriptRule>& rules) {
    const std::string path = (dir_ / "script.txt").string();
    testsupport::write_script(path, rules);
    ::setenv(testsupport::kManagerScriptVariable, path.c_str(), 1);
  }
  // A program that stands in for the manager program.
  void install_script(const std::string& body) {
    // The program path is a symlink to the built test manager, so writing through it would
    // overwrite that program; removing it first makes write_file create a new file.
    std::filesystem::remove(manager_program());
    testsupport::write_file(manager_program(), "#!/bin/sh\n" + body);
    // owner_all includes execute, without which the start could not run the script.
    std::filesystem::permissions(manager_program(), std::filesystem::perms::owner_all);
  }

  // Reads the shared user count of one manager from the global block.
  static std::int16_t users(int manager) {
    return user_count_word(*global_block(), manager).load();
  }
  // Polls for up to 10 seconds, since a manager ends only after its idle time.
  static bool manager_ended(int pid) {
    return eventually([&] { return !platform::process_alive(pid); }, 10000);
  }

  std::filesystem::path dir_;
  platform::PseudoTerminal com3_;
};

// Builds a serial COM3 record directly, so tests that use it need no settings entry.
OpenRecord com3_record(int tool_code = 5) {
  OpenRecord record{};
  record.language = kLanguageEnglish;
  record.tool_code = static_cast<std::int16_t>(tool_code);
  record.port_kind = kPortSerial;
  record.port_number = 3;
  return record;
}

TEST_F(LifecycleTest, StartOpensATaskOnANewManagerAndTheLastCloseEndsIt) {
  write_settings("[SOFTNAME]\nTAVRO=103\n");
  OpenRecord record{};
  record.language = kLanguageEnglish;
  record.tool_code = 5;
  std::strcpy(record.task_name, "Line A");
  // The open reads the SOFTNAME entry for "TAVRO" and fills in the port, which the start then maps
  // to manager 71.
  ASSERT_EQ(QorFileOpen(&record, "TAVRO"), 0);
  // The token's id stands in for the caller's window; it is stored in the task block and checked
  // below.
  auto token = platform::LivenessToken::create();
  ASSERT_TRUE(token);

  ASSERT_EQ(QorStart(token.value()->id(), &record), 0);
  EXPECT_EQ(+record.result, 0);
  EXPECT_EQ(+record.manager_index, kCom3Manager);
  const int task = record.task_number;
  ASSERT_TRUE(valid_task(task));
  const auto started = starts();
  ASSERT_EQ(started.size(), 1u);
  // The started manager's arguments are checked exactly.
  EXPECT_EQ(started[0].command_line, "-71 -1 -5");
  EXPECT_EQ(users(kCom3Manager), 1);
  EXPECT_EQ(manager_of_task(task), kCom3Manager);
  TaskBlock* block = task_block(task);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block->task_name, "Line A");
  EXPECT_EQ(+block->tool_code, 5);
  EXPECT_EQ(task_window_word(*block).load(), token.value()->id());
  // One open request reached the manager, and it carried the task's name.
  EXPECT_EQ(texts_of_kind(REQ_OPEN), std::vector<std::string>{"Line A"});

  // The task is usable.
  ASSERT_EQ(QorWaitTaskMutex(task), 1);
  RequestRecord request = plclink_test::text_request(record, "%01#RCSR0000");
  EXPECT_EQ(plclink_test::send(record, REQ_TEXT, request, token.value()->id()), 0);
  EXPECT_EQ(plclink_test::reply_text(task), "$RC**\r");
  QorReleaseTaskMutex(task);

  // The close returns the task number, lowers the user count, unmaps this process's blocks and
  // clears the manager's window once the manager has ended.
  EXPECT_EQ(QorClose(&record), 0);
  EXPECT_EQ(+record.task_number, 0);
  EXPECT_EQ(users(kCom3Manager), 0);
  EXPECT_EQ(manager_of_task(task), 0);
  EXPECT_EQ(mapped_manager_block(kCom3Manager), nullptr);
  EXPECT_EQ(mapped_task_block(task), nullptr);
  EXPECT_TRUE(manager_ended(started[0].pid));
  EXPECT_EQ(manager_window(kCom3Manager), 0u);
  // The record's task number is now 0, so a second close is refused.
  EXPECT_EQ(QorClose(&record), kErrTaskNotOpen);
}

// A program that stopped (or hangs) while it held the transaction lock of
// its port: the task start of another program on that port, whose open
// request waits for the lock, ends once the holder has been silent for
// longer than its longest request and a margin, with -10101.
TEST_F(LifecycleTest, StartOnAPortWhoseLockHolderStoppedEndsWithTimeout) {
  write_settings("[SOFTNAME]\nTAVRO=103\n");
  testsupport::Pipe holding;
  testsupport::Child holder([&] {
    // Set in the holder's process only. Its longest request, 500 ms, is what the waiting start
    // measures the holder's silence against.
    request_limits() = RequestLimits{false, 500};  // its requests' longest: 500 ms
    OpenRecord record = com3_record();
    if (QorFileOpen(&record, "TAVRO") != 0) return 2;
    if (QorStart(0, &record) != 0) return 3;
    // This takes the port's transaction lock for the holder's task.
    if (QorInterSetEvent(&record) != 0) return 4;
    RequestRecord request = plclink_test::text_request(record, "%01#RCSR0000");
    if (plclink_test::send(record, REQ_TEXT, request) != 0) return 5;
    // Tells the parent that the lock is held before the holder stops itself, so the second start
    // surely finds the lock taken.
    holding.send('!');
    ::raise(SIGSTOP);  // between two frames of its exchange
    return 0;
  });
  ASSERT_EQ(holding.receive(10000), '!');

  testsupport::Pipe started;
  testsupport::Child other([&] {
    OpenRecord record = com3_record();
    if (QorFileOpen(&record, "TAVRO") != 0) return 2;
    const int result = QorStart(0, &record);
    // The result goes through the pipe because the exit code is used to report whether the task
    // number was given back.
    started.send(result == kErrLockTimeout ? 't' : 'n');
    return record.task_number == 0 ? 0 : 3;
  });
  // 30 seconds leaves room for the 500 ms, the margin and the start's own retries.
  EXPECT_EQ(started.receive(30000), 't') << "the start ends with -10101";
  EXPECT_EQ(other.wait(10000), 0) << "and gives its task number back";
  // The holder is still stopped, so it is killed and reaped here.
  holder.kill();
  holder.wait();
}

TEST_F(LifecycleTest, TwoProgramsOnOneComPortShareOneManager) {
  write_settings("[SOFTNAME]\nTAVRO=103\n");
  struct Program {
    testsupport::Pipe go;
    testsupport::Pipe task;
    std::unique_ptr<testsupport::Child> child;
  };
  Program programs[2];
  for (Program& program : programs) {
    // Each child captures its own Program by reference, so each one has its own pair of pipes.
    program.child = std::make_unique<testsupport::Child>([&program] {
      if (!program.go.receive(10000)) return 90;
      OpenRecord record{};
      record.language = kLanguageEnglish;
      record.tool_code = 5;
      if (QorFileOpen(&record, "TAVRO") != 0) return 91;
      if (QorStart(0, &record) != 0) return 92;
      // The task number is sent as one byte; the parent reads it back as unsigned char so that it
      // never turns negative.
      program.task.send(static_cast<char>(record.task_number));
      if (!program.go.receive(10000)) return 93;
      return QorClose(&record) == 0 ? 0 : 94;
    });
  }
  // Releasing both children together makes their starts race; the one-entry start log shows that
  // only one manager was started.
  for (Program& program : programs) program.go.send();  // both start at once
  std::vector<int> tasks;
  for (Program& program : programs) {
    const auto task = program.task.receive(10000);
    ASSERT_TRUE(task);
    tasks.push_back(static_cast<unsigned char>(*task));
  }
  EXPECT_NE(tasks[0], tasks[1]);
  EXPECT_TRUE(valid_task(tasks[0]) && valid_task(tasks[1]));
  EXPECT_EQ(users(kCom3Manager), 2);
  const auto started = starts();
  ASSERT_EQ(started.size(), 1u) << "one manager process for the port";
  EXPECT_EQ(started[0].command_line, "-71 -1 -5");

  // The second round of go signals lets each child close its task.
  for (Program& program : programs) program.go.send();
  for (Program& program : programs) EXPECT_EQ(program.child->wait(10000), 0);
  EXPECT_EQ(users(kCom3Manager), 0);
  EXPECT_TRUE(manager_ended(started[0].pid));
  EXPECT_EQ(manager_window(kCom3Manager), 0u);
}

TEST_F(LifecycleTest, TaskOfAKilledProgramWithoutAWindowIsDroppedAndItsManagerEnds) {
  write_settings("[SOFTNAME]\nTAVRO=103\n");
  testsupport::Pipe started_task;
  testsupport::Child program([&] {
    OpenRecord record{};
    record.tool_code = 5;
    if (QorFileOpen(&record, "TAVRO") != 0 || QorStart(0, &record) != 0) return 91;
    started_task.send(static_cast<char>(record.task_number));
    // The program is given no window (id 0), so its open task can be noticed as dead only through
    // the program itself ending.
    for (;;) platform::sleep_ms(1000);  // killed here, the task still open
  });
  ASSERT_TRUE(started_task.receive(10000));
  EXPECT_EQ(users(kCom3Manager), 1);
  const auto started = starts();
  ASSERT_EQ(started.size(), 1u);
  program.kill();
  program.wait();
  // The count does not drop at the moment of the kill, so it is polled for up to 10 seconds.
  EXPECT_TRUE(eventually([] { return users(kCom3Manager) == 0; }, 10000));
  EXPECT_TRUE(manager_ended(started[0].pid));
}

TEST_F(LifecycleTest, CrashedManagerIsReplacedByANewOne) {
  // A manager that died without withdrawing its endpoint, while a task of
  // it held the transaction lock.
  auto token = platform::LivenessToken::create();
  ASSERT_TRUE(token);
  // The id is read while the token is alive and the token is then dropped, which gives an id that
  // names no live endpoint.
  const std::uint32_t dead = token.value()->id();
  token.value().reset();
  ASSERT_FALSE(platform::endpoint_alive(dead));
  // The dead id is registered as manager 71's window, which is how a crashed manager would leave
  // things.
  QorSetHandle(dead, kCom3Manager);
  ManagerBlock* block = manager_block(kCom3Manager);
  ASSERT_NE(block, nullptr);
  // The transaction lock is left held by task 40, one level deep.
  block->lock_owner = 40;
  block->lock_depth = 1;

  OpenRecord record = com3_record();
  // The start sees that the window is dead, starts a new manager (one logged start) and clears the
  // old lock.
  ASSERT_EQ(QorStart(0, &record), 0);
  EXPECT_NE(manager_window(kCom3Manager), dead);
  EXPECT_TRUE(platform::endpoint_alive(manager_window(kCom3Manager)));
  EXPECT_EQ(starts().size(), 1u);
  EXPECT_EQ(+block->lock_owner, 0) << "the dead manager's exchange is over";
  // With the stale lock cleared, the new task can take the lock and signal on it.
  EXPECT_EQ(QorInterSetEvent(&record), 0);
  EXPECT_EQ(QorInterEventSignal(&record), 1);
  EXPECT_EQ(QorClose(&record), 0);
}

TEST_F(LifecycleTest, StartFailsClearlyWhenTheManagerCannotRun) {
  std::filesystem::remove(manager_program());
  OpenRecord record = com3_record();
  EXPECT_EQ(QorStart(0, &record), kErrManagerStart);
  EXPECT_EQ(+record.result, kErrManagerStart);
  EXPECT_EQ(+record.task_number, 0);
  EXPECT_EQ(manager_window(kCom3Manager), 0u);
  // Task 1 has no manager, so the failed start took no task number.
  EXPECT_EQ(manager_of_task(1), 0) << "no task number was taken";

  // A manager program that ends before it is ready is tried five times.
  const std::filesystem::path tries = dir_ / "tries";
  // The script logs its arguments once per run and exits with 3 before it is ready, so the number
  // of log lines counts the start attempts.
  install_script("echo \"$@\" >> '" + tries.string() + "'\nexit 3\n");
  EXPECT_EQ(QorStart(0, &record), kErrManagerStart);
  const std::string tried = testsupport::read_file(tries);
  EXPECT_EQ(std::count(tried.begin(), tried.end(), '\n'), kManagerStartTries);
  EXPECT_EQ(tried.substr(0, tried.find('\n')), "-71 -1 -5");
}

TEST_F(LifecycleTest, ManagerThatNeverGetsReadyIsEndedAgain) {
  lifecycle_limits().manager_ready_wait_ms = 300;
  const std::filesystem::path pid_file = dir_ / "pid";
  // exec keeps the script's pid for the sleep, so the pid written to the file is the process the
  // start must end.
  install_script("echo $$ > '" + pid_file.string() + "'\nexec sleep 30\n");
  OpenRecord record = com3_record();
  EXPECT_EQ(QorStart(0, &record), kErrManagerStart);
  EXPECT_EQ(+record.task_number, 0);
  const int pid = std::atoi(testsupport::read_file(pid_file).c_str());
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(manager_ended(pid));
}

TEST_F(LifecycleTest, StartIsRefusedWhenEveryTaskNumberIsTaken) {
  GlobalBlock* global = global_block();
  // Every task number is marked as belonging to a manager, so no number is left for the start.
  for (int task = kTaskFirst; task <= kTaskLast; ++task) {
    task_manager_word(*global, task).store(kManagerBoardP);
  }
  OpenRecord record = com3_record();
  EXPECT_EQ(QorStart(0, &record), kErrManagerFull);
  EXPECT_EQ(+record.task_number, 0);
  EXPECT_EQ(users(kCom3Manager), 0);
  for (int task = kTaskFirst; task <= kTaskLast; ++task) {
    EXPECT_EQ(task_manager_word(*global, task).load(), kManagerBoardP);
  }
  // Restored by hand so the taken numbers do not outlast this test.
  for (int task = kTaskFirst; task <= kTaskLast; ++task) task_manager_word(*global, task).store(0);
}

TEST_F(LifecycleTest, RefusedOpenGivesTheNumberBackAndEndsTheNewManager) {
  use_script({{"1", "", "", kErrModemOnComPort}});
  OpenRecord record = com3_record();
  EXPECT_EQ(QorStart(0, &record), kErrModemOnComPort);
  EXPECT_EQ(+record.task_number, 0);
  EXPECT_EQ(users(kCom3Manager), 0);
  // Tasks 1 to 4 are free again, so the number taken for the refused open was given back.
  for (int task = kTaskFirst; task <= 4; ++task) EXPECT_EQ(manager_of_task(task), 0);
  const auto started = starts();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(manager_ended(started[0].pid));
}

TEST_F(LifecycleTest, BadStartsStartNoManager) {
  const struct {
    int port_kind;
    int expected;
  } rows[] = {{kPortNone, kErrPortKind}, {kPortUnused, kErrPortKind}, {11, kErrPortKind}};
  for (const auto& row : rows) {
    OpenRecord record = com3_record();
    record.port_kind = static_cast<std::int16_t>(row.port_kind);
    EXPECT_EQ(QorStart(0, &record), row.expected) << row.port_kind;
    EXPECT_EQ(+record.task_number, 0);
  }
  auto token = platform::LivenessToken::create();
  ASSERT_TRUE(token);
  const std::uint32_t gone = token.value()->id();
  token.value().reset();
  OpenRecord record = com3_record();
  // An id whose token is gone is refused as not a window, and no manager is started for it.
  EXPECT_EQ(QorStart(gone, &record), kErrNotAWindow);
  EXPECT_TRUE(starts().empty());
  EXPECT_EQ(QorClose(&record), kErrTaskNotOpen);
  EXPECT_EQ(QorStart(0, nullptr), kErrBadArgument);
  EXPECT_EQ(QorClose(nullptr), kErrBadArgument);
}

TEST_F(LifecycleTest, CloseFreesTheTransactionLockWhenTheManagerIsGone) {
  // A manager already running for index 71 writes the only start entry; the start below uses it
  // instead of starting another.
  auto manager = plclink_test::ManagerProcess::start(plclink_test::kStandInManager, kCom3Manager,
                                                     plclink_test::fast_manager_env());
  ASSERT_TRUE(manager);
  OpenRecord record = com3_record();
  ASSERT_EQ(starts().size(), 1u);
  ASSERT_EQ(QorStart(0, &record), 0);
  EXPECT_EQ(starts().size(), 1u) << "the running manager is used";
  ASSERT_EQ(QorInterSetEvent(&record), 0);
  // After QorInterSetEvent, the task is the lock owner in the mapped manager block.
  ASSERT_EQ(+mapped_manager_block(kCom3Manager)->lock_owner, +record.task_number);

  manager->process().kill();
  manager->process().wait(5000);
  // With the manager killed, the close reports kErrManagerGone but still clears the record's task
  // and lock fields, the lock and the user count.
  EXPECT_EQ(QorClose(&record), kErrManagerGone);
  EXPECT_EQ(+record.task_number, 0);
  EXPECT_EQ(+record.lock_event, 0u);
  EXPECT_EQ(+record.lock_event_opened, 0u);
  ManagerBlock* block = manager_block(kCom3Manager);
  EXPECT_EQ(+block->lock_owner, 0);
  EXPECT_EQ(+block->lock_depth, 0);
  EXPECT_EQ(users(kCom3Manager), 0);
}

TEST_F(LifecycleTest, CloseGoesOnWhenTheCloseEventIsNeverGivenBack) {
  OpenRecord record = com3_record();
  ASSERT_EQ(QorStart(0, &record), 0);
  // Someone took the close event and will never set it again.
  auto held = platform::NamedEvent::open_or_create("KELMQORDEVICE71", true, true);
  ASSERT_TRUE(held);
  held->reset();
  // The close waits at most close_event_wait_ms (300 here), goes on, and sets the event when it is
  // done.
  EXPECT_EQ(QorClose(&record), 0);
  EXPECT_EQ(+record.task_number, 0);
  EXPECT_TRUE(held->is_set()) << "the close gives the event back";

  // With flag bit 2 the close does not use the event at all.
  ASSERT_EQ(QorStart(0, &record), 0);
  held->reset();
  // With kOpenFlagNoCloseEvent, the close neither waits for the event nor sets it.
  record.flags = kOpenFlagNoCloseEvent;
  EXPECT_EQ(QorClose(&record), 0);
  EXPECT_FALSE(held->is_set());
}

TEST_F(LifecycleTest, ModemTasksDialAfterTheirStart) {
  write_settings(
      "[SOFTNAME]\nMODEM=503\n[MODEM3]\nDIALNO=0123\nDIALMODE=1\nATEND=ATH0\n"
      "[MODEM4]\nDIALMODE=0\n");
  // The configured number.
  OpenRecord record{};
  record.tool_code = 0;
  ASSERT_EQ(QorFileOpen(&record, "MODEM"), 0);
  ASSERT_EQ(+record.port_kind, kPortModem);
  ASSERT_EQ(QorStart(0, &record), 0);
  // With DIALMODE=1 the configured number 0123 is dialled as ATDT0123, once, after the start.
  EXPECT_EQ(texts_of_kind(REQ_DIAL), std::vector<std::string>{"ATDT0123"});
  // Closing the task that holds the line hangs up with the ATEND text.
  QorSetModemflg(kCom3Manager, record.task_number);
  EXPECT_EQ(QorClose(&record), 0);
  EXPECT_EQ(texts_of_kind(REQ_HANGUP), std::vector<std::string>{"ATH0"});
  QorSetModemflg(kCom3Manager, 0);  // as the manager does once the line is down

  // Tools that dial the number they put into the record.
  OpenRecord own{};
  own.tool_code = 105;
  ASSERT_EQ(QorFileOpen(&own, "MODEM"), 0);
  own.dial_mode = 0;
  // Tool 105 dials the number it put into the record; dial mode 0 gives ATDP555.
  QorPutTelNumber(&own, "555");
  ASSERT_EQ(QorStart(0, &own), 0);
  EXPECT_EQ(texts_of_kind(REQ_DIAL).back(), "ATDP555");
  EXPECT_EQ(QorClose(&own), 0);

  // The main program does not dial.
  OpenRecord main_program{};
  main_program.tool_code = 1;
  ASSERT_EQ(QorFileOpen(&main_program, "MODEM"), 0);
  ASSERT_EQ(QorStart(0, &main_program), 0);
  // The count is still 2, so the main program (tool 1) dialled nothing.
  EXPECT_EQ(texts_of_kind(REQ_DIAL).size(), 2u);
  QorSetModemflg(kCom3Manager, main_program.task_number);
  EXPECT_EQ(QorClose(&main_program), 0);
  EXPECT_EQ(texts_of_kind(REQ_HANGUP).size(), 1u) << "nor does it hang up";

  // Without a number the task is closed again.
  OpenRecord no_number{};
  no_number.tool_code = 0;
  ASSERT_EQ(QorFileOpen(&no_number, "MODEM"), 0);
  // MODEM4 has no DIALNO, so the start fails after opening the task, and the task and manager 72's
  // user are released again.
  no_number.port_number = 4;
  EXPECT_EQ(QorStart(0, &no_number), kErrNoPhoneNumber);
  EXPECT_EQ(+no_number.task_number, 0);
  EXPECT_EQ(users(72), 0);
}

TEST_F(LifecycleTest, NumbersWithMoreThanDialCharactersAreNotDialled) {
  // The ';' adds characters that are not dial characters, so the configured number is refused.
  write_settings("[SOFTNAME]\nMODEM=503\n[MODEM3]\nDIALNO=0123;ATZ\nDIALMODE=1\n");
  OpenRecord configured{};
  ASSERT_EQ(QorFileOpen(&configured, "MODEM"), 0);
  EXPECT_EQ(QorStart(0, &configured), kErrBadArgument);
  EXPECT_EQ(+configured.task_number, 0) << "the task is closed again";

  OpenRecord own{};
  own.tool_code = 105;
  ASSERT_EQ(QorFileOpen(&own, "MODEM"), 0);
  // A number put in by the tool is checked in the same way; in both cases no dial request reaches
  // a manager.
  QorPutTelNumber(&own, "555;ATH");
  EXPECT_EQ(QorStart(0, &own), kErrBadArgument);
  EXPECT_EQ(+own.task_number, 0);
  EXPECT_TRUE(texts_of_kind(REQ_DIAL).empty());
}

TEST_F(LifecycleTest, EthernetTasksJoinTheManagerOfTheirDestination) {
  auto ethernet = [](int tool_code, const char* unit) {
    OpenRecord record{};
    record.tool_code = static_cast<std::int16_t>(tool_code);
    record.port_kind = kPortEthernet;
    // Only the tool 0 records set ether_thread.
    record.ether_thread = tool_code == 0 ? 1 : 0;
    std::strcpy(record.unit_name, unit);
    record.unit_word = 9094;
    return record;
  };
  OpenRecord first = ethernet(0, "10.0.0.2");
  ASSERT_EQ(QorStart(0, &first), 0);
  // Manager indices here come from the destination, not from a port number: the first unit gets 5,
  // a second unit 6.
  EXPECT_EQ(+first.manager_index, 5);
  OpenRecord same = ethernet(1, "10.0.0.2");
  ASSERT_EQ(QorStart(0, &same), 0);
  EXPECT_EQ(+same.manager_index, 5) << "its destination is served there";
  OpenRecord other = ethernet(0, "10.0.0.3");
  ASSERT_EQ(QorStart(0, &other), 0);
  EXPECT_EQ(+other.manager_index, 6) << "a manager of its own";
  // Manager 5 counts 2: one for each task that joined it.
  EXPECT_EQ(QorMgrIpunitAreaGetCounter(5), 2);

  std::vector<std::string> command_lines;
  for (const auto& start : starts()) command_lines.push_back(start.command_line);
  // One start per destination, in the order the tasks were started.
  EXPECT_EQ(command_lines, (std::vector<std::string>{"-5 -0 -0", "-6 -0 -0"}));
  EXPECT_EQ(QorClose(&first), 0);
  EXPECT_EQ(QorClose(&same), 0);
  EXPECT_EQ(QorClose(&other), 0);
}

TEST_F(LifecycleTest, ServerModeChecksAndAcceptsAUnit) {
  use_script({{"40", "", "", kMgrServerConnected}, {"41", "", "", 0}});
  OpenRecord record{};
  record.tool_code = 1;
  record.port_kind = kPortEthernetServer;
  record.line_word2 = 6000;
  ASSERT_EQ(QorStart(0, &record), 0);
  ASSERT_EQ(+record.manager_index, 5);

  // The manager accepted a unit and noted it in the task's entry.
  std::uint32_t handle = 0;
  IpunitEntry* table = nullptr;
  // Maps manager 5's unit table (1 means success) so that the test can fill in the entry as the
  // manager would after accepting a unit.
  ASSERT_EQ(QorIpunitAreaAlloc(5, &handle, &table), 1);
  ASSERT_EQ(+table[0].task_number, +record.task_number);
  std::strcpy(table[0].unit_address, "10.1.2.3");
  table[0].unit_port = 9000;
  // Unmaps the table again; the check below must read the values from the manager's table itself.
  QorIpunitAreaFree(0, &handle, &table);

  // The check returns the connected status, stores it in result, and copies the unit's address and
  // port from the task's entry into the record.
  EXPECT_EQ(QorServerCheck(&record), kMgrServerConnected);
  EXPECT_EQ(+record.result, kMgrServerConnected);
  EXPECT_STREQ(record.unit_name, "10.1.2.3");
  EXPECT_EQ(+record.unit_word, 9000);
  EXPECT_EQ(QorServerConnect(&record), 0);
  EXPECT_EQ(texts_of_kind(REQ_SERVER_CHECK).size(), 1u);
  EXPECT_EQ(texts_of_kind(REQ_SERVER_CONNECT).size(), 1u);
  EXPECT_EQ(QorClose(&record), 0);
  // After the close, both calls are refused because the record no longer has a task.
  EXPECT_EQ(QorServerCheck(&record), kErrTaskNotOpen);
  EXPECT_EQ(QorServerConnect(&record), kErrTaskNotOpen);
}

TEST_F(LifecycleTest, TouchPanelReplayRunsWithoutAManager) {
  // The debug setting and the data file make the start replay recorded panel data instead of
  // talking to a manager.
  write_settings("[SORVANEL]\nDEBUG=1\n");
  testsupport::write_file(install_dir_ / "KELM_SORVANEL.DAT", "0\r\n");
  OpenRecord record = com3_record();
  QorSetToolNumber(&record, 12);
  ASSERT_EQ(QorStart(0, &record), 0);
  EXPECT_TRUE(valid_task(record.task_number));
  EXPECT_EQ(+record.manager_index, kCom3Manager);
  EXPECT_TRUE(starts().empty());
  EXPECT_EQ(manager_window(kCom3Manager), 0u);
  // A task number and a user of manager 71 are still taken, but no manager is started, no window
  // is set and no request is logged.
  EXPECT_EQ(users(kCom3Manager), 1);
  EXPECT_EQ(QorClose(&record), 0);
  EXPECT_EQ(users(kCom3Manager), 0);
  EXPECT_TRUE(requests().empty());
}

}  // namespace
