// The network-board line and the board requests, in-process on the
// scriptable board: both roads to a network-H board and the P board's, the
// sequence rules, board codes, the bounds on answers and repeats, raw
// frames, the timer, PC-link reads, random access, board commands and
// received data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board_codes.h"
#include "board/board_line.h"
#include "boarddriver/fake_board.h"
#include "frame_check.h"
#include "manager_fixture.h"
#include "plclink/transport.h"

namespace {

using namespace plclink;
using namespace commmanager_test;
using namespace std::string_literals;
using boarddriver::BoardOp;
using boarddriver::BoardRequest;
using commmanager::BoardRoad;

constexpr const char* kRead = "%01#RDD0010000101";
constexpr const char* kAnswer = "$RD34120000**\r";

struct Road {
  const char* what;
  int port_kind;
  BoardRoad road;
};
constexpr Road kRoads[] = {
    {"network-H board, library", kPortBoardH, BoardRoad::library},
    {"network-H board, request block", kPortBoardH, BoardRoad::request_block},
    {"P board", kPortBoardP, BoardRoad::library},
};

RequestRecord data_request(std::string_view data, int station = 1) {
  RequestRecord request = text_request(1, "", station);
  std::memcpy(request.data, data.data(), std::min(data.size(), sizeof request.data));
  request.data_length = static_cast<std::int16_t>(data.size());
  return request;
}

std::string stored(std::size_t length) {
  std::string area(length, '\0');
  QorInterGetData(1, static_cast<std::int32_t>(length), area.data());
  return area;
}

class BoardTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    for (const int kind : {kPortBoardH, kPortBoardP}) {
      lines_.add(kind, [this] {
        return std::make_unique<commmanager::BoardLine>(boarddriver::fake_boards(board_),
                                                        installed_, road_);
      });
    }
  }
  int open_board(const Road& road) {
    road_ = road.road;
    return open(1, road.port_kind);
  }
  std::vector<BoardRequest> requests(BoardOp op) const {
    std::vector<BoardRequest> found;
    for (const auto& r : board_->requests) {
      if (r.op == op) found.push_back(r);
    }
    return found;
  }
  // A fresh port and board for the next case of a table.
  void renew() {
    port_ = std::make_unique<commmanager::CCommPort>(kCom1, timing_, lines_);
    use_virtual_time(*port_);
    board_ = std::make_shared<boarddriver::FakeBoardState>();
    installed_ = true;
  }
  // A fresh board on `road`, open for task 1, whose station has answered
  // a read of task 1's.
  void renew_after_a_read(const Road& road) {
    renew();
    ASSERT_EQ(open_board(road), 0);
    board_->replies.push_back(kAnswer);
    ASSERT_EQ(text(1, kRead), 0);
  }
  // `frame` of `task` goes, the station answers `answer`, and the board
  // loses it (code 0x1A3).
  int lost(int task, const char* frame, const std::string& answer) {
    board_->replies.push_back(answer);
    board_->codes[BoardOp::comm_read] = {0x1A3};
    return text(task, frame);
  }
  // Task 1's repeat request as the program upload sends it (one try), the
  // station repeating `repeated`; its reply area is emptied first.
  int repeat_request(const std::string& repeated) {
    board_->replies.push_back(repeated);
    QorInterSetData(1, 1, "");
    RequestRecord repeat = text_request(1, "%01#RQ");
    repeat.flags = kRequestOneTry;
    return request(REQ_TEXT, repeat);
  }

  std::shared_ptr<boarddriver::FakeBoardState> board_ =
      std::make_shared<boarddriver::FakeBoardState>();
  bool installed_ = true;
  BoardRoad road_ = BoardRoad::library;
};

TEST_F(BoardTest, TextFramesGoAsBoardRequestsAndTheAnswerIsStored) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.what);
    renew();
    ASSERT_EQ(open_board(road), 0);
    board_->replies.push_back(kAnswer);
    ASSERT_EQ(text(1, kRead), 0);
    const auto writes = requests(BoardOp::comm_write);
    ASSERT_EQ(writes.size(), 1u);
    // The command goes without start character and station; the station
    // goes into the request.
    EXPECT_EQ(writes[0].data, "#RDD0010000101");
    EXPECT_EQ(writes[0].station, 1);
    EXPECT_EQ(requests(BoardOp::comm_read).size(), 1u);
    EXPECT_EQ(reply_text(1), kAnswer);
    // A frame to every station is only sent, and leaves no earlier answer.
    ASSERT_EQ(text(1, "%FF#WCSR00001"), 0);
    EXPECT_EQ(requests(BoardOp::comm_read).size(), 1u);
    EXPECT_EQ(reply_text(1), "");
  }
}

// A raw frame the board can carry goes as a text frame, and gets its own
// answer, stored whole as on every line: never the answer the task had
// from the request before.
TEST_F(BoardTest, ARawFrameGoesAsATextFrameAndGetsItsOwnAnswer) {
  struct Case {
    const char* what;
    std::string frame;
    std::string command;  // what the board is asked to send
    std::string answer;   // the board's answer
    std::string stored;
  };
  const Case cases[] = {
      {"a read", "%01#RDD0060000600", "#RDD0060000600", "$RD5600**\r", "%01$RD5600**\r"},
      {"a long frame keeps its start character", "<02#RDD0060000600", "#RDD0060000600",
       "$RD5600**\r", "<02$RD5600**\r"},
      {"an \"&\" inside the command", "%01#RC&1", "#RC&1", "$RC1**\r", "%01$RC1**\r"},
  };
  for (const Road& road : kRoads) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(road.what) + ": " + c.what);
      renew();
      ASSERT_EQ(open_board(road), 0);
      board_->replies.push_back(kAnswer);
      ASSERT_EQ(text(1, kRead), 0);
      board_->replies.push_back(c.answer);
      ASSERT_EQ(request(REQ_ROUTED_RAW, data_request(c.frame)), 0);
      const auto writes = requests(BoardOp::comm_write);
      ASSERT_EQ(writes.size(), 2u);
      EXPECT_EQ(writes[1].data, c.command);
      EXPECT_EQ(writes[1].station, c.frame.substr(1, 2) == "02" ? 2 : 1);
      EXPECT_EQ(requests(BoardOp::comm_read).size(), 2u);
      EXPECT_EQ(stored(c.stored.size() + 1), c.stored + '\0');
    }
  }
}

// A raw text is read by the rule of every line: the station passes over
// bytes before its start character and takes the frame to its CR, and a
// text that carries its own check code and CR (written as it stands, or
// framed once more, where a line's station takes the first CR) goes
// without them: the board puts its own on the command.
TEST_F(BoardTest, ARawTextGoesAsItsCommandWhateverCameBeforeItOrAfterIt) {
  const std::string frame = "%01#RDD0060000601";
  const std::string with_code = commmanager::framed_text(frame, commmanager::WriteMode::frame);
  struct Case {
    const char* what;
    std::string text;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {"framed by the line", frame, 0},
      {"as it stands, with its check code", with_code, kRequestRawStationMinus1},
      {"framed by the line, with its own check code", with_code, 0},
      {"as it stands, with no check code", frame + "**\r", kRequestRawStationMinus1},
      {"a line feed before it", "\n" + with_code, kRequestRawStationMinus1},
      {"a space before it, framed by the line", " " + frame, 0},
  };
  for (const Road& road : kRoads) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(road.what) + ": " + c.what);
      renew();
      ASSERT_EQ(open_board(road), 0);
      board_->replies.push_back(kAnswer);
      RequestRecord raw = text_request(1, c.text);
      raw.flags = c.flags;
      ASSERT_EQ(request(REQ_RAW, raw), 0);
      const auto writes = requests(BoardOp::comm_write);
      ASSERT_EQ(writes.size(), 1u);
      EXPECT_EQ(writes[0].data, "#RDD0060000601");
      EXPECT_EQ(writes[0].station, 1);
      EXPECT_EQ(reply_text(1), kAnswer);
    }
  }
}

// What the board's text send cannot carry unchanged (raw bytes, binary
// data, a station it cannot address, a last "&" that it would send as a
// continued frame's mark, more than one send takes) is refused: nothing
// goes to the board, and the task is left no answer, least of all the one
// of the request before.
TEST_F(BoardTest, RawRequestsTheBoardCannotCarryAreRefusedAndLeaveNoAnswer) {
  struct Case {
    const char* what;
    std::uint32_t kind;
    std::string data;
    bool p_board_only = false;
  };
  const std::string routed = "<F208EE800080000001#\033CY\x01\x00\x02"s;
  const Case cases[] = {
      {"110: raw bytes", REQ_RAW_DATA, "\x01\x00\x02"s},
      {"110: even a text", REQ_RAW_DATA, "%01#RDD0060000600"},
      {"a routed frame with binary data", REQ_ROUTED_RAW, routed},
      {"a station the board cannot address", REQ_ROUTED_RAW, "%EE#RDD0060000600"},
      {"an ESC in the command", REQ_ROUTED_RAW, "%01#RD\033CY"},
      {"a NUL in the command", REQ_ROUTED_RAW, "%01#RDD006"s + '\0' + "0000600"},
      {"a CR in the command", REQ_ROUTED_RAW, "%01#RDD0060000600\r"},
      {"a last \"&\"", REQ_ROUTED_RAW, "%01#RC&"},
      {"no command", REQ_ROUTED_RAW, "%01"},
      {"another protocol's text", REQ_ROUTED_RAW, "RDD0060000600"},
      {"more than a send takes", REQ_ROUTED_RAW, "%01#RD" + std::string(2046, 'D')},
      {"more than a P-board send takes", REQ_ROUTED_RAW, "%01#RD" + std::string(253, 'D'), true},
  };
  for (const Road& road : kRoads) {
    for (const Case& c : cases) {
      if (c.p_board_only && road.port_kind != kPortBoardP) continue;
      SCOPED_TRACE(std::string(road.what) + ": " + c.what);
      renew();
      ASSERT_EQ(open_board(road), 0);
      board_->replies.push_back(kAnswer);
      ASSERT_EQ(text(1, kRead), 0);
      board_->replies.push_back("$RD5600**\r");
      EXPECT_EQ(request(c.kind, data_request(c.data)), kErrPortKind);
      EXPECT_EQ(requests(BoardOp::comm_write).size(), 1u) << "nothing more went to the board";
      EXPECT_EQ(stored(16), std::string(16, '\0'));
    }
  }
}

TEST_F(BoardTest, SequenceNumbersRunByRoad) {
  struct Case {
    Road road;
    int sends;
    std::vector<std::uint16_t> last;  // the sequences of the last sends
  };
  const Case cases[] = {
      {kRoads[0], 5, {1, 2, 3, 0, 1}},
      {kRoads[1], 102, {99, 100, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road.what);
    renew();
    ASSERT_EQ(open_board(c.road), 0);
    for (int i = 0; i < c.sends; ++i) {
      board_->replies.push_back(kAnswer);
      ASSERT_EQ(text(1, kRead), 0) << i;
    }
    const auto writes = requests(BoardOp::comm_write);
    ASSERT_EQ(writes.size(), static_cast<std::size_t>(c.sends));
    for (std::size_t i = 0; i < c.last.size(); ++i) {
      EXPECT_EQ(writes[writes.size() - c.last.size() + i].sequence, c.last[i]) << i;
    }
  }
}

TEST_F(BoardTest, BoardCodesAndStaleAnswersEndTheRequest) {
  struct Case {
    const char* what;
    Road road;
    BoardOp op;
    std::vector<int> codes;
    int stale_reads;
    int result;
    std::size_t reads;  // read calls made
  };
  const int not_yet = boarddriver::kCodeNotAnswered;
  const Case cases[] = {
      {"PLC code 0x40 on a P-board send", kRoads[2], BoardOp::comm_write, {0x40}, 0, -40, 0},
      {"board code 0x1A3", kRoads[0], BoardOp::comm_read, {0x1A3}, 0, -419, 1},
      {"PLC code without decimal digits", kRoads[0], BoardOp::comm_write, {0xA5}, 0, -0xA5, 0},
      {"an old answer twice, then the right one", kRoads[0], BoardOp::comm_read, {}, 2, 0, 3},
      {"an old answer for ever (library)", kRoads[0], BoardOp::comm_read, {}, 100, -305, 5},
      {"an old answer for ever (request block)", kRoads[1], BoardOp::comm_read, {}, 100, -305, 5},
      {"not answered yet, then answered", kRoads[1], BoardOp::comm_read, {not_yet, not_yet}, 0, 0, 3},
      {"never answered", kRoads[0], BoardOp::comm_read,
       std::vector<int>(20, not_yet), 0, -305, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renew();
    ASSERT_EQ(open_board(c.road), 0);
    board_->codes[c.op] = {c.codes.begin(), c.codes.end()};
    board_->stale_reads = c.stale_reads;
    board_->replies.push_back(kAnswer);
    EXPECT_EQ(text(1, kRead), c.result);
    EXPECT_EQ(requests(BoardOp::comm_read).size(), c.reads);
  }
}

// A repeat request on a board takes only the answer of its caller's own
// frame, as on every line: whatever the station repeats after another
// task's frame is not the caller's (refused, nothing sent), and the answer
// the station gave before a frame whose answer was lost may be all it
// repeats (every write's "$WD"): no reply, nothing stored. An answer that
// can only be the frame's, or one asked for right after its frame was
// answered, ends it with 0.
TEST_F(BoardTest, ARepeatRequestTakesOnlyTheAnswerOfTheCallersOwnFrame) {
  const char* kWrite600 = "%01#WDD00600006001234";
  const char* kWrite700 = "%01#WDD00700007005678";
  const char* kRead700 = "%01#RDD0070000700";
  const std::string wrote = "$WD13\r";
  const std::string read = "$RD5600**\r";
  struct Case {
    const char* what;
    const char* failing;  // the caller's frame whose answer is lost (none: answered)
    bool other_task_between;
    std::string repeated;  // what the station repeats
    int result;
    std::string stored;
    std::size_t repeats_sent;
  };
  const Case cases[] = {
      {"a write whose answer was lost", kWrite700, false, wrote, kErrNoReply, "", 1},
      {"another task's read between", kWrite700, true, wrote, kErrNoReply, "", 0},
      {"right after the caller's write was answered", nullptr, false, wrote, 0, wrote, 1},
      {"a read whose answer was lost", kRead700, false, read, 0, read, 1},
  };
  for (const Road& road : kRoads) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(road.what) + ": " + c.what);
      renew();
      ASSERT_EQ(open_board(road), 0);
      ASSERT_EQ(open(2, road.port_kind), 0);
      board_->replies.push_back(wrote);
      ASSERT_EQ(text(1, kWrite600), 0);
      if (c.failing != nullptr) ASSERT_EQ(lost(1, c.failing, wrote), -419);
      if (c.other_task_between) {
        board_->replies.push_back(kAnswer);
        ASSERT_EQ(text(2, kRead), 0);
      }
      const std::size_t writes = requests(BoardOp::comm_write).size();
      EXPECT_EQ(repeat_request(c.repeated), c.result);
      EXPECT_EQ(reply_text(1), c.stored);
      EXPECT_EQ(requests(BoardOp::comm_write).size() - writes, c.repeats_sent);
    }
  }
}

// A repeat request's answer is its frame's own only when that frame may
// have it: what the station repeats of an answer the manager never took
// (one the board lost, or one spoilt on the way) or of another kind of
// frame is not the lost frame's, whatever the answer before looked like.
TEST_F(BoardTest, ARepeatRequestTakesNoAnswerItsFrameCannotHave) {
  const char* kRead600 = "%01#RDD0060000600";
  const char* kWrite600 = "%01#WDD00600006001234";
  const char* kWrite700 = "%01#WDD00700007005678";
  const char* kRead700 = "%01#RDD0070000700";
  enum class Before { nothing, lost, spoilt };
  struct Case {
    const char* what;
    Before before;  // what became of the caller's frame before the lost one
    const char* frame_before;
    const char* failing;
    std::string repeated;
  };
  const Case cases[] = {
      {"a lost write, the station repeating a read's answer", Before::nothing, nullptr, kWrite700,
       "$RD5600**\r"},
      {"a lost read after a write the board lost too", Before::lost, kWrite600, kRead700,
       "$WD13\r"},
      {"a lost read after a read the board lost too", Before::lost, kRead600, kRead700,
       "$RD5600**\r"},
      {"a lost read after a write whose answer came spoilt", Before::spoilt, kWrite600, kRead700,
       "$WD13\r"},
  };
  for (const Road& road : kRoads) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(road.what) + ": " + c.what);
      ASSERT_NO_FATAL_FAILURE(renew_after_a_read(road));
      if (c.before == Before::lost) {
        ASSERT_EQ(lost(1, c.frame_before, c.repeated), -419);
      } else if (c.before == Before::spoilt) {
        // The board hands it over as it came, check code and all.
        board_->replies.push_back("$WD00\r");
        text(1, c.frame_before);
      }
      ASSERT_EQ(lost(1, c.failing, "$WD13\r"), -419);
      const std::size_t writes = requests(BoardOp::comm_write).size();
      EXPECT_EQ(repeat_request(c.repeated), kErrNoReply);
      EXPECT_EQ(reply_text(1), "");
      EXPECT_EQ(requests(BoardOp::comm_write).size() - writes, 1u) << "the repeat request went";
    }
  }
}

// What the station repeated for a refused repeat request is its last
// answer all the same: a repeat request after the next lost frame that
// gets it again gets no reply either.
TEST_F(BoardTest, TheAnswerARefusedRepeatRequestGotIsTheOneBeforeTheNextFrame) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.what);
    ASSERT_NO_FATAL_FAILURE(renew_after_a_read(road));
    board_->replies.push_back("$WD00\r");  // spoilt on the way
    text(1, "%01#WDD00600006001234");
    for (const char* frame : {"%01#RDD0070000700", "%01#WDD00700007005678"}) {
      ASSERT_EQ(lost(1, frame, "$WD13\r"), -419);
      EXPECT_EQ(repeat_request("$WD13\r"), kErrNoReply) << frame;
      EXPECT_EQ(reply_text(1), "") << frame;
    }
  }
}

TEST_F(BoardTest, BoardCodesReadAsTheirDigits) {
  struct Case {
    int code;
    int result;
  };
  const Case cases[] = {{0, 0},       {0x40, -40},    {0x29, -29},  {0x09, -9},
                        {0x100, -100}, {0x101, -257}, {0x1A3, -419}, {0x1A, -0x1A}};
  for (const Case& c : cases) {
    EXPECT_EQ(commmanager::board_request_result(c.code), c.result) << c.code;
  }
}

TEST_F(BoardTest, WithoutABoardTheOpenFails) {
  struct Case {
    const char* what;
    Road road;
    bool installed;
    bool present;
    int result;
  };
  const Case cases[] = {
      {"library: no board", kRoads[0], true, false, kErrPortKind},
      {"request block: no board", kRoads[1], true, false, kErrBoardOpen},
      {"request block: no driver", kRoads[1], false, true, kErrBoardAttach},
      // The P board takes the request block on this system too.
      {"P board: no driver", kRoads[2], false, true, kErrBoardAttach},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renew();
    installed_ = c.installed;
    board_->present = c.present;
    EXPECT_EQ(open_board(c.road), c.result);
    EXPECT_TRUE(port_->clients().empty());
  }
}

TEST_F(BoardTest, TheBoardIsClosedWithTheLastClientAndOpenedAgain) {
  ASSERT_EQ(open_board(kRoads[0]), 0);
  EXPECT_EQ(close(1), kMgrLastClientClosed);
  EXPECT_EQ(requests(BoardOp::close).size(), 1u);
  ASSERT_EQ(open_board(kRoads[0]), 0);
  EXPECT_EQ(requests(BoardOp::open).size(), 2u);
}

TEST_F(BoardTest, TheTimerIsTwoControlWrites) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    int result;
    std::vector<std::uint16_t> arguments;
  };
  const Case cases[] = {
      {"both taken", {}, 0, {132, 332}},
      {"the first refused", {0x40}, -40, {132}},
      {"the second refused", {0, 0x1A3}, -419, {132, 332}},
  };
  for (const Road& road : kRoads) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(road.what) + ": " + c.what);
      renew();
      ASSERT_EQ(open_board(road), 0);
      board_->codes[BoardOp::control_write] = {c.codes.begin(), c.codes.end()};
      EXPECT_EQ(request(REQ_BOARD_TIMER, data_request(std::string("\x0A\x00", 2))), c.result);
      const auto writes = requests(BoardOp::control_write);
      ASSERT_EQ(writes.size(), c.arguments.size());
      for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].arg1, c.arguments[i]);
        EXPECT_EQ(writes[i].arg2, 1);
        EXPECT_EQ(writes[i].data.substr(0, 2), std::string("\x0A\x00", 2));
      }
    }
  }
}

TEST_F(BoardTest, PcLinkReadsRetryCode29AndStoreBothAreas) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    int result;
    std::size_t calls;
  };
  const Case cases[] = {
      {"29 every time", {0x29, 0x29, 0x29, 0x29}, -29, 3},
      {"0x1A3 at once", {0x1A3}, -419, 1},
      {"29, then read", {0x29}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renew();
    ASSERT_EQ(open_board(kRoads[0]), 0);
    board_->codes[BoardOp::pclink_read] = {c.codes.begin(), c.codes.end()};
    board_->pclink = std::string(512, 'r') + std::string(8192, 'g');
    EXPECT_EQ(request(REQ_PCLINK, data_request("")), c.result);
    EXPECT_EQ(requests(BoardOp::pclink_read).size(), c.calls);
    if (c.result != 0) continue;
    std::string first(512, '\0');
    std::string second(8192, '\0');
    QorInterGetPcLink(1, 512, first.data(), 8192, second.data());
    EXPECT_EQ(first, std::string(512, 'r'));
    EXPECT_EQ(second, std::string(8192, 'g'));
  }
}

TEST_F(BoardTest, RandomAccessAndBoardCommandsStayInsideTheBuffers) {
  for (const Road& road : {kRoads[0], kRoads[1]}) {
    SCOPED_TRACE(road.what);
    renew();
    ASSERT_EQ(open_board(road), 0);
    // A 'T' read asks for (length - 4) / 3 * 2 + 3 bytes.
    board_->replies.push_back("");
    ASSERT_EQ(request(REQ_RANDOM, data_request("0T00123456")), 0);
    auto writes = requests(BoardOp::memory_write);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].data, "0T00123456");
    EXPECT_EQ(requests(BoardOp::memory_read).back().read_length, 7);

    // 2050 bytes of data: the write buffer holds 2048 of them.
    board_->replies.push_back("");
    ASSERT_EQ(request(REQ_RANDOM, data_request(std::string(2050, 'd'))), 0);
    EXPECT_EQ(requests(BoardOp::memory_write).back().data.size(), 2048u);

    // A board command whose answer would be 2 * 0xFFFF + 3 bytes long: the
    // read is bounded by the data buffer.
    board_->replies.push_back("");
    ASSERT_EQ(request(REQ_BOARD_CMD, data_request(std::string("A12\xFF\xFF", 5))), 0);
    const auto command = requests(BoardOp::data_write).back();
    EXPECT_EQ(command.arg1, 0x51);
    EXPECT_EQ(command.arg2, 'A');
    EXPECT_EQ(command.data, "12");
    EXPECT_EQ(requests(BoardOp::data_read).back().read_length, 2048);
  }
}

TEST_F(BoardTest, ReceivedDataIsReadFromTheBoard) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.what);
    renew();
    ASSERT_EQ(open_board(road), 0);
    board_->pending = "%01$RC1**\r";
    ASSERT_EQ(request(REQ_RECDATA, text_request(1, "%01#RCS")), 0);
    EXPECT_TRUE(requests(BoardOp::comm_write).empty());
    EXPECT_EQ(stored(11), std::string("%01$RC1**\r") + '\0');
    board_->codes[BoardOp::comm_read] = {0x40};
    EXPECT_EQ(request(REQ_RECDATA, text_request(1, "%01#RCS")), -40);
  }
}

}  // namespace
