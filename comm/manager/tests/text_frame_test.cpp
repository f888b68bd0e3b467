// The rules of a text frame on a line (check codes, reply acceptance,
// tries and re-sends, the re-open requests, the modem set-up), in-process
// on a fake line whose time is virtual: time-outs pass without waiting.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "manager_fixture.h"

namespace {

using namespace plclink;
using namespace commmanager_test;
using namespace std::string_literals;

constexpr const char* kRead = "%01#RCSR0000";
const std::string kGood = "%01$RC120\r";  // with its check code

// Answers the n-th frame with answers[n]; the last answer repeats.
void answer_in_turn(FakeLineState& line, std::vector<std::string> answers) {
  line.answer = [answers = std::move(answers), n = std::size_t{0}](const std::string&) mutable {
    return answers[std::min(n++, answers.size() - 1)];
  };
}

TEST_F(PortTest, SpoiltOrStrayRepliesAreTriedAgain) {
  // Port time-out 3 s; 3 re-sends within a read. Each case starts on a
  // quiet line.
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    int expected;
    std::size_t frames;
    std::vector<std::uint32_t> pauses;
    std::string stored;
  };
  const Case cases[] = {
      {"good", {kGood}, 0, 1, {}, "$RC120\r"},
      {"wrong check code once", {"%01$RC121\r", kGood}, 0, 2, {}, "$RC120\r"},
      // Three tries of a frame and three re-sends each, with a pause
      // between the tries.
      {"wrong check code always", {"%01$RC121\r"}, kErrCheckCode, 12, {1000, 1000}, ""},
      {"a NUL in an unchecked reply", {"%01$R\0C1**\r"s}, kErrCheckCode, 12, {1000, 1000}, ""},
      {"the PLC's error 40 always", {"%01!4001\r"}, 0, 3, {}, "!4001\r"},
      {"the PLC's error 40 once", {"%01!4001\r", kGood}, 0, 2, {}, "$RC120\r"},
      {"another PLC error", {"%01!4100\r"}, 0, 1, {}, "!4100\r"},
      {"noise before the reply", {"\xFF~?\r\n" + kGood}, 0, 1, {}, "$RC120\r"},
      {"another station first", {"%02$RC1**\r" + kGood}, 0, 1, {}, "$RC120\r"},
      {"an earlier frame's reply first", {"%01$RD0100**\r" + kGood}, 0, 1, {}, "$RC120\r"},
      {"only another station", {"%02$RC1**\r"}, kErrNoReply, 4, {}, ""},
      {"another station's error", {"%02!40**\r"}, kErrNoReply, 4, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_port();
    ASSERT_EQ(open(1), 0);
    pauses_.clear();
    QorInterSetData(1, 1, "");
    answer_in_turn(*line_, c.answers);
    EXPECT_EQ(text(1, kRead), c.expected);
    EXPECT_EQ(line_->sent.size(), c.frames);
    for (const std::string& frame : line_->sent) EXPECT_EQ(frame, "%01#RCSR000017\r");
    EXPECT_EQ(pauses_, c.pauses);
    EXPECT_EQ(reply_text(1), c.stored);
  }
}

TEST_F(PortTest, ReplyWaitsFollowThePortTimeoutAndTheResendSettings) {
  struct Case {
    int retry;
    int retry_time_s;
    std::vector<std::uint32_t> waits;
  };
  const Case cases[] = {
      {3, 1, {3000, 1000, 1000, 1000}},  // the defaults
      {1, 2, {3000, 2000}},
      {0, 1, {3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retry);
    port_ = std::make_unique<commmanager::CCommPort>(kCom1, timing_, lines_);
    use_virtual_time(*port_);
    commmanager::ManagerSettings settings;
    settings.serial_resend_count = static_cast<std::int16_t>(c.retry);
    settings.serial_resend_timeout_s = c.retry_time_s;
    port_->set_settings(settings);
    line_->receive_timeouts.clear();
    line_->sent.clear();
    ASSERT_EQ(open(1), 0);
    EXPECT_EQ(text(1, kRead), kErrNoReply);
    EXPECT_EQ(line_->receive_timeouts, c.waits);
    EXPECT_EQ(line_->sent.size(), c.waits.size()) << "no further try after no reply";
  }
}

TEST_F(PortTest, ALineThatNeverStopsSendingEndsEachReadAfterItsWholeTime) {
  // Port time-out 3 s, three re-sends waiting 1 s each; each case starts on
  // a quiet line.
  const std::string slow_reply = "%01$RC" + std::string(1990, '1') + "**\r";
  struct Case {
    const char* what;
    std::string drip;
    std::size_t chunk;
    std::uint32_t every_ms;
    bool repeats;
    bool one_try;
    int expected;
    std::size_t frames;
  };
  const Case cases[] = {
      {"noise that never starts a reply", "\xFF", 1, 100, true, false, kErrNoReply, 4},
      {"other stations' replies", "%02$RC1**\r", 10, 100, true, false, kErrNoReply, 4},
      {"a reply that never ends", "%01$RC" + std::string(5000, '1'), 1, 100, false, true,
       kErrReplyCut, 1},
      {"a long reply at the slowest rate", slow_reply, 1, commmanager::kSlowestByteMs, false,
       true, 0, 1},
  };
  const std::uint32_t longest = commmanager::whole_read_ms(3000, commmanager::kReplyLimit) +
                                3 * commmanager::whole_read_ms(1000, commmanager::kReplyLimit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_port();
    ASSERT_EQ(open(1), 0);
    line_->drip = c.drip;
    line_->drip_chunk = c.chunk;
    line_->drip_every_ms = c.every_ms;
    line_->drip_repeats = c.repeats;
    line_->drip_at = 0;
    const std::uint32_t start = now_;
    RequestRecord request = text_request(1, kRead);
    if (c.one_try) request.flags = kRequestOneTry;
    EXPECT_EQ(this->request(REQ_TEXT, request), c.expected);
    EXPECT_EQ(line_->sent.size(), c.frames);
    EXPECT_LE(now_ - start, longest) << "on the line clock";
  }
  line_->drip.clear();
}

// A PLC answers its frames in order, each at most once, but may answer
// long after the manager has stopped waiting. An answer still owed by a
// frame that timed out or was written again must never pass for a later
// frame's: before the next command frame to that station, the manager
// sends a short frame whose answer none of the owed ones can pass for, and
// passes over everything until that answer has come.
TEST_F(PortTest, AnAnswerStillOwedNeverPassesForALaterFrames) {
  const std::string read_a = "%01#RDD0010000101";  // DT100..DT101
  const std::string read_b = "%01#RDD0011000111";  // DT110..DT111, the same length
  const std::string sent_a = read_a + "54\r";
  const std::string sent_b = read_b + "54\r";
  const std::string answer_a = "%01$RD11112222**\r";
  const std::string answer_b = "%01$RD33334444**\r";
  const std::string settle_word = "%01#RDD000000000055\r";
  struct Step {
    std::string frame;
    int expected;
    std::string stored;  // checked when not empty
    int station = 1;
    std::uint16_t flags = 0;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    // What comes back after each frame sent, in turn (nothing beyond).
    std::vector<std::string> replies;
    std::vector<std::string> sent;
  };
  const std::string four_a = answer_a + answer_a + answer_a + answer_a;
  const Case cases[] = {
      {"answered in time: nothing more is sent",
       {{read_a, 0, "$RD11112222**\r"}, {read_b, 0, "$RD33334444**\r"}},
       {answer_a, answer_b},
       {sent_a, sent_b}},
      {"a read that timed out, then one of the same length",
       {{read_a, kErrNoReply, ""}, {read_b, 0, "$RD33334444**\r"}},
       {"", "", "", "", four_a + kSettleAnswer, answer_b},
       {sent_a, sent_a, sent_a, sent_a, kSettleFrame, sent_b}},
      {"the answer to a frame written again",
       {{read_a, 0, "$RD11112222**\r"}, {read_b, 0, "$RD33334444**\r"}},
       {"", answer_a, answer_a + kSettleAnswer, answer_b},
       {sent_a, sent_a, kSettleFrame, sent_b}},
      {"a status read owed: the settle frame reads a word",
       {{"%01#RT", kErrNoReply, ""}, {read_b, 0, "$RD33334444**\r"}},
       {"", "", "", "", "%01$RT**\r%01$RT**\r%01$RT**\r%01$RT**\r%01$RD0000**\r", answer_b},
       {kSettleFrame, kSettleFrame, kSettleFrame, kSettleFrame, settle_word, sent_b}},
      {"the settle frame unanswered: the frame is not sent",
       {{read_a, kErrNoReply, ""}, {read_b, kErrNoReply, ""}},
       {},
       {sent_a, sent_a, sent_a, sent_a, kSettleFrame}},
      {"the next settle frame is one the unanswered one cannot pass for",
       {{read_a, kErrNoReply, ""}, {read_b, kErrNoReply, ""}, {read_b, 0, "$RD33334444**\r"}},
       {"", "", "", "", "", std::string(kSettleAnswer) + four_a + "%01$RD0000**\r", answer_b},
       {sent_a, sent_a, sent_a, sent_a, kSettleFrame, settle_word, sent_b}},
      {"another station's late answers are passed over",
       {{"%02#RDD0010000101", kErrNoReply, "", 2}, {read_b, 0, "$RD33334444**\r"}},
       {"", "", "", "", "%02$RD11112222**\r" + answer_b},
       {"%02#RDD001000010157\r", "%02#RDD001000010157\r", "%02#RDD001000010157\r",
        "%02#RDD001000010157\r", sent_b}},
      // The next part of an answer and the repeated answer belong to the
      // exchange under way at the PLC, which another command would end.
      {"no settle frame before the next part of an answer",
       {{read_a, kErrNoReply, ""}, {"%01&", 0, ""}},
       {"", "", "", "", "%01123**&\r"},
       {sent_a, sent_a, sent_a, sent_a, "%0124&\r"}},
      {"no settle frame before a repeat request",
       {{read_b, 0, "$RD33334444**\r"},
        {read_a, kErrNoReply, "", 1, kRequestOneTry},
        {"%01#RQ", 0, "$RD11112222**\r", 1, kRequestOneTry}},
       {answer_b, "", answer_a},
       {sent_b, sent_a, "%01#RQ04\r"}},
      {"a frame to every station is answered by none",
       {{"%FF#WDD0010000100" + std::string(8, '0'), 0, "", 255}, {read_b, 0, "$RD33334444**\r"}},
       {"", answer_b},
       {"%FF#WDD001000010000000000" "51\r", sent_b}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_port();
    ASSERT_EQ(open(1), 0);
    line_->answer = [&c, n = std::size_t{0}](const std::string&) mutable {
      return n < c.replies.size() ? c.replies[n++] : std::string();
    };
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.frame);
      QorInterSetData(1, 1, "");
      RequestRecord request = text_request(1, step.frame, step.station);
      request.flags = step.flags;
      EXPECT_EQ(this->request(REQ_TEXT, request), step.expected);
      if (!step.stored.empty()) EXPECT_EQ(reply_text(1), step.stored);
    }
    EXPECT_EQ(line_->sent, c.sent);
  }
}

// The settle frame waits for its answer as long as the frame it goes
// before would have waited in all, re-sends included, and no longer: a
// silent station costs no more than it did.
TEST_F(PortTest, AnUnansweredSettleFrameWaitsNoLongerThanTheFrameWould) {
  ASSERT_EQ(open(1), 0);  // port time-out 3 s, three re-sends waiting 1 s each
  line_->answer = [](const std::string&) { return std::string(); };
  std::uint32_t start = now_;
  ASSERT_EQ(text(1, kRead), kErrNoReply);
  const std::uint32_t frame_wait = now_ - start;
  EXPECT_EQ(frame_wait, 6000u);
  start = now_;
  line_->sent.clear();
  EXPECT_EQ(text(1, kRead), kErrNoReply);
  EXPECT_EQ(line_->sent, std::vector<std::string>{kSettleFrame});
  EXPECT_EQ(now_ - start, frame_wait);
}

// A frame sent for one try takes its command's answer from whichever
// station gives it, but never another command's answer, nor an answer
// that another station still owes.
TEST_F(PortTest, OneTryTakesItsCommandsAnswerFromAnyStationButNoOwedOne) {
  struct Case {
    const char* what;
    std::string frame;
    std::string replies;
    int expected;
    std::string stored;
    bool station_02_owes = false;
    // A status read, answered, then a frame of the station's for one try,
    // unanswered, went first.
    bool frame_before = false;
  };
  const Case cases[] = {
      {"its own answer", kRead, "%01$RC1**\r", 0, "$RC1**\r"},
      {"another station's answer to the command", kRead, "%02$RC1**\r", 0, "$RC1**\r"},
      {"another command's answer first", kRead, "%01$RD0100**\r%01$RC1**\r", 0, "$RC1**\r"},
      {"only another command's answer", kRead, "%01$RD0100**\r", kErrNoReply, ""},
      {"the PLC's refusal", kRead, "%01!61**\r", 0, "!61**\r"},
      {"a spoilt answer: no second try", kRead, "%01$RC121\r", kErrCheckCode, ""},
      {"an answer another station owes first", kRead, "%02$RC0**\r%01$RC1**\r", 0, "$RC1**\r",
       true},
      // Another station's answer that nothing owed may have: its command
      // tells it apart.
      {"only another station's answer to another command", kRead, "%02$RD0100**\r", kErrNoReply,
       ""},
      {"another station's answer to another command first", kRead,
       "%02$RD0100**\r%01$RC1**\r", 0, "$RC1**\r"},
      // A part of a long answer and an answer repeated on request echo no
      // command of their own frame.
      {"the next part of an answer", "%01&", "%0112345678**&\r", 0, "12345678**&\r"},
      {"the repeated answer", "%01#RQ", "%01$RC1**\r", 0, "$RC1**\r", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_port();
    ASSERT_EQ(open(1), 0);
    if (c.station_02_owes) {
      line_->answer = [](const std::string&) { return std::string(); };
      ASSERT_EQ(text(1, "%02#RCSR0000", 2), kErrNoReply);
    }
    if (c.frame_before) {
      answer_in_turn(*line_, {"%01$RT**\r", ""});
      ASSERT_EQ(text(1, "%01#RT"), 0);
      RequestRecord before = text_request(1, kRead);
      before.flags = kRequestOneTry;
      ASSERT_EQ(request(REQ_TEXT, before), kErrNoReply);
    }
    line_->sent.clear();
    line_->pending.clear();
    QorInterSetData(1, 1, "");
    answer_in_turn(*line_, {c.replies});
    RequestRecord once = text_request(1, c.frame);
    once.flags = kRequestOneTry;
    EXPECT_EQ(request(REQ_TEXT, once), c.expected);
    EXPECT_EQ(line_->sent.size(), 1u) << "one try, no re-send";
    EXPECT_EQ(reply_text(1), c.stored);
  }
}

TEST_F(PortTest, FrameToEveryStationIsWrittenOnceThenTheStationsGetTheirPause) {
  struct Case {
    int slptime;
    std::vector<std::uint32_t> pauses;
  };
  for (const Case& c : {Case{1000, {1000}}, Case{50, {50}}, Case{0, {}}}) {
    port_ = std::make_unique<commmanager::CCommPort>(kCom1, timing_, lines_);
    use_virtual_time(*port_);
    commmanager::ManagerSettings settings;
    settings.broadcast_pause_ms = c.slptime;
    port_->set_settings(settings);
    line_->sent.clear();
    line_->receive_timeouts.clear();
    pauses_.clear();
    ASSERT_EQ(open(1), 0);
    EXPECT_EQ(text(1, "%FF#WCSR00001", 255), 0);
    EXPECT_EQ(line_->sent, std::vector<std::string>{"%FF#WCSR0000122\r"});
    EXPECT_TRUE(line_->receive_timeouts.empty());
    EXPECT_EQ(pauses_, c.pauses) << "SLPTIME " << c.slptime;
  }
}

// A frame that gets no reply (to every station, or sent with the no-reply
// flag) ends with 0 once written; a caller that reads the reply area after
// it anyway must find it empty, not the answer of the request before.
TEST_F(PortTest, FramesThatGetNoReplyLeaveNoEarlierAnswer) {
  lines_.add(kPortUsb, [state = line_] { return std::make_unique<FakeLine>(state); });
  struct Case {
    const char* what;
    int port_kind;
    const char* frame;
    int station;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {"to every station", kPortSerial, "%FF#WCSR00001", 255, 0},
      {"no reply wanted", kPortSerial, "%01#WCSR00001", 1, kRequestNoReply},
      {"to every station on a port opened again", kPortSerial, "%FF#WCSR00001", 255,
       kRequestNoRouting},
      {"to every station over USB", kPortUsb, "%FF#WCSR00001", 255, 0},
      {"no reply wanted over USB", kPortUsb, "%01#WCSR00001", 1, kRequestNoReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_port();
    ASSERT_EQ(open(1, c.port_kind), 0);
    QorInterSetData(1, 10, "$RD330016");
    RequestRecord r = text_request(1, c.frame, c.station);
    r.flags = c.flags;
    EXPECT_EQ(request(REQ_TEXT, r), 0);
    EXPECT_EQ(line_->sent.size(), 1u);
    EXPECT_EQ(reply_text(1), "");
  }
}

TEST_F(PortTest, ContinuedFramesKeepTheirMarkBehindTheCheckCode) {
  ASSERT_EQ(open(1), 0);
  line_->replies.push_back(
      "%0112345678"
      "2C&\r");
  EXPECT_EQ(text(1, "%01&"), 0);
  EXPECT_EQ(line_->sent, std::vector<std::string>{"%0124&\r"});
  EXPECT_EQ(reply_text(1),
            "12345678"
            "2C&\r")
      << "the part is stored with its \"&\"";
}

TEST_F(PortTest, ReopenRequestsOpenThePortAgainWithTheFirstClientsSettings) {
  OpenRecord record = open_record(1, kPortSerial);
  record.line_word1 = 5;
  ASSERT_EQ(port_->Dispatch(REQ_OPEN, bytes_of(record)), 0);
  ASSERT_EQ(open(2), 0);

  // One try, read to CR for a second, any station.
  RequestRecord reopen = text_request(2, kRead);
  reopen.flags = kRequestNoRouting;
  line_->replies.push_back("%02$RC1**\r");
  EXPECT_EQ(request(REQ_TEXT, reopen), 0);
  EXPECT_EQ(line_->opens, 2);
  EXPECT_EQ(line_->closes, 1);
  EXPECT_EQ(int{line_->opened_with.line_word1}, 5);
  EXPECT_EQ(reply_text(2), "$RC1**\r");
  EXPECT_EQ(line_->receive_timeouts.back(), 1000u);

  // Station 01 never answered that frame (station 02's reply was taken):
  // its line is settled first, on the port opened again too.
  reopen.flags = kRequestNonBlockingRead;
  line_->replies.push_back(kSettleAnswer);
  EXPECT_EQ(request(REQ_TEXT, reopen), kErrNoReply);
  EXPECT_EQ(line_->receive_timeouts.back(), 100u);
  EXPECT_EQ(line_->sent, (std::vector<std::string>{"%01#RCSR000017\r", kSettleFrame,
                                                   "%01#RCSR000017\r"}))
      << "no re-sends";

  reopen.flags = kRequestNoRouting | kRequestFlag4;
  EXPECT_EQ(request(REQ_TEXT, reopen), 0);
  EXPECT_EQ(line_->opens, 4);
  EXPECT_EQ(line_->sent.size(), 3u) << "only the re-open was asked for";

  // A port that does not open again fails its frames until it opens.
  line_->open_result = kErrPortKind;
  EXPECT_EQ(request(REQ_TEXT, reopen), kErrPortKind);
  EXPECT_EQ(text(1, kRead), kErrPortKind);
  line_->open_result = 0;
  // Station 01 left the frame of the non-blocking read unanswered: its
  // next command frame settles its line first.
  line_->sent.clear();
  line_->replies.push_back(kSettleAnswer);
  line_->replies.push_back(kGood);
  EXPECT_EQ(text(1, kRead), 0);
  EXPECT_EQ(line_->sent, (std::vector<std::string>{kSettleFrame, "%01#RCSR000017\r"}));
  EXPECT_EQ(reply_text(1), "$RC120\r");
}

// A modem at its factory setting echoes each command before it answers,
// in digits as in words; its bytes may come in pieces.
TEST_F(PortTest, ModemTakesItsInitialisationAtTheFirstOpen) {
  struct Case {
    const char* init;
    std::function<std::string(const std::string&)> modem;
    int expected;
    std::vector<std::string> sent;
    bool verbal;
    // The modem's bytes in pieces of this size, one every 100 ms, instead.
    std::string in_pieces = {};
    std::size_t piece = 0;
  };
  const auto says = [](std::string answer) {
    return [answer](const std::string&) { return answer; };
  };
  const auto silent = [](const std::string&) { return std::string(); };
  // Answers only once the text has come slowly, one character at a time.
  const auto slow = [](const std::string& sent) { return sent == "\r" ? "OK\r" : ""; };
  // Echoes what comes and never answers.
  const auto echo_only = [](const std::string& sent) { return sent; };
  const Case cases[] = {
      {"", silent, 0, {}, true},
      {"ATZ", says("\r\nOK\r\n"), 0, {"ATZ\r"}, true},
      {"ATZ", says("ATZ\r\r\nOK\r\n"), 0, {"ATZ\r"}, true},
      {"ATZ", says("ATZ\r\r\nERROR\r\n"), kErrModemInit, {"ATZ\r"}, true},
      {"ATE0V0", says("0\r"), 0, {"ATE0V0\r"}, false},
      {"ATE0V0", says("4\r"), kErrModemInit, {"ATE0V0\r"}, false},
      {"ATE0V0S0=0S12=10", says("ATE0V0S0=0S12=10\r0\r"), 0, {"ATE0V0S0=0S12=10\r"}, false},
      {"ATE0V0", says("ATE0V0\r4\r"), kErrModemInit, {"ATE0V0\r"}, false},
      // Not the echo of the text sent: no answer of the modem to it.
      {"ATE0V0", says("ATE0\r0\r"), kErrModemInit, {"ATE0V0\r"}, false},
      {"ATE0V0", echo_only, kErrModemInit, {"ATE0V0\r", "A", "T", "E", "0", "V", "0", "\r"}, false},
      {"ATE0V0", silent, 0, {"ATE0V0\r"}, false, "ATE0V0\r0\r", 1},
      {"ATE0V0", silent, 0, {"ATE0V0\r"}, false, "ATE0V0\r0\r", 7},  // echo, then the answer
      {"ATE0V0", silent, 0, {"ATE0V0\r"}, false, "ATE0V0\r0\r", 3},
      {"ATZ", silent, 0, {"ATZ\r"}, true, "ATZ\r\r\nOK\r\n", 1},
      {"ATZ", slow, 0, {"ATZ\r", "A", "T", "Z", "\r"}, true},
      {"ATZ", silent, kErrModemInit, {"ATZ\r", "A", "T", "Z", "\r"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases << ": " << c.init);
    port_ = std::make_unique<commmanager::CCommPort>(kCom1, timing_, lines_);
    use_virtual_time(*port_);
    *line_ = FakeLineState{};
    line_->virtual_clock = &now_;
    line_->answer = c.modem;
    line_->drip = c.in_pieces;
    line_->drip_chunk = c.piece;
    line_->drip_every_ms = 100;
    pauses_.clear();
    OpenRecord record = open_record(1, kPortModem);
    std::strcpy(record.text1, c.init);
    record.rts_control = 1;
    EXPECT_EQ(port_->Dispatch(REQ_OPEN, bytes_of(record)), c.expected);
    EXPECT_EQ(line_->sent, c.sent);
    EXPECT_EQ(port_->modem_verbal_results(), c.verbal);
    ASSERT_FALSE(pauses_.empty());
    EXPECT_EQ(pauses_.front(), 1000u) << "the modem's moment after DTR";
    EXPECT_EQ(port_->port_open(), c.expected == 0);
    EXPECT_EQ(port_->clients().count(), c.expected == 0 ? 1 : 0);
    EXPECT_EQ(line_->handshakes, c.expected == 0 ? 1 : 0) << "RTS goes to the handshake last";
    EXPECT_EQ(line_->closes, c.expected == 0 ? 0 : 1);
  }
}

TEST_F(PortTest, OnlyModemsKeepTheirRtsControl) {
  OpenRecord record = open_record(1, kPortSerial);
  record.rts_control = 1;
  ASSERT_EQ(port_->Dispatch(REQ_OPEN, bytes_of(record)), 0);
  EXPECT_EQ(line_->handshakes, 0);
  EXPECT_EQ(int{port_->port().rts_control}, 0);
  OpenRecord stored{};
  QorGetOpenData(kCom1, &stored.port_kind);
  EXPECT_EQ(int{stored.rts_control}, 0) << "and a re-open does not bring it back";
}

}  // namespace
