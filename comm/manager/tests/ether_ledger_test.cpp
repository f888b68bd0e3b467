// What an Ethernet connection owes, in-process on a fake connection with
// virtual time (fake_ether_line.h), in client and in server mode: a frame
// the unit answers stays owed on its connection until its answer came, so
// that no request takes another frame's answer. Frames sent without a
// reply, late answers, refused writes, raw texts, a second task, the tries
// of server mode on one stream, and a connection made again.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fake_ether_line.h"
#include "frame_check.h"
#include "manager_fixture.h"
#include "plclink/ipunit.h"

namespace {

using namespace plclink;
using namespace commmanager_test;

constexpr int kEtherManager = 5;
constexpr std::uint32_t kTimeoutS = 1;

// A unit with data registers whose values tell every address apart, a
// status, a link unit's address and writes, some refused as the test
// says, and its last answer again on request ("#RQ"). It holds what it
// was written.
class Unit {
 public:
  std::string answer(const std::string& frame) {
    const std::string head = frame.substr(0, 3);
    const std::string command = frame.substr(4, frame.size() - 4 - 3);
    if (command == "RQ") return last_;
    last_ = answer_of(head, command);
    return last_;
  }
  // The next `times` frames whose command begins with `command` (at most
  // 13 characters) are refused with `code`.
  void refuse(const std::string& command, int code, int times = 1) {
    refusals_[command.substr(0, 13)] = {code, times};
  }
  static std::string words(int first, int last) {
    std::string out;
    for (int address = first; address <= last; ++address) out += word(value_at(address));
    return out;
  }
  std::map<int, unsigned> written;

 private:
  std::string answer_of(const std::string& head, const std::string& command) {
    if (const auto refused = refusals_.find(command.substr(0, 13));
        refused != refusals_.end() && refused->second.times > 0) {
      --refused->second.times;
      char code[8];
      std::snprintf(code, sizeof code, "!%02d", refused->second.code);
      return head + code + "**\r";
    }
    return head + content(command) + "**\r";
  }
  static unsigned value_at(int address) { return 0xC000u | (address * 0x3B & 0xFFF); }
  static std::string word(unsigned value) {
    char text[5];
    std::snprintf(text, sizeof text, "%02X%02X", value & 0xFF, value >> 8);
    return text;
  }
  std::string content(const std::string& command) {
    const auto field = [&](std::size_t at) { return std::stoi(command.substr(at, 5)); };
    if (command.rfind("RDD", 0) == 0) return "$RD" + words(field(3), field(8));
    if (command.rfind("WDD", 0) == 0) {
      // Four hexadecimal digits, low byte first.
      const auto byte = [&](std::size_t at) {
        return static_cast<unsigned>(std::stoul(command.substr(at, 2), nullptr, 16));
      };
      written[field(3)] = byte(13) | byte(15) << 8;
      return "$WD";
    }
    if (command == "RT") return "$RT40110100000000000";
    if (command == "LA") return "$LA0001020304050607";
    return "!42";
  }
  struct Refusal {
    int code = 0;
    int times = 0;
  };
  std::map<std::string, Refusal> refusals_;
  std::string last_;
};

std::string read_frame(const char* station, int first, int last) {
  char frame[32];
  std::snprintf(frame, sizeof frame, "%%%s#RDD%05d%05d", station, first, last);
  return frame;
}

std::string write_frame(int address, unsigned value) {
  char frame[32];
  std::snprintf(frame, sizeof frame, "%%01#WDD%05d%05d%02X%02X", address, address, value & 0xFF,
                value >> 8);
  return frame;
}

// What a read's reply area holds once it has its own values.
std::string read_reply(int first, int last) { return "$RD" + Unit::words(first, last) + "**\r"; }

enum class Mode { client, server };

class EtherLedgerTest : public testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    install_dir_ = private_install_dir();
    QorMgrMemoryAllocforAPI(kEtherManager);
    ASSERT_EQ(QorMgrIpunitAreaAlloc(kEtherManager), 1);
    state_->clock = &now_;
    state_->answer = [this](const std::string& frame) {
      if (unheard_ > 0) {
        --unheard_;
        return std::string();
      }
      return unit_.answer(frame);
    };
    for (int kind : {kPortEthernet, kPortEthernetServer}) {
      lines_.add(kind, [state = state_] { return std::make_unique<FakeEtherLine>(state); });
    }
    port_ = std::make_unique<commmanager::CCommPort>(kEtherManager, timing_, lines_);
    port_->set_sleeper([this](std::uint32_t ms) { now_ += ms; });
    port_->set_line_clock([this] { return now_; });
    commmanager::ManagerSettings settings;
    settings.ether_retry = 5;  // three tries
    port_->set_settings(settings);
    // A server-mode task has a unit of its own; client tasks share theirs.
    ASSERT_NO_FATAL_FAILURE(open(1));
    if (!server()) ASSERT_NO_FATAL_FAILURE(open(2));
  }
  void TearDown() override {
    port_.reset();
    QorMgrIpunitAreaFree(kEtherManager);
    QorMgrMemoryFreeforAPI(kEtherManager);
  }

  bool server() const { return GetParam() == Mode::server; }
  void open(int task) {
    OpenRecord record = open_record(task, server() ? kPortEthernetServer : kPortEthernet,
                                    kEtherManager);
    record.port_number = 64;
    record.line_word2 = 0;
    record.unit_word = 9094;
    record.line_word3 = 1;
    record.line_word4 = 1;
    record.timeout = kTimeoutS;
    record.connect_time = 5;
    ASSERT_EQ(port_->Dispatch(REQ_OPEN, bytes_of(record)), 0);
    if (!server()) return;
    const RequestRecord check = text_request(task, "", 1, kEtherManager);
    ASSERT_EQ(port_->Dispatch(REQ_SERVER_CHECK, bytes_of(check)), kMgrServerConnected);
    ASSERT_EQ(port_->Dispatch(REQ_SERVER_CONNECT, bytes_of(record)), 0);
  }
  int request(std::uint32_t kind, const std::string& text, std::uint16_t flags = 0,
              int task = 1) {
    RequestRecord request = text_request(task, text, text.substr(1, 2) == "AA" ? 170 : 1,
                                         kEtherManager);
    request.flags = flags;
    request.data_length = static_cast<std::int16_t>(text.size());
    QorInterSetData(task, 1, "");
    return port_->Dispatch(kind, bytes_of(request));
  }
  int text(const std::string& frame, std::uint16_t flags = 0, int task = 1) {
    return request(REQ_TEXT, frame, flags, task);
  }
  // A read that must get its own values.
  void expect_read(int first, int last, int task = 1) {
    SCOPED_TRACE(read_frame("01", first, last));
    ASSERT_EQ(text(read_frame("01", first, last), 0, task), 0);
    EXPECT_EQ(reply_text(task), read_reply(first, last));
  }
  // The frames sent on the line from `from` on.
  std::vector<std::string> sent_from(std::size_t from) const {
    std::vector<std::string> frames;
    for (std::size_t i = from; i < state_->sent.size(); ++i) frames.push_back(state_->sent[i].frame);
    return frames;
  }
  // The unit's answers to the copies of the read of DT600 come as late as
  // `delays` says, copy by copy (ms); those of later copies at once.
  void copies_late(std::vector<std::uint32_t> delays) {
    state_->delay_ms = [delays = std::move(delays), copies = std::size_t{0}](
                           const std::string& frame) mutable {
      if (frame.find("#RDD00600") == std::string::npos) return 0u;
      return copies < delays.size() ? delays[copies++] : 0u;
    };
  }
  // The unit's answers to the frames whose command begins with `command`
  // come `ms` late.
  void late(const std::string& command, std::uint32_t ms) {
    state_->delay_ms = [command, ms](const std::string& frame) {
      return frame.find("#" + command) != std::string::npos ? ms : 0u;
    };
  }

  std::filesystem::path install_dir_;
  std::shared_ptr<FakeEtherState> state_ = std::make_shared<FakeEtherState>();
  commmanager::LineCatalog lines_;
  commmanager::ManagerTiming timing_{50, 100};
  std::unique_ptr<commmanager::CCommPort> port_;
  std::uint32_t now_ = 0;
  Unit unit_;
  int unheard_ = 0;  // frames the unit is yet to miss
};

// A frame sent without a reply is answered all the same: its answer, however
// late, is never the next request's. The next read of the same shape gets
// its own values, whether the answer comes at once, a little late, after
// the next frame's write, or after the read's whole wait.
TEST_P(EtherLedgerTest, AFrameSentWithoutAReplyIsOwedOnItsConnection) {
  for (const std::uint32_t delay : {0u, 2u, 300u, 1500u}) {
    SCOPED_TRACE(testing::Message() << "answered " << delay << " ms late");
    late("RDD00600", delay);
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(text(read_frame("01", 600, 601), kRequestNoReply), 0);
      expect_read(2100, 2101);
    }
    late("", 0);
    expect_read(600, 601);
  }
  EXPECT_EQ(state_->connects, 1) << "no exchange failed";
}

// The same for the other frames a connection carries: the link unit, a
// station behind the unit, and a second task's frames on the shared
// connection.
TEST_P(EtherLedgerTest, EveryStationAndTaskOfTheConnectionOwesItsFrames) {
  late("RDD00600", 300);
  late("LA", 300);
  struct Case {
    const char* what;
    std::string unanswered;  // sent without a reply
    int unanswered_task;
    std::string then;  // of the same answer shape
    std::string answer;
  };
  const Case cases[] = {
      {"the link unit", "%AA#LA", 1, "%AA#LA", "$LA0001020304050607**\r"},
      {"a station behind the unit", read_frame("05", 600, 601), 1, read_frame("05", 2100, 2101),
       read_reply(2100, 2101)},
      {"a second task", read_frame("01", 600, 601), 2, read_frame("01", 2100, 2101),
       read_reply(2100, 2101)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unanswered_task != 1 && server()) continue;
    late(c.unanswered.substr(4, 8), 300);
    ASSERT_EQ(text(c.unanswered, kRequestNoReply, c.unanswered_task), 0);
    ASSERT_EQ(text(c.then), 0);
    EXPECT_EQ(reply_text(1), c.answer);
  }
}

// A write is never reported done when the unit refused it, nor refused
// when the unit took it, whatever answer of a frame sent before it comes
// late. (The PLC's refusal is stored for the caller, whose library turns
// "!61" into -61.)
TEST_P(EtherLedgerTest, AWriteGetsItsOwnAnswer) {
  late("WDD00010", 300);
  unit_.refuse("WDD0001000010", 60);
  ASSERT_EQ(text(write_frame(10, 1), kRequestNoReply), 0);
  ASSERT_EQ(text(write_frame(20, 0x0506)), 0);
  EXPECT_EQ(reply_text(1), "$WD**\r") << "the unit took it";
  EXPECT_EQ(unit_.written[20], 0x0506u);

  late("WDD00030", 300);
  unit_.refuse("WDD0022000220", 61);
  ASSERT_EQ(text(write_frame(30, 7), kRequestNoReply), 0);
  ASSERT_EQ(text(write_frame(220, 8)), 0);
  EXPECT_EQ(reply_text(1), "!61**\r") << "the unit refused it";
  expect_read(230, 231);
}

// A raw text (the caller's whole message) after a frame whose answer comes
// late gets the answer to its own text: a read's values, not the write's
// "$WD" or another read's.
TEST_P(EtherLedgerTest, ARawTextGetsTheAnswerToItsOwnText) {
  const std::string raw = read_frame("01", 2100, 2101) + "**\r";
  struct Case {
    const char* what;
    std::string before;  // sent without a reply, answered late
  };
  const Case cases[] = {
      {"after a read", read_frame("01", 600, 601)},
      {"after a write", write_frame(40, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    late(c.before.substr(4, 8), 300);
    ASSERT_EQ(text(c.before, kRequestNoReply), 0);
    ASSERT_EQ(request(REQ_RAW, raw), 0);
    EXPECT_EQ(reply_text(1), "%01" + read_reply(2100, 2101));
    ASSERT_EQ(text(c.before, kRequestNoReply), 0);
    ASSERT_EQ(request(REQ_RAW_P3, raw), 0);
    EXPECT_EQ(reply_text(1), read_reply(2100, 2101));
  }
}

// A read answered after its time-out: in client mode the failed try
// closes the connection and the next try, on a new one, gets the answer;
// in server mode the next try goes on the same stream, where the first
// try's answer comes meanwhile. Either way the reads after it get their
// own values, and no answer of the tries is left for them.
TEST_P(EtherLedgerTest, AReadAnsweredAfterItsTimeOutLeavesNothingForTheNext) {
  // The first two copies are answered after the next frame has gone: the
  // first after 1.5 s, the second 2 s after it went, when (in server mode)
  // the request has its answer already and the next read waits for it
  // longer than its own wait: the next read settles again on its next try.
  copies_late({1500, 2000});
  expect_read(600, 601);
  EXPECT_EQ(state_->connects, server() ? 1 : 3);
  for (int i = 0; i < 3; ++i) expect_read(2100 + 10 * i, 2101 + 10 * i);
}

// A read whose first try is answered after the second went: in server
// mode the second try goes on the same stream as a copy of the frame, and
// the first copy's answer is the request's; in client mode the second try
// goes on a new connection. Either way no settle frame goes between them.
TEST_P(EtherLedgerTest, ATryAfterALateAnswerGoesAsACopyOfTheFrame) {
  copies_late({1500});
  const std::size_t from = state_->sent.size();
  expect_read(600, 601);
  const std::string copy =
      commmanager::framed_text(read_frame("01", 600, 601), commmanager::WriteMode::frame);
  EXPECT_EQ(sent_from(from), (std::vector<std::string>{copy, copy}));
}

// A unit that answers every frame at once costs nothing more than the
// frames themselves: no settle frame, no wait.
TEST_P(EtherLedgerTest, AHealthyConnectionPaysNothing) {
  const std::size_t from = state_->sent.size();
  const std::uint32_t start = now_;
  ASSERT_EQ(text(read_frame("01", 600, 601), kRequestNoReply), 0);
  expect_read(2100, 2101);
  ASSERT_EQ(text(write_frame(50, 1), kRequestNoReply), 0);
  expect_read(2110, 2111);
  EXPECT_EQ(sent_from(from),
            (std::vector<std::string>{
                commmanager::framed_text(read_frame("01", 600, 601), commmanager::WriteMode::frame),
                commmanager::framed_text(read_frame("01", 2100, 2101), commmanager::WriteMode::frame),
                commmanager::framed_text(write_frame(50, 1), commmanager::WriteMode::frame),
                commmanager::framed_text(read_frame("01", 2110, 2111), commmanager::WriteMode::frame)}));
  EXPECT_EQ(now_, start);
}

// Answers of another station to commands no frame was sent with (spoilt
// on the line in their command, their check code holding all the same),
// one sharing its first character with the frame's command, one its
// second, one neither.
const char* const kStrayAnswers[] = {"%02$RZ0100**\r", "%02$XD0100**\r", "%02$XQ0100**\r"};

// A frame for one try takes its reply from any station behind the unit,
// but not a success answer to another command that nothing owed may have.
TEST_P(EtherLedgerTest, AFrameForOneTryTakesNoOtherCommandsAnswer) {
  for (const char* stray : kStrayAnswers) {
    SCOPED_TRACE(stray);
    state_->answer = [this, stray](const std::string& frame) {
      return stray + unit_.answer(frame);
    };
    ASSERT_EQ(text(read_frame("01", 600, 601), kRequestOneTry), 0);
    EXPECT_EQ(reply_text(1), read_reply(600, 601));
  }
}

// A raw text (the caller's whole message, taken as it comes) is read by
// the rule of every line: a reply whose check code holds and that answers
// another station's command is passed over, with or without one try.
TEST_P(EtherLedgerTest, ARawTextTakesNoOtherStationsAnswerToAnotherCommand) {
  const std::string raw = commmanager::framed_text(read_frame("01", 2100, 2101),
                                                   commmanager::WriteMode::frame);
  for (const char* stray : kStrayAnswers) {
    state_->answer = [this, stray](const std::string& frame) {
      return stray + unit_.answer(frame);
    };
    for (const std::uint16_t flags : {std::uint16_t{0}, kRequestOneTry}) {
      SCOPED_TRACE(testing::Message() << stray << (flags != 0 ? " for one try" : ""));
      ASSERT_EQ(request(REQ_RAW, raw, flags), 0);
      EXPECT_EQ(reply_text(1), "%01" + read_reply(2100, 2101));
      ASSERT_EQ(request(REQ_RAW_P3, raw, flags), 0);
      EXPECT_EQ(reply_text(1), read_reply(2100, 2101));
    }
  }
  // For one try, another station's answer to its command is taken, as on
  // every line.
  state_->answer = [](const std::string&) { return "%02" + read_reply(2100, 2101); };
  ASSERT_EQ(request(REQ_RAW, raw, kRequestOneTry), 0);
  EXPECT_EQ(reply_text(1), "%02" + read_reply(2100, 2101));
}

// A repeat request asks the unit for its answer to a frame whose reply
// went wrong. One that never heard that frame repeats the answer it gave
// before, another frame's: the request fails with no reply and the
// connection stays. In client mode the failed frame closed its connection,
// whose answers only it could bring: the repeat request on the connection
// made after it has nothing of the caller's to ask for and goes nowhere. A
// repeat request after a frame answered well, re-sent or for one try,
// gets that answer.
TEST_P(EtherLedgerTest, ARepeatRequestHandsOverNoAnswerGivenBefore) {
  for (const std::uint16_t flags : {kRequestOneTry, std::uint16_t{0}}) {
    SCOPED_TRACE(flags != 0 ? "for one try" : "with tries");
    expect_read(600, 601);
    ASSERT_EQ(text("%01#RQ", flags), 0);
    EXPECT_EQ(reply_text(1), read_reply(600, 601));

    unheard_ = 1;
    ASSERT_EQ(text(write_frame(700, 1), kRequestOneTry), kErrEtherNoReply);
    const int connects = state_->connects;
    const std::size_t from = state_->sent.size();
    EXPECT_EQ(text("%01#RQ", flags), kErrEtherNoReply);
    EXPECT_EQ(reply_text(1), "");
    if (server()) {
      EXPECT_EQ(sent_from(from), std::vector<std::string>{commmanager::framed_text(
                                     "%01#RQ", commmanager::WriteMode::frame)});
    } else {
      EXPECT_TRUE(sent_from(from).empty());
    }
    expect_read(2100, 2101);
    if (server()) {
      EXPECT_EQ(state_->connects, connects);
    }
  }
}

// A repeat request asks only about the caller's own frame: when another
// task's frame went to the station on the shared connection after the
// caller's, nothing the unit repeats is the caller's. It is refused before
// it goes, and the connection stays, whichever kind carries it (a text
// frame, a raw text, a raw frame). On the connection made after a failed
// frame of the caller's, it has nothing to ask about either.
TEST_P(EtherLedgerTest, ARepeatRequestTakesNothingAfterAnotherTasksFrame) {
  if (server()) GTEST_SKIP() << "a task in server mode has a connection of its own";
  const std::string repeat = "%01#RQ";
  const std::string raw_repeat = commmanager::framed_text(repeat, commmanager::WriteMode::frame);
  struct Carrier {
    std::uint32_t kind;
    std::string text;
  };
  for (const Carrier& carrier : {Carrier{REQ_TEXT, repeat}, Carrier{REQ_RAW, raw_repeat},
                                 Carrier{REQ_ROUTED_RAW, repeat}}) {
    SCOPED_TRACE(testing::Message() << "kind " << carrier.kind);
    for (const bool failed : {false, true}) {
      SCOPED_TRACE(failed ? "the caller's frame failed" : "the caller's frame sent without a reply");
      unheard_ = 1;
      if (failed) {
        ASSERT_EQ(text(write_frame(700, 1), kRequestOneTry), kErrEtherNoReply);
      } else {
        ASSERT_EQ(text(write_frame(700, 1), kRequestNoReply), 0);
      }
      expect_read(600, 601, 2);
      const int connects = state_->connects;
      const int closes = state_->closes;
      const std::size_t from = state_->sent.size();
      EXPECT_EQ(request(carrier.kind, carrier.text, kRequestOneTry), kErrEtherNoReply);
      EXPECT_EQ(reply_text(1), "");
      EXPECT_TRUE(sent_from(from).empty()) << "nothing goes";
      EXPECT_EQ(state_->closes, closes) << "the connection stays";
      expect_read(2100, 2101);
      EXPECT_EQ(state_->connects, connects);
    }
  }
}

// A read whose first try was answered late, after its second try went:
// the first copy's answer is the request's, and the second copy's, still
// owed, is the same frame's answer. Asked for again, that answer is the
// frame's own, not one given before it.
TEST_P(EtherLedgerTest, ARepeatRequestAfterAnAnswerToAnEarlierCopyGetsIt) {
  copies_late({1500, 800});
  expect_read(600, 601);
  ASSERT_EQ(text("%01#RQ", kRequestOneTry), 0);
  EXPECT_EQ(reply_text(1), read_reply(600, 601));
  expect_read(2100, 2101);
}

// A raw frame to a station (kind 50) is owed on its connection as on every
// line, sent with or without a reply: its answer, however late, is never
// the next request's, and a raw frame after one left unanswered gets its
// own answer.
TEST_P(EtherLedgerTest, ARawFrameIsOwedOnItsConnection) {
  const std::string raw = read_frame("01", 600, 601);
  for (const std::uint32_t delay : {2u, 300u, 1500u}) {
    SCOPED_TRACE(testing::Message() << "answered " << delay << " ms late");
    late("RDD00600", delay);
    ASSERT_EQ(request(REQ_ROUTED_RAW, raw, kRequestNoReply), 0);
    expect_read(2100, 2101);
    ASSERT_EQ(request(REQ_ROUTED_RAW, raw, kRequestNoReply), 0);
    ASSERT_EQ(request(REQ_ROUTED_RAW, read_frame("01", 610, 611)), 0);
    EXPECT_EQ(reply_text(1), "%01" + read_reply(610, 611));
    late("", 0);
    expect_read(2110, 2111);
  }
}

// A try the unit never heard: in client mode the connection made again
// owes nothing, so the next try goes out without a settle frame; in server
// mode the next try goes on the same stream. The reads after it get their
// own values either way.
TEST_P(EtherLedgerTest, ATryTheUnitNeverHeardLeavesTheNextReadsRight) {
  unheard_ = 1;
  const std::size_t from = state_->sent.size();
  expect_read(600, 601);
  if (!server()) {
    ASSERT_EQ(state_->connects, 2);
    std::vector<std::string> on_new;
    for (std::size_t i = from; i < state_->sent.size(); ++i) {
      if (state_->sent[i].connection == 2) on_new.push_back(state_->sent[i].frame);
    }
    EXPECT_EQ(on_new, std::vector<std::string>{commmanager::framed_text(
                          read_frame("01", 600, 601), commmanager::WriteMode::frame)});
  }
  for (int i = 0; i < 3; ++i) expect_read(2100 + 10 * i, 2101 + 10 * i);
}

INSTANTIATE_TEST_SUITE_P(Modes, EtherLedgerTest, testing::Values(Mode::client, Mode::server),
                         [](const testing::TestParamInfo<Mode>& info) {
                           return info.param == Mode::client ? "Client" : "Server";
                         });

}  // namespace
