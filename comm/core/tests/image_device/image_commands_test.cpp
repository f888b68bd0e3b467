// The image-device commands: the twelve through the stand-in manager, with
// answers made by the bundled simulator's image device from the very
// requests the library must send, and the direct transmission check
// against the simulator's device on TCP.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "plclink/plclink.h"
#include "platform/socket.h"
#include "plcsim/image_device.h"
#include "plcsim/simulator.h"
#include "records/shared_blocks.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using plclink_test::task_mutex_free;

// One exchange: the call, the message it must send, what it returns.
struct Exchange {
  // Holds a name for the trace, a call on the fixture's record, the image messages the call must
  // send in order, and its return value.
  std::string name;
  std::function<int(OpenRecord&)> call;
  std::vector<std::string> messages;  // plcsim::image_message of each request
  int result;
};

// Four bytes, least significant first.
std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

// N bytes counting up from first and wrapping past 255.
template <std::size_t N>
std::array<std::uint8_t, N> pattern(std::uint8_t first) {
  std::array<std::uint8_t, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

class ImageCommandTest : public ScriptedManagerTest {
 protected:
  // Starts the manager with the device's answer to each request (their
  // sequence numbers follow the manager's counter from 0) and runs the
  // calls: each must return its result and send exactly its frames.
  void run(plcsim::ImageDevice& device, const std::vector<Exchange>& exchanges) {
    std::vector<testsupport::ScriptRule> rules;
    std::vector<std::string> expected_frames;
    // Numbers the requests from 1 by pre-increment, as the manager does once its counter is set to
    // 0 below.
    std::uint16_t sequence = 0;
    for (const Exchange& e : exchanges) {
      for (const std::string& m : e.messages) {
        const std::string request = plcsim::image_request_frame(++sequence, m);
        // The logged frame is compared without the request's last five characters.
        expected_frames.push_back(request.substr(0, request.size() - 5));
        const std::string wire = device.answer(request).wire;
        // The answer is scripted behind a two-byte length, low byte first.
        const std::string length = {static_cast<char>(wire.size() & 0xFF),
                                    static_cast<char>(wire.size() >> 8)};
        rules.push_back({"120", "", length + wire, 0});
      }
    }
    start(rules);
    // Reset after start, so the first frame is numbered 1, like the first scripted answer.
    manager_block(kManager)->frame_sequence = 0;
    std::size_t sent = 0;
    for (const Exchange& e : exchanges) {
      SCOPED_TRACE(e.name);
      EXPECT_EQ(e.call(record_), e.result);
      const auto logged = frames();
      // Frames are logged cumulatively, so each call must add exactly as many frames as it has
      // messages, and a call with no messages adds none.
      ASSERT_EQ(logged.size(), sent + e.messages.size());
      for (; sent < logged.size(); ++sent) {
        EXPECT_EQ(logged[sent].kind, REQ_IMAGE);
        EXPECT_EQ(logged[sent].flags, kRequestImage);
        EXPECT_EQ(logged[sent].station, 0);
        EXPECT_EQ(logged[sent].text, expected_frames[sent]);
      }
      // Every call, failing ones included, must leave the task's mutex released.
      EXPECT_TRUE(task_mutex_free(record_.task_number));
    }
  }
};

TEST_F(ImageCommandTest, TheTwelveCommands) {
  using plcsim::image_message;
  plcsim::ImageDevice device;
  // Each device field gets a counting pattern, so the copied bytes can be recognised below.
  device.set_session(pattern<24>(1));
  device.set_max_type_number(12);
  device.set_max_image_number(345);
  device.set_capacities(pattern<16>(0x40));
  device.set_image_file("A.BMP", pattern<28>(0x80));
  device.set_type_file("T1", pattern<32>(0xA0));
  IpdSessionInfo session{};
  TypeTableCapacities capacities{};
  ImageFileStatus image_status{};
  TypeFileStatus type_status{};
  // The file name goes out with its terminating zero, which makes six bytes for A.BMP.
  const std::string a_bmp("A.BMP\0", 6);
  // The one-type refresh sends two messages: first the type-file availability check, then the
  // refresh carrying 7 as four little-endian bytes. The all-types refresh sends one.
  run(device,
      {
          {"open", [&](OpenRecord& o) { return QorIpdOpen(&o, &session); },
           {image_message(1, 0, 0, {})}, 0},
          {"close", [](OpenRecord& o) { return QorIpdClose(&o); }, {image_message(2, 0, 0, {})}, 0},
          {"handshake", [](OpenRecord& o) { return QorIpdCheckHandshaking(&o); },
           {image_message(0, 0, 0, {})}, 0},
          {"max type", [](OpenRecord& o) { return QorGetMaxTypeNumber(&o); },
           {image_message(257, 256, 0, {})}, 12},
          {"capacities", [&](OpenRecord& o) { return QorGetTypeTableCapacities(&o, &capacities); },
           {image_message(258, 256, 0, {})}, 0},
          {"type file", [](OpenRecord& o) { return QorTypeFileAvailability(&o); },
           {image_message(770, 256, 0, {})}, 0},
          {"max image", [](OpenRecord& o) { return QorGetMaxImageNumber(&o); },
           {image_message(257, 480, 0, {})}, 345},
          {"image file", [](OpenRecord& o) { return QorImageFileAvailability(&o, "A.BMP"); },
           {image_message(770, 480, 35, a_bmp)}, 0},
          {"no such image file", [](OpenRecord& o) { return QorImageFileAvailability(&o, "B"); },
           {image_message(770, 480, 35, std::string("B\0", 2))}, -15153},
          {"image status",
           [&](OpenRecord& o) { return QorGetImageFileStatus(&o, "A.BMP", &image_status); },
           {image_message(272, 480, 35, a_bmp)}, 0},
          {"type status",
           [&](OpenRecord& o) { return QorGetTypeFileStatus(&o, "T1", &type_status); },
           {image_message(272, 512, 35, std::string("T1\0", 3))}, 0},
          {"refresh all types", [](OpenRecord& o) { return QorUpdateFTPDriveForTypes(&o, 1, 0); },
           {image_message(256, 512, 0, {})}, 0},
          {"refresh one type", [](OpenRecord& o) { return QorUpdateFTPDriveForTypes(&o, 0, 7); },
           {image_message(770, 256, 0, {}), image_message(512, 512, 2, le32(7))}, 0},
          {"refresh images", [](OpenRecord& o) { return QorUpdateFTPDriveForImages(&o, 0); },
           {image_message(512, 640, 0, {})}, 0},
      });
  // The outputs hold the device's patterns: session bytes run from 1 to 24, and capacity byte 15
  // is 0x40 + 15 = 0x4F.
  EXPECT_EQ(session.bytes[0], 1);
  EXPECT_EQ(session.bytes[23], 24);
  EXPECT_EQ(capacities.bytes[15], 0x4F);
  EXPECT_EQ(image_status.bytes[27], 0x80 + 27);
  EXPECT_EQ(type_status.bytes[31], 0xA0 + 31);
}

TEST_F(ImageCommandTest, FailedAnswersWriteNothing) {
  using plcsim::image_message;
  plcsim::ImageDevice device;
  // The device has no type file and reports an error that makes open fail.
  device.set_type_file_present(false);
  device.set_device_error(1, 0x8002);
  TypeFileStatus type_status{};
  type_status.bytes[0] = 0x55;
  IpdSessionInfo session{};
  session.bytes[0] = 0x55;
  // The outputs start as 0x55 to show that a failed answer copies nothing into them. The one-type
  // refresh stops after its failed check and never sends its second message, and the argument
  // errors send nothing.
  run(device,
      {
          {"open refused", [&](OpenRecord& o) { return QorIpdOpen(&o, &session); },
           {image_message(1, 0, 0, {})}, -15158},
          {"no type file: no refresh",
           [](OpenRecord& o) { return QorUpdateFTPDriveForTypes(&o, 0, 7); },
           {image_message(770, 256, 0, {})}, -15153},
          {"status of a missing type file",
           [&](OpenRecord& o) { return QorGetTypeFileStatus(&o, "NONE", &type_status); },
           {image_message(272, 512, 35, std::string("NONE\0", 5))}, -15153},
          {"no name", [](OpenRecord& o) { return QorImageFileAvailability(&o, nullptr); }, {},
           kErrBadArgument},
          {"name too long for a message",
           [](OpenRecord& o) { return QorImageFileAvailability(&o, std::string(2040, 'N').c_str()); },
           {}, kErrBadArgument},
      });
  EXPECT_EQ(session.bytes[0], 0x55);
  EXPECT_EQ(type_status.bytes[0], 0x55);
}

TEST_F(ImageCommandTest, AnswersThatFailTheirTests) {
  // There are three raw answers. The first has a length of 3, shorter than any reply. The second
  // has a 32-byte length and a sequence of 0009 that is not the request's. The third has 0x7FFF,
  // longer than the reply area.
  start({{"120", "", std::string("\x03\x00" "<FB", 5), 0},
         {"120", "", std::string("\x20\x00" "<FB0009$", 10), 0},
         {"120", "", std::string("\xFF\x7F", 2), 0}});
  // The counter is set to 9999, so the next frame shows how the numbering wraps.
  manager_block(kManager)->frame_sequence = 9999;
  EXPECT_EQ(QorIpdClose(&record_), kErrBadReply) << "a length under 5";
  EXPECT_EQ(frames().back().text.substr(0, 7), "<FB0001") << "9999 is followed by 1";
  EXPECT_EQ(QorIpdClose(&record_), kErrImageSequence);
  EXPECT_EQ(QorIpdClose(&record_), kErrBadReply) << "a length past the reply area";
}

class DirectCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plcsim::SimulatorOptions options;
    // Port 0 lets the system choose a free port, which image_device_port then reports.
    options.image_device = plcsim::TcpAddress{"127.0.0.1", 0};
    sim_ = std::make_unique<plcsim::Simulator>(options);
    ASSERT_TRUE(sim_->start().ok());
  }
  int check(int timeout_ms = 5000) {
    return QorIpdCheckTransmission("127.0.0.1", sim_->image_device_port(), timeout_ms);
  }
  std::unique_ptr<plcsim::Simulator> sim_;
};

// The direct check sends a single request, numbered 0.
TEST_F(DirectCheckTest, AnswersAndFaults) {
  EXPECT_EQ(check(), 0);
  ASSERT_EQ(sim_->image_device().requests().size(), 1u);
  EXPECT_EQ(sim_->image_device().requests()[0].sequence, 0);

  struct Case {
    plcsim::ImageFault fault;
    int result;
  };
  const Case cases[] = {
      {plcsim::ImageFault::wrong_crc, kErrBadReply},
      {plcsim::ImageFault::wrong_sequence, kErrBadReply},
      {plcsim::ImageFault::refuse41, kErrBadReply},
      {plcsim::ImageFault::close, kErrBadReply},
  };
  // wrong_crc, wrong_sequence, refuse41 and close all end as kErrBadReply, so the caller cannot
  // tell them apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    sim_->image_device().set_fault(c.fault);
    EXPECT_EQ(check(), c.result);
  }
  sim_->image_device().set_fault(plcsim::ImageFault::none);
  // With the faults cleared, an error that the device itself reports gives its own code rather
  // than kErrBadReply.
  sim_->image_device().set_device_error(0, 0x0102);
  EXPECT_EQ(check(), -15151) << "the device's own error";
}

TEST_F(DirectCheckTest, SilenceAndNobodyThere) {
  // A device that never answers ends in kErrEtherNoReply once the 200 ms timeout has passed.
  sim_->image_device().set_fault(plcsim::ImageFault::silence);
  EXPECT_EQ(check(200), kErrEtherNoReply);

  // A listener bound to port 0 takes a free port, and closing it leaves nothing listening there,
  // so connecting fails.
  auto listener = platform::TcpListener::listen("127.0.0.1", 0);
  ASSERT_TRUE(listener);
  const std::uint16_t closed_port = listener->port();
  listener->close();
  EXPECT_EQ(QorIpdCheckTransmission("127.0.0.1", closed_port, 2000), kErrEtherConnect);
  // Port 0 cannot be connected to, and a null host is refused as an argument before any connection
  // is tried.
  EXPECT_EQ(QorIpdCheckTransmission("127.0.0.1", 0, 2000), kErrEtherConnect);
  EXPECT_EQ(QorIpdCheckTransmission(nullptr, 1, 2000), kErrBadArgument);
}

}  // namespace
