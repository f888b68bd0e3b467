// A serial device that goes away and comes back under the same name, as a
// USB serial adapter unplugged and plugged in again: the simulator behind
// COM1 is killed, its device name goes, and another simulator is started
// behind the same name. The device name is a link of the test's own (a
// pseudo-terminal's number may be reused at once by another test's
// simulator). And a port asked to open with line settings it cannot take
// comes back with the settings in force.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "e2e_fixture.h"
#include "platform/endpoint.h"
#include "plccmd/word_commands.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/status_reads.h"
#include "plclink/task_lifecycle.h"
#include "plclink/transport.h"
#include "plcsim/simulator.h"
#include "plcsim/simulator_process.h"
#include "private_install.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

using namespace plclink;

constexpr int kStation = 1;
constexpr std::int16_t kNoBank = -1;

bool no_manager() {
  return QorGetDataHandle(nullptr)->manager_windows[kManagerComFirst - 1] == 0;
}

// The manager lets the gone device go, answers the port's error while
// nothing is behind the name, and opens the port by name again once a
// device is, without the program starting anything again.
TEST(PortBackEndToEnd, DeviceThatGoesAndComesBackIsOpenedAgainByName) {
  // The port's manager is this test's own: one that an earlier test in this
  // process left behind ends first.
  ASSERT_TRUE(testsupport::eventually(no_manager, 30000));
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
  const auto install = testsupport::make_temp_dir("install");
  e2e::install_privately(install, e2e_test::kSettings, e2e_test::kPlcTable);
  const std::filesystem::path device = testsupport::make_temp_dir("com") / "ttyUSB0";
  e2e::point_com_port(1, device);

  auto first = plcsim::SimulatorProcess::start({"--pty"}, 10000, install / "plcsim");
  ASSERT_TRUE(first) << first.error().message;
  std::filesystem::create_symlink(first->pty_path(), device);
  auto token = platform::LivenessToken::create();
  ASSERT_TRUE(token);
  OpenRecord record{};
  ASSERT_EQ(QorFileOpen(&record, "E2E"), 0);
  ASSERT_EQ(QorStart(token.value()->id(), &record), 0);
  std::int16_t value = 0;
  ASSERT_EQ(QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 1, &value), 0);

  first->process().kill();
  first->process().wait();
  std::filesystem::remove(device);
  EXPECT_EQ(QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 1, &value), kErrPortKind)
      << "the port's error while nothing is behind its name";

  plcsim::Simulator second(e2e_test::pty_only());
  second.model().set_word(kStation, plcsim::Area::DT, 100, 0x1234);
  ASSERT_TRUE(second.start().ok());
  std::filesystem::create_symlink(second.pty_path(), device);
  EXPECT_EQ(QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 1, &value), 0)
      << "the device behind the name is opened again";
  EXPECT_EQ(value, 0x1234);
  EXPECT_EQ(QorClose(&record), 0);
  EXPECT_TRUE(testsupport::eventually(no_manager, 30000)) << "the manager ends with its last task";
  ::unsetenv("PLCSUITE_COM1");
}

// A search of the line settings sets each setting it tries as the port's
// open data and has the port opened again with it; one the port cannot take
// fails, and when the search gives up it puts the settings in force back.
// The next request, whether it asks for the re-open or not, opens the port
// with those and reaches the PLC: settings that failed are never tried
// again, for as long as the manager serves the port.
class PortSettingsEndToEnd : public e2e_test::EndToEndTest {};

TEST_F(PortSettingsEndToEnd, APortThatCouldNotOpenOpensWithTheSettingsInForceAtTheNextRequest) {
  sim_.model().set_word(kStation, plcsim::Area::DT, 100, 0x1234);
  const int manager = record_.manager_index;
  OpenRecord in_force = record_;
  ASSERT_EQ(QorGetOpenData(manager, &in_force.port_kind), 0);
  OpenRecord refused = in_force;
  refused.line_word2 = 6;  // six data bits: no port takes them

  struct Case {
    const char* next;
    std::function<int(OpenRecord&)> request;
  };
  const Case cases[] = {
      {"a word read",
       [](OpenRecord& record) {
         std::int16_t value = 0;
         const int result = QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 1, &value);
         if (result == 0) {
           EXPECT_EQ(value, 0x1234);
         }
         return result;
       }},
      {"the search's next try, a status read asking for the re-open",
       [](OpenRecord& record) {
         record.flags |= kOpenFlagCopy3;  // goes into the request: the re-open
         PlcStatus status{};
         const int result = QorRTov(&record, kStation, &status);
         record.flags &= static_cast<std::uint16_t>(~kOpenFlagCopy3);
         return result;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    ASSERT_EQ(QorSetOpenData(manager, &refused.port_kind), 0);
    auto reopen = request_of("%01#RT", kRequestNoRouting | kRequestFlag4);
    EXPECT_EQ(send_request(REQ_TEXT, *reopen), kErrPortKind) << "the port cannot take six data bits";
    ASSERT_EQ(QorSetOpenData(manager, &in_force.port_kind), 0);
    EXPECT_EQ(c.request(record_), 0);
    EXPECT_EQ(c.request(record_), 0) << "and the port stays open";
  }
}

}  // namespace
