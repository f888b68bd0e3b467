// The core library's task start and close against the manager program, as
// the suite's programs use them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "manager_fixture.h"
#include "platform/endpoint.h"
#include "platform/sync.h"
#include "plclink/task_lifecycle.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "timing.h"

namespace {

using namespace plclink;
using namespace commmanager_test;
namespace fs = std::filesystem;

// Each test gets its own install directory holding a settings file, shortened manager clocks, and
// a liveness token whose id is passed to QorStart as the caller's window.
class TaskStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_dir_ = private_install_dir();
    ::setenv(commmanager::kTickVariable, "50", 1);
    ::setenv(commmanager::kIdleVariable, "200", 1);
    // With the clocks set just above to a 50 ms tick and a 200 ms idle instead of 1000 and 3000,
    // the settings file maps the name TEST to 101 and gives COM1 a TIMEOUT of 2.
    testsupport::write_file(install_dir_ / "KELM_QORCOMM.INI",
                            "[SOFTNAME]\r\nTEST=101\r\n[COM1]\r\nTIMEOUT=2\r\n");
    auto token = platform::LivenessToken::create();
    // A fatal failure here skips the test body, so window_ is never used empty.
    ASSERT_TRUE(token);
    window_ = std::move(token.value());
  }
  void install(const char* program) {
    // The library starts whichever build is linked here as commmanager; create_symlink throws if
    // the link exists, so call this once per test.
    fs::create_symlink(testsupport::built_program(program), install_dir_ / "commmanager");
  }
  static bool manager_gone(int manager) {
    // A manager counts as gone once its window slot at index manager - 1 is zero and its named
    // mutex has to be created anew.
    if (QorGetDataHandle(nullptr)->manager_windows[manager - 1] != 0) return false;
    auto mutex = platform::NamedMutex::open_or_create(numbered_name(kManagerMutexPrefix, manager));
    return mutex && mutex->created_new();
  }

  fs::path install_dir_;
  std::unique_ptr<platform::LivenessToken> window_;
};

TEST_F(TaskStartTest, TaskOnTheManagerProgramFromStartToClose) {
  install("commmanager_test_line");
  OpenRecord record{};
  ASSERT_EQ(QorFileOpen(&record, "TEST"), 0);
  ASSERT_EQ(QorStart(window_->id(), &record), 0);
  const int manager = record.manager_index;
  // A serial port's manager is numbered from kManagerComBase by port number.
  EXPECT_EQ(manager, kManagerComBase + record.port_number);
  EXPECT_NE(QorGetDataHandle(nullptr)->manager_windows[manager - 1], 0u);

  RequestRecord read = text_request(record.task_number, "%01#RCSR0000", 1, manager);
  EXPECT_EQ(send(record, REQ_TEXT, read), 0);
  // The reply is stored for the task without the leading station address.
  EXPECT_EQ(reply_text(record.task_number), "$RC**\r");

  EXPECT_EQ(QorClose(&record), 0);
  // Closing the last task does not wait for the manager to exit, so this polls until it is gone.
  EXPECT_TRUE(eventually([&] { return manager_gone(manager); }))
      << "the manager ends after its last task";
}

TEST_F(TaskStartTest, PortThatDoesNotOpenFailsTheStartAndTheManagerEnds) {
  install("commmanager");
  ::setenv("PLCSUITE_COM1", (install_dir_ / "no-such-port").c_str(), 1);
  // PLCSUITE_COM1 now names a path that does not exist, so the manager cannot open the port.
  OpenRecord record{};
  ASSERT_EQ(QorFileOpen(&record, "TEST"), 0);
  // The start fails with the port error and assigns no task number.
  EXPECT_EQ(QorStart(window_->id(), &record), kErrPortKind);
  EXPECT_EQ(record.task_number, 0);
  const int manager = kManagerComBase + record.port_number;
  EXPECT_TRUE(eventually([&] { return manager_gone(manager); }));
}

}  // namespace
