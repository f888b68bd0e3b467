// The serial line on a real pseudo-terminal, which the test plays the
// other end of.
#include "serial_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "manager_fixture.h"
#include "platform/serial.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;
using commmanager::serial_settings;
using commmanager::SerialLine;
using platform::Parity;

constexpr int kCom = 3;

OpenRecord line_record(int rate, int data, int parity, int stop) {
  OpenRecord record = commmanager_test::open_record(1, kPortSerial, kManagerComBase + kCom);
  record.line_word1 = static_cast<std::int16_t>(rate);
  record.line_word2 = static_cast<std::uint16_t>(data);
  record.line_word3 = static_cast<std::int16_t>(parity);
  record.line_word4 = static_cast<std::int16_t>(stop);
  return record;
}

std::span<const std::byte> bytes(std::string_view text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

std::string receive_text(SerialLine& line, std::uint32_t timeout_ms = 1000) {
  std::byte buffer[64];
  const int got = line.receive(buffer, timeout_ms);
  return got > 0 ? std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got))
                 : std::string();
}

// What the line brings until `size` bytes have come or it stays quiet.
std::string receive_reply(SerialLine& line, std::size_t size) {
  std::string reply;
  while (reply.size() < size) {
    const std::string got = receive_text(line);
    if (got.empty()) break;
    reply += got;
  }
  return reply;
}

class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pty = platform::PseudoTerminal::open();
    ASSERT_TRUE(pty) << pty.error().message;
    pty_ = std::move(pty.value());
    ::setenv(("PLCSUITE_COM" + std::to_string(kCom)).c_str(), pty_.slave_path().c_str(), 1);
  }

  SerialLine line() {
    return SerialLine([this](std::uint32_t ms) { pauses_.push_back(ms); });
  }

  platform::PseudoTerminal pty_;
  std::vector<std::uint32_t> pauses_;
};

TEST(SerialSettings, FollowTheOpenData) {
  struct Case {
    int rate, data, parity, stop;
    bool valid;
    std::uint32_t baud;
    Parity expected_parity;
    int stop_bits;
  };
  const Case cases[] = {
      {0, 8, 0, 1, true, 1200, Parity::none, 1},
      {3, 7, 1, 1, true, 9600, Parity::odd, 1},
      {8, 8, 2, 2, true, 230400, Parity::even, 2},
      {7, 8, 3, 0, true, 115200, Parity::space, 2},
      {9, 8, 0, 1, true, platform::kKeepBaud, Parity::none, 1},
      {-1, 8, 0, 1, true, platform::kKeepBaud, Parity::none, 1},
      {3, 6, 0, 1, false, 0, Parity::none, 1},
      {3, 8, 5, 1, false, 0, Parity::none, 1},
  };
  for (const Case& c : cases) {
    const auto settings = serial_settings(line_record(c.rate, c.data, c.parity, c.stop));
    ASSERT_EQ(settings.has_value(), c.valid) << c.rate << c.data << c.parity << c.stop;
    if (!settings) continue;
    EXPECT_EQ(settings->baud, c.baud) << "rate " << c.rate;
    EXPECT_EQ(settings->data_bits, c.data);
    EXPECT_EQ(settings->parity, c.expected_parity) << "parity " << c.parity;
    EXPECT_EQ(settings->stop_bits, c.stop_bits) << "stop " << c.stop;
    EXPECT_TRUE(settings->rts);
    EXPECT_TRUE(settings->dtr);
    EXPECT_FALSE(settings->rts_cts);
  }
}

TEST_F(SerialLineTest, OpensItsComPortWithTheLineSettings) {
  SerialLine serial = line();
  ASSERT_EQ(serial.open(line_record(4, 8, 1, 2)), 0);
  auto seen = pty_.slave_settings();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->baud, 19200u);
  EXPECT_EQ(seen->stop_bits, 2);
  EXPECT_FALSE(seen->rts_cts);
  EXPECT_EQ(serial.enable_handshake(), 0);
  EXPECT_TRUE(pty_.slave_settings()->rts_cts);
  EXPECT_EQ(serial.close(), 0);
  EXPECT_EQ(serial.close(), 0) << "a closed line stays closed";

  // A rate index beyond the table keeps the rate the port had.
  ASSERT_EQ(serial.open(line_record(9, 8, 1, 1)), 0);
  seen = pty_.slave_settings();
  EXPECT_EQ(seen->baud, 19200u);
  EXPECT_EQ(seen->stop_bits, 1);
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(SerialLineTest, PortsThatDoNotOpenAreRefused) {
  SerialLine serial = line();
  ASSERT_EQ(serial.open(line_record(3, 8, 1, 1)), 0);
  SerialLine second = line();
  EXPECT_EQ(second.open(line_record(3, 8, 1, 1)), kErrPortKind) << "the port is taken";
  EXPECT_EQ(pauses_, std::vector<std::uint32_t>{500}) << "after a moment it was tried once more";

  ::setenv("PLCSUITE_COM3", (testsupport::test_root() / "no-such-port").c_str(), 1);
  pauses_.clear();
  EXPECT_EQ(second.open(line_record(3, 8, 1, 1)), kErrPortKind);
  EXPECT_EQ(pauses_.size(), 1u);
  EXPECT_EQ(second.open(line_record(3, 6, 1, 1)), kErrPortKind) << "six data bits";
}

TEST_F(SerialLineTest, MovesBytesBothWays) {
  SerialLine serial = line();
  ASSERT_EQ(serial.open(line_record(3, 8, 1, 1)), 0);
  ASSERT_EQ(serial.send(bytes("%01#RCSR000017\r")), 0);
  std::byte buffer[64];
  auto read = pty_.read(buffer, 1000);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), read->bytes), "%01#RCSR000017\r");

  EXPECT_EQ(receive_text(serial, 20), "") << "nothing came in time";
  ASSERT_TRUE(pty_.write("%01$RC120\r"));
  EXPECT_EQ(receive_reply(serial, 10), "%01$RC120\r");

  pty_.close();
  std::byte one[1];
  EXPECT_EQ(serial.receive(one, 1000), kErrReadFailed) << "the other end has gone";
}

// The purge before each frame drops what came in and was not read, never
// what was written: a frame to every station is followed by the next one
// without a reply between them, and the other end of a pseudo-terminal
// takes the bytes whenever it gets to them. Its reader is held back here
// until every frame has been written and purged after.
TEST_F(SerialLineTest, ThePurgeBeforeAFrameDropsStaleInputButNoFrameWritten) {
  SerialLine serial = line();
  ASSERT_EQ(serial.open(line_record(3, 8, 1, 1)), 0);
  const std::string frame = "%FF#WCSR0000122\r";
  constexpr int kFrames = 200;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_EQ(serial.send(bytes(frame)), 0);
    serial.flush();
  }
  std::string arrived;
  std::byte buffer[4096];
  while (arrived.size() < frame.size() * kFrames) {
    auto read = pty_.read(buffer, 5000);
    ASSERT_TRUE(read);
    if (read->bytes == 0) break;
    arrived.append(reinterpret_cast<const char*>(buffer), read->bytes);
  }
  EXPECT_EQ(arrived.size(), frame.size() * kFrames) << "every frame reached the other end";

  // What the other end sent before the purge is gone; what it sends after
  // comes through.
  ASSERT_TRUE(pty_.write("%01$RC0**\r"));
  ASSERT_TRUE(testsupport::eventually([&] { return serial.pending().size() >= 10; }));
  serial.flush();
  EXPECT_EQ(receive_text(serial, 20), "");
  ASSERT_TRUE(pty_.write("%01$RC1**\r"));
  EXPECT_EQ(receive_reply(serial, 10), "%01$RC1**\r");
}

}  // namespace
