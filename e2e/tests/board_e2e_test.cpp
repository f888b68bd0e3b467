// A caller's task on a network-H board: the manager program reaches the
// board through the board library, whose board 0 is the simulator's board
// front end on a Unix socket of the test's own.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "platform/endpoint.h"
#include "plccmd/word_commands.h"
#include "plclink/blocks.h"
#include "plclink/codes.h"
#include "plclink/raw.h"
#include "plclink/task_lifecycle.h"
#include "plclink/transport.h"
#include "plcsim/check_code.h"
#include "plcsim/simulator.h"
#include "private_install.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;
using namespace std::string_literals;

constexpr std::int16_t kNoBank = -1;

class BoardEndToEndTest : public ::testing::Test {
 protected:
  // One socket for the process: a manager that has not ended yet since the
  // last test serves the next one with the board it was started with.
  static void SetUpTestSuite() { socket_ = testsupport::make_temp_dir("board") / "h0"; }

  void SetUp() override {
    ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
    ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
    e2e::install_privately(testsupport::make_temp_dir("install"),
                           "[SOFTNAME]\r\nE2EBOARD=11\r\n[H0]\r\nBNO=0\r\nTIMEOUT=1\r\n",
                           e2e_test::kPlcTable);
    plcsim::SimulatorOptions options;
    options.board = socket_;
    sim_ = std::make_unique<plcsim::Simulator>(options);
    ASSERT_TRUE(sim_->start().ok());
    ::setenv("PLCSUITE_BOARD_H0", options.board->c_str(), 1);
    auto token = platform::LivenessToken::create();
    ASSERT_TRUE(token);
    window_ = std::move(token.value());
    ASSERT_EQ(QorFileOpen(&record_, "E2EBOARD"), 0);
    ASSERT_EQ(QorStart(window_->id(), &record_), 0);
    ASSERT_EQ(int{record_.manager_index}, kManagerBoardHFirst);
  }
  void TearDown() override {
    if (record_.task_number != 0) QorClose(&record_);
    ::unsetenv("PLCSUITE_BOARD_H0");
  }

  // What the task's reply area holds, to its first NUL.
  std::string reply() const {
    std::string area(kReplyReadSize, '\0');
    QorInterGetData(record_.task_number, static_cast<std::int32_t>(area.size()), area.data());
    return area.substr(0, area.find('\0'));
  }
  // The frames the PLC got through the board, in order.
  std::vector<std::string> frames() const {
    std::vector<std::string> texts;
    for (const plcsim::LogEntry& entry : sim_->frame_log().entries(plcsim::Direction::received)) {
      if (entry.note != "board") texts.push_back(entry.text);
    }
    return texts;
  }

  static inline std::filesystem::path socket_;
  std::unique_ptr<plcsim::Simulator> sim_;
  std::unique_ptr<platform::LivenessToken> window_;
  OpenRecord record_{};
};

TEST_F(BoardEndToEndTest, RegistersAreReadThroughTheBoard) {
  sim_->model().set_word(1, plcsim::Area::DT, 100, 0x1234);
  sim_->model().set_word(1, plcsim::Area::DT, 101, 0x0042);
  std::array<std::int16_t, 2> words{};
  ASSERT_EQ(QorWrdRead(&record_, 1, kDeviceDT, 100, kNoBank, 2, words.data()), 0);
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(words[1], 0x0042);
}

TEST_F(BoardEndToEndTest, ABoardCodeFailsTheRequest) {
  ASSERT_TRUE(sim_->faults().add_text("board-code=0x1A3 command=RD").ok());
  std::array<std::int16_t, 1> word{};
  EXPECT_EQ(QorWrdRead(&record_, 1, kDeviceDT, 100, kNoBank, 1, word.data()), -419);
}

// A raw frame (50) after a write and a read of DT700: the PLC gets it
// through the board as a text frame, and the caller gets DT600's answer,
// whole, never DT700's. What the board cannot carry (raw bytes, binary
// data) is refused before anything reaches the PLC, and no earlier answer
// is left to be read.
TEST_F(BoardEndToEndTest, ARawFrameGetsItsOwnAnswerOrARefusal) {
  sim_->model().set_word(1, plcsim::Area::DT, 600, 0x0056);
  std::int16_t word = 0x0033;
  ASSERT_EQ(QorWrdWrite(&record_, 1, kDeviceDT, 700, kNoBank, 1, &word), 0);
  word = 0;
  ASSERT_EQ(QorWrdRead(&record_, 1, kDeviceDT, 700, kNoBank, 1, &word), 0);
  ASSERT_EQ(word, 0x0033);

  auto raw_frame = e2e_test::task_request(record_, "%01#RDD0060000600");
  ASSERT_EQ(e2e_test::send_task_request(record_, REQ_ROUTED_RAW, *raw_frame), 0);
  EXPECT_EQ(reply(), plcsim::add_check_code("%01$RD5600"));
  EXPECT_EQ(frames().back(), plcsim::add_check_code("%01#RDD0060000600"));

  word = 0x0033;
  ASSERT_EQ(QorWrdWrite(&record_, 1, kDeviceDT, 700, kNoBank, 1, &word), 0);
  const std::size_t sent = frames().size();
  const unsigned char bytes[] = {0x01, 0x00, 0x02};
  std::array<unsigned char, 2050> out{};
  std::int16_t length = -1;
  EXPECT_EQ(DulmoDevSendData(&record_, bytes, 3, out.data(), &length), kErrPortKind)
      << "raw bytes (110)";
  EXPECT_EQ(length, -1);
  EXPECT_EQ(reply(), "");
  auto binary = e2e_test::task_request(record_, "%01#RD\033CY\x01\x00"s);
  EXPECT_EQ(e2e_test::send_task_request(record_, REQ_ROUTED_RAW, *binary), kErrPortKind);
  EXPECT_EQ(reply(), "");
  EXPECT_EQ(frames().size(), sent) << "nothing reached the PLC";
}

}  // namespace
