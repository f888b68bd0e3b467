// The network board front end: board requests over its Unix socket, answered
// from the PLC model, with the board faults of the fault script.
#include <gtest/gtest.h>

#include <string>

#include "boarddriver/board_peer.h"
#include "plcsim/simulator.h"
#include "testsupport/environment.h"

namespace plcsim {
namespace {

using boarddriver::BoardAnswer;
using boarddriver::BoardOp;
using boarddriver::BoardRequest;

// Each test starts its own Simulator whose board front end serves a socket at a fresh temporary
// path, then opens a board connection on it; the ASSERT stops the test if the simulator fails to
// start.
class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SimulatorOptions options;
    path_ = testsupport::make_temp_dir("board") / "h0";
    options.board = path_;
    sim_ = std::make_unique<Simulator>(options);
    ASSERT_TRUE(sim_->start().ok());
    connect();
  }
  // A new connection starts with nothing waiting to be read.
  void connect() {
    // The previous peer is replaced, and the open request must answer code 0 before anything else
    // is sent.
    board_ = boarddriver::socket_board(path_, boarddriver::kBoardCallTimeoutMs);
    ASSERT_EQ(call(boarddriver::request_for(BoardOp::open)).code, 0);
  }

  BoardAnswer call(BoardRequest request) { return board_->call(request); }
  // Only sends the frame; its answer is fetched separately by read_answer, which must name the
  // same station.
  BoardAnswer write_text(std::uint16_t station, std::uint16_t sequence, std::string text) {
    BoardRequest request = boarddriver::request_for(BoardOp::comm_write);
    request.station = station;
    request.sequence = sequence;
    request.data = std::move(text);
    return call(request);
  }
  BoardAnswer read_answer(std::uint16_t station) {
    BoardRequest request = boarddriver::request_for(BoardOp::comm_read);
    request.station = station;
    // Read buffer size for the answer text; 2048 bytes is enough for these frames.
    request.read_length = 2048;
    return call(request);
  }

  std::filesystem::path path_;
  std::unique_ptr<Simulator> sim_;
  std::unique_ptr<boarddriver::BoardPeer> board_;
};

TEST_F(BoardTest, AFrameIsRunOnTheModelAndItsAnswerNamesTheWritesSequence) {
  sim_->model().set_word(2, Area::DT, 100, 0x1234);
  // Reads DT100 through DT100 on station 2; the answer carries the word low byte first, so 0x1234
  // shows as "3412".
  ASSERT_EQ(write_text(2, 3, "#RDD0010000100").code, 0);
  const BoardAnswer answer = read_answer(2);
  ASSERT_EQ(answer.code, 0);
  EXPECT_EQ(answer.sequence, 3);
  EXPECT_EQ(answer.data.substr(0, 7), "$RD3412");
  EXPECT_EQ(answer.data.back(), '\r');
  // The PLC saw the station's frame, and the board's read is logged too.
  const auto received = sim_->frame_log().entries(Direction::received);
  // The three entries are the open from SetUp, the frame with the station written as "%02", and
  // the read call.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].text, "board 0 open station=0");
  EXPECT_EQ(received[1].text.substr(0, 17), "%02#RDD0010000100");
  EXPECT_EQ(received[2].text, "board 0 communication read station=2");
}

// Station 255 names every station, as "FF" does on a line: each station
// takes the write and none answers it.
TEST_F(BoardTest, AFrameToStation255ReachesEveryStation) {
  // The data "3412" is low byte first, so each station's DT700 becomes 0x1234.
  ASSERT_EQ(write_text(255, 4, "#WDD0070000700" "3412").code, 0);
  for (const int station : {1, 2, 55, 64}) {
    EXPECT_EQ(sim_->model().word(station, Area::DT, 700), 0x1234) << "station " << station;
  }
  // A write to every station leaves no answer for station 255 to read.
  EXPECT_EQ(read_answer(255).code, boarddriver::kCodeNotAnswered);
  const auto received = sim_->frame_log().entries(Direction::received);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[1].text.substr(0, 21), "%FF#WDD00700007003412");
  EXPECT_EQ(received[1].note, "to every station: not answered");
}

TEST_F(BoardTest, BoardFaultsSpoilTheCalls) {
  struct Case {
    const char* fault;
    int write_code;
    int read_code;
    bool stale;
  };
  const Case cases[] = {
      {"board-code=40 command=RD", 0x40, boarddriver::kCodeNotAnswered, false},
      {"board-code=0x1A3", 0x1A3, boarddriver::kCodeNotAnswered, false},
      {"stale-sequence command=RD", 0, 0, true},
  };
  // The sequence grows with each case so every write has its own number, which the stale case
  // compares against.
  std::uint16_t sequence = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ++sequence;
    // Faults are cleared and the connection renewed so no fault or answer from the previous case
    // carries over.
    sim_->faults().clear();
    ASSERT_TRUE(sim_->faults().add_text(c.fault).ok());
    connect();
    EXPECT_EQ(write_text(1, sequence, "#RDD0010000100").code, c.write_code);
    const BoardAnswer answer = read_answer(1);
    EXPECT_EQ(answer.code, c.read_code);
    // Only a successful read has a sequence to compare; a stale answer names a different one.
    if (c.read_code == 0) {
      EXPECT_EQ(answer.sequence != sequence, c.stale);
    }
  }
}

TEST_F(BoardTest, PcLinkReadsBringTheLinkAreasAndControlWritesAreRecorded) {
  sim_->model().set_word(1, Area::L, 1, 0xA55A);
  sim_->model().set_word(1, Area::LD, 4095, 0x0102);
  BoardRequest pclink = boarddriver::request_for(BoardOp::pclink_read);
  pclink.arg1 = boarddriver::kPcLinkRelayBytes;
  pclink.arg2 = boarddriver::kPcLinkRegisterBytes;
  const BoardAnswer answer = call(pclink);
  ASSERT_EQ(answer.code, 0);
  ASSERT_EQ(answer.data.size(), boarddriver::kPcLinkRelayBytes + boarddriver::kPcLinkRegisterBytes);
  // L word 1 is bytes 2 and 3 of the relay part, low byte first: 0xA55A gives 0x5A then 0xA5.
  EXPECT_EQ(static_cast<unsigned char>(answer.data[2]), 0x5A);
  EXPECT_EQ(static_cast<unsigned char>(answer.data[3]), 0xA5);
  // LD word 4095 is the last word of the register part, so its low byte 0x02 is the next-to-last
  // byte.
  EXPECT_EQ(static_cast<unsigned char>(answer.data[answer.data.size() - 2]), 0x02);

  // With times=2 the fault spoils two PCLINK calls and then is spent, so the third answers 0.
  ASSERT_TRUE(sim_->faults().add_text("board-code=29 command=PCLINK times=2").ok());
  EXPECT_EQ(call(pclink).code, 0x29);
  EXPECT_EQ(call(pclink).code, 0x29);
  EXPECT_EQ(call(pclink).code, 0);

  BoardRequest timer = boarddriver::request_for(BoardOp::control_write);
  timer.arg1 = 132;
  timer.arg2 = 1;
  // Two bytes low first make the value 10 that the log shows.
  timer.data = std::string("\x0A\x00", 2);
  ASSERT_EQ(call(timer).code, 0);
  const auto received = sim_->frame_log().entries(Direction::received);
  ASSERT_FALSE(received.empty());
  EXPECT_NE(received.back().text.find("control write"), std::string::npos);
  EXPECT_NE(received.back().text.find("arguments=132,1 value=10"), std::string::npos);
}

TEST(BoardFaultTest, BoardFaultsParseAndOnlyPickBoardCalls) {
  struct Case {
    const char* text;
    FaultKind kind;
    int code;
  };
  // The board code is read as hexadecimal with or without "0x": "40" gives 0x40.
  const Case good[] = {
      {"board-code=0x1A3", FaultKind::board_code, 0x1A3},
      {"board-code=40 command=RD", FaultKind::board_code, 0x40},
      {"stale-sequence command=PCLINK", FaultKind::stale_sequence, 0},
  };
  for (const Case& c : good) {
    auto faults = FaultScript::parse(c.text);
    ASSERT_TRUE(faults.ok()) << c.text;
    ASSERT_EQ(faults->size(), 1u);
    EXPECT_EQ((*faults)[0].kind, c.kind) << c.text;
    EXPECT_EQ((*faults)[0].board_code, c.code) << c.text;
  }
  // Refused: no value, a zero code, non-hexadecimal digits, a code too large, and stale-sequence
  // given a value.
  for (const char* bad : {"board-code", "board-code=0", "board-code=xyz", "board-code=10000",
                          "stale-sequence=1"}) {
    EXPECT_FALSE(FaultScript::parse(bad).ok()) << bad;
  }
  // A reply's bytes and a board call each see only their own faults.
  FaultScript script;
  // Both faults match RD; take gives only the reply fault and take_board only the board fault,
  // after which none is left.
  ASSERT_TRUE(script.add_text("board-code=40 command=RD; wrong-check command=RD").ok());
  const auto text = script.take(1, "RDD00100");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->kind, FaultKind::wrong_check_code);
  const auto board = script.take_board(1, "RDD00100");
  ASSERT_TRUE(board);
  EXPECT_EQ(board->kind, FaultKind::board_code);
  EXPECT_EQ(script.pending(), 0u);
}

// A path nothing listens on answers kCodeNoBoard, the same code as the board from no_board().
TEST(BoardPeerTest, ABoardNobodyServesIsNotThere) {
  const auto path = testsupport::make_temp_dir("board") / "none";
  auto board = boarddriver::socket_board(path, boarddriver::kBoardCallTimeoutMs);
  EXPECT_EQ(board->call(boarddriver::request_for(BoardOp::open)).code, boarddriver::kCodeNoBoard);
  EXPECT_EQ(boarddriver::no_board()->call(boarddriver::request_for(BoardOp::open)).code, boarddriver::kCodeNoBoard);
}

}  // namespace
}  // namespace plcsim
