// An image device on Ethernet: the core library's image commands go
// through an Ethernet manager to the bundled simulator's image device. Its
// frames carry NUL bytes and ESC pairs, so they only arrive whole when the
// manager sends them byte for byte with their CRC, and its answers only
// pass when the manager keeps their bytes as they came.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/endpoint.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/image_device.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/simulator.h"
#include "private_install.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

using namespace plclink;
using plcsim::ImageFault;
using testsupport::eventually;

// The caller's program "E2E" on the image device at 127.0.0.1:`port`,
// without the unit header (HEADER 2), a second for an answer.
std::string settings_text(std::uint16_t port) {
  return "[SOFTNAME]\r\nE2E=15\r\n"
         "[IPUNIT_E2E]\r\nET_SETTING_TITLE=Camera\r\nIPAUTO=0\r\nCOMP_IP=127.0.0.1\r\n"
         "COMP_PORT=0\r\nCOMP_STATION=64\r\nPLC_IP=127.0.0.1\r\nPLC_PORT=" +
         std::to_string(port) +
         "\r\nPLC_STATION=1\r\nHEADER=2\r\nIPUNIT_TIMEOUT=1\r\nCONTIME=5\r\n"
         "[ETHERNETRETRY]\r\nRETRY=1\r\n";
}

class ImageDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
    ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
    plcsim::SimulatorOptions options;
    options.image_device = plcsim::TcpAddress{"127.0.0.1", 0};
    sim_ = std::make_unique<plcsim::Simulator>(options);
    ASSERT_TRUE(sim_->start().ok());
    auto token = platform::LivenessToken::create();
    ASSERT_TRUE(token);
    window_ = std::move(token.value());
    e2e::install_privately(testsupport::make_temp_dir("install"),
                           settings_text(sim_->image_device_port()));
    ASSERT_EQ(QorFileOpen(&record_, "E2E"), 0);
    ASSERT_EQ(QorStart(window_->id(), &record_), 0);
    ASSERT_GE(int{record_.manager_index}, kManagerEtherFirst);
  }
  void TearDown() override {
    const int manager = record_.manager_index;
    if (record_.task_number != 0) {
      EXPECT_EQ(QorClose(&record_), 0);
    }
    if (manager != 0) {
      EXPECT_TRUE(eventually(
          [&] { return QorGetDataHandle(nullptr)->manager_windows[manager - 1] == 0; }));
    }
  }

  plcsim::ImageDevice& device() { return sim_->image_device(); }

  std::unique_ptr<plcsim::Simulator> sim_;
  std::unique_ptr<platform::LivenessToken> window_;
  OpenRecord record_{};
};

// Every byte the frames must carry through: NUL, CR, ESC and the start
// characters, which the frame protects with ESC.
constexpr std::array<std::uint8_t, 24> kAwkwardBytes = {
    0x00, 0x0D, 0x1B, 0x25, 0x3C, 0x40, 0x00, 0x00, 0x0D, 0x0D, 0x1B, 0x1B,
    0xFF, 0x80, 0x00, 0x01, 0x3C, 0x0D, 0x20, 0x7F, 0x1B, 0x0D, 0x00, 0x31};

TEST_F(ImageDeviceTest, FramesAndAnswersCrossTheManagerByteForByte) {
  device().set_session(kAwkwardBytes);
  IpdSessionInfo session{};
  ASSERT_EQ(QorIpdOpen(&record_, &session), 0);
  EXPECT_EQ(0, std::memcmp(session.bytes, kAwkwardBytes.data(), kAwkwardBytes.size()));

  device().set_max_image_number(0x000D1B00);
  EXPECT_EQ(QorGetMaxImageNumber(&record_), 0x000D1B00);

  // A name that needs ESC pairs on the way out, and a status that needs
  // them on the way back.
  const std::string name = "a%b<c@d\re";
  std::array<std::uint8_t, 28> status{};
  std::memcpy(status.data(), kAwkwardBytes.data(), kAwkwardBytes.size());
  device().set_image_file(name, status);
  ImageFileStatus read{};
  ASSERT_EQ(QorGetImageFileStatus(&record_, name.c_str(), &read), 0);
  EXPECT_EQ(0, std::memcmp(read.bytes, status.data(), status.size()));

  const auto seen = device().requests();
  ASSERT_EQ(seen.size(), 3u) << "each frame arrived whole with its CRC";
  EXPECT_EQ(seen[0].command, 1);
  EXPECT_EQ(seen[1].command, 257);
  EXPECT_EQ(seen[1].selector, 480);
  EXPECT_EQ(seen[2].command, 272);
  EXPECT_EQ(seen[2].data, name + '\0') << "the name with its NUL, as the frame carried it";
  // One counter of the manager numbers the frames in turn.
  EXPECT_EQ(seen[1].sequence, seen[0].sequence + 1);
  EXPECT_EQ(seen[2].sequence, seen[1].sequence + 1);
}

TEST_F(ImageDeviceTest, SpoiltOrMissingAnswersReachTheCaller) {
  struct Case {
    const char* what;
    ImageFault fault;
    int result;
  };
  const Case cases[] = {
      {"an answer whose CRC is wrong", ImageFault::wrong_crc, kErrEtherCrc},
      {"a refusal of the frame", ImageFault::refuse41, kErrImageDevice41},
      {"an answer to another frame", ImageFault::wrong_sequence, kErrImageSequence},
      {"no answer", ImageFault::silence, kErrEtherNoReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device().set_fault(c.fault);
    EXPECT_EQ(QorIpdCheckHandshaking(&record_), c.result);
  }
  device().set_fault(ImageFault::none);
  EXPECT_EQ(QorIpdCheckHandshaking(&record_), 0) << "the line serves the next frame";
}

}  // namespace
