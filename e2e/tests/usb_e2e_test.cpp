// A caller's task on the USB port: the manager program opens the port's
// device file, behind which the simulator's pseudo-terminal stands for the
// PLC's USB port. The device file is a link of the test's own: the unplug
// stops the simulator and removes the link, as the device file of an
// unplugged port goes (a pseudo-terminal's number may be reused at once by
// another test's simulator).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "e2e_fixture.h"
#include "platform/endpoint.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/simulator.h"
#include "private_install.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;

constexpr std::int16_t kNoBank = -1;

plcsim::SimulatorOptions usb_port() {
  plcsim::SimulatorOptions options;
  options.pty = true;
  options.usb = true;
  return options;
}

class UsbEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
    ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
    e2e::install_privately(testsupport::make_temp_dir("install"),
                           "[SOFTNAME]\r\nE2EUSB=20\r\n[USB-DV]\r\nTIMEOUT=1\r\n",
                           e2e_test::kPlcTable);
    ASSERT_TRUE(sim_.start().ok());
    device_ = testsupport::make_temp_dir("usb") / "ttyACM0";
    std::filesystem::create_symlink(sim_.pty_path(), device_);
    ::setenv("PLCSUITE_USB", device_.c_str(), 1);
    auto token = platform::LivenessToken::create();
    ASSERT_TRUE(token);
    window_ = std::move(token.value());
    ASSERT_EQ(QorFileOpen(&record_, "E2EUSB"), 0);
    ASSERT_EQ(QorStart(window_->id(), &record_), 0);
    ASSERT_EQ(int{record_.manager_index}, kManagerUsb);
  }
  void TearDown() override {
    if (record_.task_number != 0) QorClose(&record_);
    ::unsetenv("PLCSUITE_USB");
  }

  void unplug() {
    sim_.stop();
    std::filesystem::remove(device_);
  }

  plcsim::Simulator sim_{usb_port()};
  std::filesystem::path device_;
  std::unique_ptr<platform::LivenessToken> window_;
  OpenRecord record_{};
};

TEST_F(UsbEndToEndTest, RegistersAreReadThroughTheUsbPort) {
  sim_.model().set_word(1, plcsim::Area::DT, 100, 0x1234);
  sim_.model().set_word(1, plcsim::Area::DT, 101, 0x0042);
  std::array<std::int16_t, 2> words{};
  ASSERT_EQ(QorWrdRead(&record_, 1, kDeviceDT, 100, kNoBank, 2, words.data()), 0);
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(words[1], 0x0042);
  EXPECT_EQ(sim_.frame_log().entries(plcsim::Direction::received).size(), 1u);
}

TEST_F(UsbEndToEndTest, AnUnpluggedPortFailsTheRequest) {
  unplug();
  std::array<std::int16_t, 1> word{};
  EXPECT_EQ(QorWrdRead(&record_, 1, kDeviceDT, 100, kNoBank, 1, word.data()), kErrWriteFailed);
}

}  // namespace
