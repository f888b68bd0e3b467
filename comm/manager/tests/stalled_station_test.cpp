// A station that stops answering for a while, in-process on the fake line
// with its virtual time: one that stalls keeps every frame and answers all
// of them, in order, once it goes on; one that is switched off never hears
// them. Either way a later request gets its own answer or the line's
// error, never an answer the station owed for an earlier frame.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "manager_fixture.h"

namespace {

using namespace plclink;
using namespace commmanager_test;

constexpr int kRefusedWrite = 310;  // the PLC refuses a write there with its error 61

// The noise of a line that spoils every answer: a station's number, "$RD"
// and a check code that does not hold.
constexpr const char* kNoise = "%01$RDZZ12\r";

// A PLC on the fake line: data registers whose values tell every address
// apart, a status, a link unit's address and network table, writes
// (refused at DT310), each station's last answer again on request ("#RQ").
class LinePlc {
 public:
  // A noisy PLC holds its answers as a stalled one does, and each frame
  // it hears brings noise meanwhile. A resuming one goes on after a stall
  // with pauses of its own (resume()).
  enum class State { answering, stalled, noisy, off, resuming };
  State state = State::answering;
  // The link unit refuses its address reads with its error 61.
  bool refuses_address_reads = false;
  // Frames holding this text are never heard (empty: none).
  std::string deaf_to;
  // Frames holding the first text are not heard as many times as the
  // second says (-1: never).
  std::vector<std::pair<std::string, int>> deaf_times;
  // Frames holding this text are refused with the PLC's error 42.
  std::string refused;
  // The answers to frames holding this text are cut short for good: only
  // their first half comes.
  std::string cut;
  // The answers to frames holding this text are spoilt on the line (their
  // check code does not hold); the PLC's own answer, repeated on request,
  // is whole.
  std::string spoilt;

  std::string answer(const std::string& written) {
    // A PLC passes over what comes before a frame's start character.
    const std::size_t start = written.find_first_of("%<");
    const std::string frame = start == std::string::npos ? written : written.substr(start);
    if (state == State::off) return {};
    if (!deaf_to.empty() && frame.find(deaf_to) != std::string::npos) return {};
    for (auto& [text, times] : deaf_times) {
      if (times != 0 && frame.find(text) != std::string::npos) {
        if (times > 0) --times;
        return {};
      }
    }
    held_.push_back(frame);
    if (state == State::stalled) return {};
    if (state == State::noisy) return kNoise;
    std::string out;
    for (const std::string& held : held_) {
      const std::string one = answer_of(held);
      if (state == State::resuming) {
        // The first answer at once, the next after the pause, the others
        // at the pace, each later frame's in its turn.
        const std::uint32_t at = resumed_ ? std::max(*clock_, next_at_) : *clock_;
        next_at_ = at + (resumed_ ? pace_ms_ : pause_ms_);
        resumed_ = true;
        line_->arrivals.emplace(at, one);
      } else if (!spoilt.empty() && held.find(spoilt) != std::string::npos) {
        out += one.substr(0, one.size() - 3) + "ZZ\r";
      } else if (!cut.empty() && held.find(cut) != std::string::npos) {
        out += one.substr(0, one.size() / 2);
      } else {
        out += one;
      }
    }
    held_.clear();
    return out;
  }

  // A stalled PLC goes on with the next frame it hears: it answers the
  // first frame it held at once, is quiet for `pause_ms`, then answers the
  // rest `pace_ms` apart (0: all at once), and every later frame in its
  // turn, on the fake line's virtual clock.
  void resume(FakeLineState& line, const std::uint32_t& clock, std::uint32_t pause_ms,
              std::uint32_t pace_ms) {
    state = State::resuming;
    line_ = &line;
    clock_ = &clock;
    pause_ms_ = pause_ms;
    pace_ms_ = pace_ms;
    resumed_ = false;
  }

  // The reply to a frame as written (check code and CR included). The
  // request for the next part of an answer gets the last part of one.
  static std::string reply(const std::string& frame) {
    const std::string head = frame.substr(0, 3);
    if (frame[3] != '#') return head + "2A2B2C2D**\r";
    const std::string command = frame.substr(4, frame.size() - 4 - 3);
    return head + content(command) + "**\r";
  }

 private:
  // Each station repeats its own last answer on request.
  std::string answer_of(const std::string& held) {
    std::string& last = last_[held.substr(1, 2)];
    if (held.find("#RQ") != std::string::npos) return last;
    if (held.find("#LA") != std::string::npos && refuses_address_reads) {
      last = held.substr(0, 3) + "!61**\r";
    } else if (!refused.empty() && held.find(refused) != std::string::npos) {
      last = held.substr(0, 3) + "!42**\r";
    } else {
      last = reply(held);
    }
    return last;
  }

  static std::string content(const std::string& command) {
    const auto field = [&](std::size_t at) { return std::stoi(command.substr(at, 5)); };
    if (command.rfind("RDD", 0) == 0) {
      std::string words = "$RD";
      for (int address = field(3); address <= field(8); ++address) {
        const int value = 0xD000 | (address * 0x29 & 0xFFF);
        char pair[5];
        std::snprintf(pair, sizeof pair, "%02X%02X", value & 0xFF, value >> 8);
        words += pair;
      }
      return words;
    }
    if (command == "RT") return "$RT40110100000000000";
    if (command == "LA") return "$LA0001020304050607";
    if (command == "34") return "$3401000201";
    if (command == "EX00RT10") return "$EX00RT100102";
    if (command.rfind("WDD", 0) == 0) return field(3) == kRefusedWrite ? "!61" : "$WD";
    if (command.rfind("LC", 0) == 0) return "$LC";
    return "!42";
  }

  std::vector<std::string> held_;
  std::map<std::string, std::string> last_;
  FakeLineState* line_ = nullptr;
  const std::uint32_t* clock_ = nullptr;
  std::uint32_t pause_ms_ = 0;
  std::uint32_t pace_ms_ = 0;
  std::uint32_t next_at_ = 0;
  bool resumed_ = false;
};

std::string read_frame(const char* station, int first, int words = 2) {
  char frame[32];
  std::snprintf(frame, sizeof frame, "%%%s#RDD%05d%05d", station, first, first + words - 1);
  return frame;
}

std::string write_frame(int first) {
  char frame[32];
  std::snprintf(frame, sizeof frame, "%%01#WDD%05d%05d1234", first, first);
  return frame;
}

// Reads alternating between DT`first`..`first`+1 and the ten words on:
// the same length, other values.
std::vector<std::string> reads(const char* station, int count, int first = 100) {
  std::vector<std::string> frames;
  for (int i = 0; i < count; ++i) frames.push_back(read_frame(station, first + 10 * (i % 2)));
  return frames;
}

std::string framed(const std::string& text) {
  return commmanager::framed_text(text, commmanager::WriteMode::frame);
}

// Answers that come at the times a station sends them on the virtual
// clock, one after the other: each frame's answer `turnaround_ms` after it
// and never before the answer before it has gone.
class TimedAnswers {
 public:
  TimedAnswers(FakeLineState& line, const std::uint32_t& clock) : line_(line), clock_(clock) {}
  // `bytes` as soon as the line is free after `delay_ms`; the time they come.
  std::uint32_t send(const std::string& bytes, std::uint32_t delay_ms = kTurnaroundMs) {
    free_at_ = std::max(clock_ + delay_ms, free_at_ + 1);
    if (!bytes.empty()) line_.arrivals.emplace(free_at_, bytes);
    return free_at_;
  }

 private:
  static constexpr std::uint32_t kTurnaroundMs = 20;
  FakeLineState& line_;
  const std::uint32_t& clock_;
  std::uint32_t free_at_ = 0;
};

class StalledStationTest : public PortTest {
 protected:
  // A fresh port with `resends` re-sends on its line (each waiting a
  // second), with a time-out of `timeout_s`.
  void start(int resends, int timeout_s = 3) {
    new_port();
    commmanager::ManagerSettings settings;
    settings.serial_resend_count = static_cast<std::int16_t>(resends);
    port_->set_settings(settings);
    plc_ = LinePlc{};
    line_->answer = [this](const std::string& frame) { return plc_.answer(frame); };
    OpenRecord record = open_record(1, kPortSerial);
    record.timeout = static_cast<std::int16_t>(timeout_s);
    ASSERT_EQ(port_->Dispatch(REQ_OPEN, bytes_of(record)), 0);
  }
  int send(const std::string& frame) {
    QorInterSetData(1, 1, "");
    const int station = frame.substr(1, 2) == "AA" ? 170 : 1;
    return text(1, frame, station);
  }
  // Reads of `count` two-word pairs of station 01 once the station answers
  // again: each that ends with 0 has its own values, and none fails after
  // the third. `each` sees every read's result and its time on the line
  // clock. How many failed.
  int reads_right_within_three(int count = 40,
                               const std::function<void(int, std::uint32_t)>& each = {}) {
    int failed = 0;
    const std::vector<std::string> then = reads("01", count, 120);
    for (std::size_t i = 0; i < then.size(); ++i) {
      SCOPED_TRACE(then[i]);
      const std::uint32_t start_ms = now_;
      const int result = send(then[i]);
      if (each) each(result, now_ - start_ms);
      if (result != 0) {
        EXPECT_LT(i, 3u) << "a request failed after the station was right again";
        ++failed;
        continue;
      }
      EXPECT_EQ(reply_text(1), LinePlc::reply(framed(then[i])).substr(3));
    }
    return failed;
  }

  LinePlc plc_;
};

TEST_F(StalledStationTest, AfterAStallEveryLaterRequestGetsItsOwnAnswer) {
  struct Case {
    const char* what;
    int resends;
    std::vector<std::string> while_stalled;  // each fails with -10012
    std::vector<std::string> then;           // each gets its own answer
    std::string refused = "";                // frames holding this are refused
  };
  // Reads after the stall are of other addresses than the reads during
  // it: any answer owed for those would be a wrong value.
  const std::vector<std::string> then_reads = reads("01", 6, 120);
  const Case cases[] = {
      // The read, then the status read and 23 word reads as settle frames.
      {"24 reads", 0, reads("01", 24), then_reads},
      // Every settle frame has gone unanswered once.
      {"25 reads", 0, reads("01", 25), then_reads},
      {"26 reads", 0, reads("01", 26), then_reads},
      {"40 reads", 0, reads("01", 40), then_reads},
      {"26 reads with three re-sends each", 3, reads("01", 26), then_reads},
      {"26 writes, then a refused one among others", 0,
       std::vector<std::string>(26, write_frame(300)),
       {write_frame(300), write_frame(kRefusedWrite), write_frame(320), write_frame(300)}},
      // A link unit has three settle frames only.
      {"a link unit, 1 read", 0, reads("AA", 1), reads("AA", 4, 120)},
      {"a link unit, 2 reads", 0, reads("AA", 2), reads("AA", 4, 120)},
      {"a link unit, 3 reads", 0, reads("AA", 3), reads("AA", 4, 120)},
      // Its status read settles it with a refusal: a unit without the
      // extended commands refuses it, which tells nothing of the read.
      {"a link unit that refuses its status read, 3 reads", 0, reads("AA", 3), reads("AA", 4, 120),
       "#EX00RT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.resends);
    plc_.refused = c.refused;
    plc_.state = LinePlc::State::stalled;
    for (const std::string& frame : c.while_stalled) {
      ASSERT_EQ(send(frame), kErrNoReply) << frame;
    }
    plc_.state = LinePlc::State::answering;
    for (const std::string& frame : c.then) {
      SCOPED_TRACE(frame);
      EXPECT_EQ(send(frame), 0);
      EXPECT_EQ(reply_text(1), LinePlc::reply(framed(frame)).substr(3));
    }
  }
}

TEST_F(StalledStationTest, AStationWhoseFramesWereLostAnswersRightAgainWithinThreeRequests) {
  struct Case {
    int resends;
    int requests_while_off;
  };
  for (const Case& c : {Case{0, 1}, Case{0, 25}, Case{0, 40}, Case{3, 26}}) {
    SCOPED_TRACE(testing::Message() << c.requests_while_off << " requests, " << c.resends
                                    << " re-sends");
    start(c.resends);
    plc_.state = LinePlc::State::off;
    for (const std::string& frame : reads("01", c.requests_while_off)) {
      ASSERT_EQ(send(frame), kErrNoReply);
    }
    plc_.state = LinePlc::State::answering;
    const std::vector<std::string> then = reads("01", 6, 120);
    for (std::size_t i = 0; i < then.size(); ++i) {
      SCOPED_TRACE(then[i]);
      const int result = send(then[i]);
      if (i < 2 && result == kErrNoReply) continue;
      EXPECT_EQ(result, 0);
      EXPECT_EQ(reply_text(1), LinePlc::reply(framed(then[i])).substr(3));
    }
  }
}

// A refusal that can only answer the settle frame (everything owed before
// it has been answered) ends the request with the PLC's code at once,
// without the frame; the station then owes nothing. One that may still be
// the owed frame's is passed over: once the line has stayed quiet after
// it, the station has answered all it will, and a settle frame that no
// answer owed can pass for settles its line before the frame goes.
TEST_F(StalledStationTest, ASettleFrameTheStationRefusesEndsTheRequestWithItsCode) {
  const std::string read_a = read_frame("01", 100);
  const std::string read_b = read_frame("01", 110);
  const std::string answer_a = LinePlc::reply(framed(read_a));
  struct Case {
    const char* what;
    std::string replies;  // to the settle frame
    int expected;
    bool waits;
    std::vector<std::string> sent;  // after the frame left unanswered
    std::vector<std::string> next;  // sent by the request after it
  };
  const Case cases[] = {
      {"the owed answer, then the settle frame refused", answer_a + "%01!61**\r", -61, false,
       {kSettleFrame}, {framed(read_b)}},
      {"the owed frame refused, then the settle frame", "%01!41**\r%01!61**\r", -61, false,
       {kSettleFrame}, {framed(read_b)}},
      {"the owed frame refused, the settle frame answered",
       "%01!41**\r" + std::string(kSettleAnswer), 0, false, {kSettleFrame, framed(read_b)},
       {framed(read_b)}},
      // The one refusal may be the owed frame's: the settle frame's answer
      // may still come, and is waited for.
      {"a refusal that may be the owed frame's", "%01!61**\r", 0, true,
       {kSettleFrame, "%01#RDD000000000055\r", framed(read_b)}, {framed(read_b)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(0);
    line_->answer = [](const std::string&) { return std::string(); };
    ASSERT_EQ(send(read_a), kErrNoReply);
    line_->sent.clear();
    line_->replies = {c.replies};
    line_->answer = [](const std::string& frame) { return LinePlc::reply(frame); };
    const std::uint32_t start_ms = now_;
    EXPECT_EQ(send(read_b), c.expected);
    EXPECT_EQ(now_ != start_ms, c.waits) << "a wait on the line clock";
    EXPECT_EQ(line_->sent, c.sent);
    line_->sent.clear();
    EXPECT_EQ(send(read_b), 0);
    EXPECT_EQ(line_->sent, c.next);
  }
}


RequestRecord request_of(const std::string& frame, std::uint16_t flags) {
  RequestRecord request = text_request(1, frame, frame.substr(1, 2) == "AA" ? 170 : 1);
  request.flags = flags;
  return request;
}

// Every path that writes a frame and reads its answer takes only that
// frame's answer after a stall, never one the station still owed for an
// earlier frame: text frames (for one try, on the port opened again),
// raw texts and messages, and the repeat request, which takes the answer
// it repeats or fails when the station's last frame was not the caller's.
TEST_F(StalledStationTest, EveryPathTakesOnlyItsOwnFramesAnswerAfterAStall) {
  const std::string dt200 = read_frame("01", 200);
  const std::string answer = LinePlc::reply(framed(dt200));
  const std::string part = LinePlc::reply(framed("%01&"));
  struct Path {
    const char* what;
    std::uint32_t kind;
    std::uint16_t flags;
    std::string frame;
    int expected;
    std::string stored;  // what the reply area holds
    // Sent while the station is stalled, after the reads (each fails).
    std::string then = {};
  };
  const Path paths[] = {
      {"a text frame", REQ_TEXT, 0, dt200, 0, answer.substr(3)},
      {"a text frame for one try", REQ_TEXT, kRequestOneTry, dt200, 0, answer.substr(3)},
      {"a text frame on the port opened again", REQ_TEXT, kRequestNoRouting, dt200, 0,
       answer.substr(3)},
      {"a raw text", REQ_RAW, 0, dt200, 0, answer},
      {"a raw text for one try", REQ_RAW, kRequestOneTry, dt200, 0, answer},
      {"a raw text on the port opened again", REQ_RAW, kRequestNoRouting, dt200, 0, answer},
      {"a message", REQ_RAW_P3, 0, dt200, 0, answer.substr(3)},
      // The next part of an answer failed, as in a program upload: the
      // repeat asks for that part.
      {"a repeat request", REQ_TEXT, kRequestOneTry, "%01#RQ", 0, part.substr(3), "%01&"},
  };
  for (const int stalled : {1, 25}) {
    for (const Path& p : paths) {
      SCOPED_TRACE(testing::Message() << p.what << " after " << stalled << " stalled reads");
      start(0);
      plc_.state = LinePlc::State::stalled;
      for (const std::string& frame : reads("01", stalled)) {
        ASSERT_EQ(send(frame), kErrNoReply) << frame;
      }
      if (!p.then.empty()) ASSERT_EQ(request(REQ_TEXT, request_of(p.then, p.flags)), kErrNoReply);
      plc_.state = LinePlc::State::answering;
      QorInterSetData(1, 1, "");
      EXPECT_EQ(request(p.kind, request_of(p.frame, p.flags)), p.expected);
      EXPECT_EQ(reply_text(1), p.stored);
    }
  }
}

// A repeat request asks for the answer to the last frame the station
// heard: when that was a settle frame of the manager's (the caller's frame
// never went), there is nothing of the caller's to repeat.
TEST_F(StalledStationTest, ARepeatAfterAFrameThatNeverWentFails) {
  start(0);
  plc_.state = LinePlc::State::stalled;
  for (const std::string& frame : reads("01", 2)) ASSERT_EQ(send(frame), kErrNoReply);
  ASSERT_EQ(line_->sent.back(), kSettleFrame) << "the second read's frame never went";
  plc_.state = LinePlc::State::answering;
  line_->sent.clear();
  QorInterSetData(1, 1, "");
  EXPECT_EQ(request(REQ_TEXT, request_of("%01#RQ", kRequestOneTry)), kErrNoReply);
  EXPECT_EQ(reply_text(1), "");
  EXPECT_TRUE(line_->sent.empty());
}

// A repeat request asks the station for its answer to a frame whose reply
// went wrong. A station that heard that frame repeats its answer; one that
// never heard it repeats the answer it gave before, another frame's, which
// may even look like the one asked for (every write's "$WD"). That one is
// never handed over: the request fails with no reply at once, nothing is
// stored, and no copy goes again. A station that answered the frame well
// repeats that answer to a repeat request, with or without re-sends.
TEST_F(StalledStationTest, ARepeatRequestHandsOverNoAnswerGivenBefore) {
  struct Case {
    const char* what;
    std::vector<std::string> answered;  // sent first, each answered well
    std::string failing;                // then sent: it fails
    std::uint16_t failing_flags;
    int failing_requests;
    int expected;
    std::string stored;  // what the repeat request's caller gets
    // Nothing is owed after the repeat: the next read goes without a
    // settle frame.
    bool owes_nothing;
    bool sent = true;  // the repeat request goes on the line
  };
  const std::string dt600 = read_frame("01", 600);
  const std::string dt700 = read_frame("01", 700);
  const Case cases[] = {
      {"the frame before answered well", {write_frame(600), dt600}, "", 0, 0, 0,
       LinePlc::reply(framed(dt600)).substr(3), true},
      // The repeat is placed on the read as its answer: the repeat request
      // itself stays owed.
      {"a read for one try whose answer came spoilt", {write_frame(600)}, dt700, kRequestOneTry,
       1, 0, LinePlc::reply(framed(dt700)).substr(3), false},
      {"a write never heard, after a read", {write_frame(600), write_frame(2100), dt600},
       write_frame(700), 0, 1, kErrNoReply, "", true},
      // Its "$WD" cannot be told from the write's own.
      {"a write for one try never heard, after a write", {write_frame(600)}, write_frame(700),
       kRequestOneTry, 1, kErrNoReply, "", false},
      {"a write never heard, after the settle frame before its second request",
       {write_frame(600)}, write_frame(700), 0, 2, kErrNoReply, "", true},
      // Nothing of the caller's went to the station on this line.
      {"nothing sent to the station before", {read_frame("02", 600)}, "", 0, 0, kErrNoReply, "",
       true, false},
  };
  for (const std::uint16_t flags : {kRequestOneTry, std::uint16_t{0}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (flags != 0 ? ", for one try" : ", re-sent"));
      start(3);
      for (const std::string& frame : c.answered) ASSERT_EQ(send(frame), 0) << frame;
      if (!c.failing.empty()) {
        (c.failing == dt700 ? plc_.spoilt : plc_.deaf_to) = c.failing.substr(4, 8);
        for (int i = 0; i < c.failing_requests; ++i) {
          ASSERT_NE(request(REQ_TEXT, request_of(c.failing, c.failing_flags)), 0);
        }
      }
      line_->sent.clear();
      QorInterSetData(1, 1, "");
      EXPECT_EQ(request(REQ_TEXT, request_of("%01#RQ", flags)), c.expected);
      EXPECT_EQ(reply_text(1), c.stored);
      EXPECT_EQ(line_->sent, c.sent ? std::vector<std::string>{framed("%01#RQ")}
                                    : std::vector<std::string>{})
          << "one copy at most";
      line_->sent.clear();
      const std::string next = read_frame("01", 120);
      ASSERT_EQ(send(next), 0);
      EXPECT_EQ(reply_text(1), LinePlc::reply(framed(next)).substr(3));
      if (c.owes_nothing) {
        EXPECT_EQ(line_->sent, std::vector<std::string>{framed(next)});
      }
    }
  }
}

// What a task reads for a repeat request carried by `kind`: a text frame's
// reply without its start and station, a raw text's or frame's whole.
std::string repeat_reply(std::uint32_t kind, const std::string& reply) {
  return kind == REQ_TEXT ? reply.substr(3) : reply;
}

// A repeat request asks about the last frame its station got on the line,
// and only the caller's own frame has an answer the caller may take. When
// another task's frame came after the caller's (a read, a write, one sent
// without a reply, a raw text), or a frame to every station, whatever the
// station repeats is not the caller's: the request fails at once with no
// reply, nothing goes, nothing is stored, whichever kind carries it.
// Another task's repeat request, with nothing of its own to ask about, is
// refused itself and never goes. Frames to another station do not count,
// and the caller's own frame is asked about as ever: the station heard the
// caller's write (its answer came spoilt), and repeats its "$WD".
TEST_F(StalledStationTest, ARepeatRequestTakesNothingAfterAnotherTasksFrame) {
  struct Between {
    const char* what;
    int task;
    std::string frame;
    std::uint32_t kind;
    std::uint16_t flags;
    bool refused;
  };
  const Between cases[] = {
      {"another task's read", 2, read_frame("01", 600), REQ_TEXT, 0, true},
      {"another task's write", 2, write_frame(800), REQ_TEXT, 0, true},
      {"another task's frame without a reply", 2, write_frame(800), REQ_TEXT, kRequestNoReply,
       true},
      {"another task's raw text", 2, read_frame("01", 600), REQ_RAW, 0, true},
      // Refused itself, it never goes: the station got the caller's frame
      // last, and repeats its "$WD".
      {"another task's repeat request without a reply", 2, "%01#RQ", REQ_TEXT, kRequestNoReply,
       false},
      {"a frame to every station", 1, "%FF#WDD00800008001234", REQ_TEXT, 0, true},
      {"another task's read of another station", 2, read_frame("02", 600), REQ_TEXT, 0, false},
      {"nothing", 0, "", REQ_TEXT, 0, false},
  };
  const std::string dt700 = write_frame(700);
  for (const Between& c : cases) {
    for (const std::uint32_t kind : {REQ_TEXT, REQ_RAW, REQ_ROUTED_RAW}) {
      for (const std::uint16_t flags : {kRequestOneTry, std::uint16_t{0}}) {
        if (kind != REQ_TEXT && flags == 0) continue;
        SCOPED_TRACE(testing::Message() << c.what << ", the repeat request of kind " << kind
                                        << (flags != 0 ? ", for one try" : ", re-sent"));
        start(3);
        ASSERT_EQ(open(2), 0);
        ASSERT_EQ(send(write_frame(600)), 0);
        plc_.spoilt = dt700.substr(4, 8);
        ASSERT_EQ(send(dt700), kErrCheckCode);
        plc_.spoilt.clear();
        if (c.task != 0) {
          RequestRecord between = text_request(c.task, c.frame,
                                               c.frame.substr(1, 2) == "FF" ? 255 : 1);
          between.flags = c.flags;
          const bool refused_itself = commmanager::asks_answer_again(c.frame);
          const int result = request(c.kind, between);
          if (refused_itself) {
            ASSERT_EQ(result, kErrNoReply) << c.frame;
          } else {
            ASSERT_GE(result, 0) << c.frame;
          }
        }
        line_->sent.clear();
        QorInterSetData(1, 1, "");
        RequestRecord repeat = text_request(1, "%01#RQ");
        repeat.flags = flags;
        repeat.data_length = 6;
        if (c.refused) {
          EXPECT_EQ(request(kind, repeat), kErrNoReply);
          EXPECT_EQ(reply_text(1), "");
          EXPECT_TRUE(line_->sent.empty()) << "nothing goes";
        } else {
          EXPECT_EQ(request(kind, repeat), 0);
          EXPECT_EQ(reply_text(1), repeat_reply(kind, "%01$WD**\r"));
          EXPECT_EQ(line_->sent.size(), 1u);
        }
      }
    }
  }
}

// A frame whose every reply came spoilt on the line (its check code wrong)
// or cut short for good was heard by the station, which owed nothing
// before it: what the station repeats on request is that frame's answer,
// even where it looks just like the answer before it (every write's
// "$WD", the same read twice). The repeat request gets it, with or without
// re-sends, and the next read owes nothing.
TEST_F(StalledStationTest, ARepeatRequestGetsTheAnswerOfAFrameWhoseRepliesCameSpoiltOrCut) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // each answered well
    std::string failing;
  };
  const Case cases[] = {
      {"a write after writes", {write_frame(600), write_frame(2100)}, write_frame(700)},
      {"the same read twice", {read_frame("01", 600)}, read_frame("01", 600)},
  };
  for (const Case& c : cases) {
    for (const bool cut : {false, true}) {
      for (const int resends : {0, 3}) {
        for (const std::uint16_t flags : {kRequestOneTry, std::uint16_t{0}}) {
          SCOPED_TRACE(testing::Message() << c.what << (cut ? ", cut" : ", spoilt") << ", "
                                          << resends << " re-sends"
                                          << (flags != 0 ? ", for one try" : ""));
          start(resends, 1);
          for (const std::string& frame : c.before) ASSERT_EQ(send(frame), 0) << frame;
          (cut ? plc_.cut : plc_.spoilt) = c.failing.substr(4, 8);
          ASSERT_EQ(request(REQ_TEXT, request_of(c.failing, flags)),
                    cut ? kErrReplyCut : kErrCheckCode);
          plc_.cut.clear();
          plc_.spoilt.clear();
          line_->sent.clear();
          QorInterSetData(1, 1, "");
          EXPECT_EQ(request(REQ_TEXT, request_of("%01#RQ", flags)), 0);
          EXPECT_EQ(reply_text(1), LinePlc::reply(framed(c.failing)).substr(3));
          EXPECT_EQ(line_->sent, std::vector<std::string>{framed("%01#RQ")});
          const std::string next = read_frame("01", 120);
          ASSERT_EQ(send(next), 0);
          EXPECT_EQ(reply_text(1), LinePlc::reply(framed(next)).substr(3));
        }
      }
    }
  }
}

// An answer to a frame before the one a repeat request asks about, which
// came only after that frame went (a frame sent without a reply, which
// the station never heard), is the answer the station gave before it: it
// is what the station repeats, and it is never handed over for the frame
// asked about, however alike the two look (reads of two words each).
TEST_F(StalledStationTest, ARepeatRequestRefusesALateAnswerToAFrameBeforeTheOneItAsksAbout) {
  start(0);
  TimedAnswers station(*line_, now_);
  const std::string dt100 = read_frame("01", 100);
  const std::string dt200 = read_frame("01", 200);
  const std::string dt300 = read_frame("01", 300);
  std::string last;
  line_->answer = [&](const std::string& frame) {
    if (frame == framed(dt300)) return std::string();  // never heard
    if (frame.find("#RQ") == std::string::npos) {
      last = LinePlc::reply(frame);
      station.send(last, frame == framed(dt200) ? 5000 : 20);
    } else {
      station.send(last);
    }
    return std::string();
  };
  ASSERT_EQ(send(dt100), 0);
  ASSERT_EQ(send(dt200), kErrNoReply);
  RequestRecord unanswered = request_of(dt300, kRequestNoReply);
  ASSERT_EQ(request(REQ_TEXT, unanswered), 0);
  now_ += 3000;  // DT200's answer has come meanwhile
  QorInterSetData(1, 1, "");
  EXPECT_EQ(request(REQ_TEXT, request_of("%01#RQ", kRequestOneTry)), kErrNoReply);
  EXPECT_EQ(reply_text(1), "") << "DT200's values are not DT300's";
}

// A link unit that missed an address read owes it for ever as far as the
// manager can tell: every address read's answer looks alike. But they all
// carry the unit's addresses, the same while no command that may change
// them goes to the unit, so an address read needs no settling while the
// unit owes only its reads, and may take an owed address read's answer.
// A unit that answers nothing but its address read is right at once;
// only the request whose every copy the unit lost fails. Nothing but its
// own reads goes to the unit.
TEST_F(StalledStationTest, ALinkUnitThatLeavesASettleFrameUnansweredIsRightAgainWithinThree) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> deaf;
    std::string refused;
    int failed;  // requests that fail: the one whose every copy the unit lost
  };
  const Case cases[] = {
      // A unit need not answer a command it is never sent: the information
      // read of its first link is sent to numbered stations only.
      {"the first copy of an address read lost, its link information never answered",
       {{"#LA", 1}, {"#39", -1}}, "", 0},
      {"an address read lost, its link information never answered", {{"#LA", 4}, {"#39", -1}},
       "", 1},
      {"the first copy of an address read lost, its network table read never answered",
       {{"#LA", 1}, {"#34", -1}},
       "",
       0},
      {"an address read lost, its network table read never answered",
       {{"#LA", 4}, {"#34", -1}},
       "",
       1},
      {"an address read lost, its network table read refused", {{"#LA", 4}}, "#34", 1},
      {"an address read lost, its network table read never answered, its status read refused",
       {{"#LA", 4}, {"#34", -1}},
       "#EX00RT10",
       1},
      {"an address read lost, its status read never answered",
       {{"#LA", 4}, {"#EX00RT", -1}},
       "",
       1},
      // Only its address read answered.
      {"the first copy of an address read lost, its network table and status reads never "
       "answered",
       {{"#LA", 1}, {"#34", -1}, {"#EX00RT", -1}},
       "",
       0},
      {"an address read lost, its network table and status reads never answered",
       {{"#LA", 4}, {"#34", -1}, {"#EX00RT", -1}},
       "",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(3);
    plc_.deaf_times = c.deaf;
    plc_.refused = c.refused;
    int failed = 0;
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      QorInterSetData(1, 1, "");
      const int result = send("%AA#LA");
      if (result != 0) {
        EXPECT_EQ(result, kErrNoReply);
        EXPECT_LT(i, 3) << "a request failed after the unit was right again";
        ++failed;
        continue;
      }
      EXPECT_EQ(reply_text(1), "$LA0001020304050607**\r");
    }
    EXPECT_EQ(failed, c.failed);
    for (const std::string& frame : line_->sent) {
      EXPECT_TRUE(frame.rfind("%AA#LA", 0) == 0 || frame.rfind("%AA#34", 0) == 0 ||
                  frame.rfind("%AA#EX00RT10", 0) == 0)
          << frame << ": a read the unit is not sent otherwise";
    }
  }
}

// A station that never answers its status read (the first settle frame)
// costs the request that first settles it with one, at most: from then on
// another settle frame goes first, whenever the station owes answers
// again.
TEST_F(StalledStationTest, ASettleFrameTheStationNeverAnswersGoesLast) {
  start(0);
  plc_.deaf_to = "#RT";
  int failed = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    plc_.state = LinePlc::State::off;
    ASSERT_EQ(send(read_frame("01", 100)), kErrNoReply);
    plc_.state = LinePlc::State::answering;
    for (const std::string& frame : reads("01", 3, 120)) {
      const int result = send(frame);
      if (result != 0) {
        ++failed;
        continue;
      }
      EXPECT_EQ(reply_text(1), LinePlc::reply(framed(frame)).substr(3));
    }
  }
  EXPECT_EQ(failed, 1);
}

// A frame of a settle frame's very text (a status read) that goes right
// after the settle frame is the caller's own: the repeat request after it
// asks about it and gets its answer.
TEST_F(StalledStationTest, ARequestOfASettleFramesTextIsTheCallersOwn) {
  start(0);
  plc_.state = LinePlc::State::off;
  ASSERT_EQ(send(read_frame("01", 100)), kErrNoReply);
  plc_.state = LinePlc::State::answering;
  line_->sent.clear();
  ASSERT_EQ(send("%01#RT"), 0);
  ASSERT_EQ(line_->sent, (std::vector<std::string>{kSettleFrame, kSettleFrame}));
  QorInterSetData(1, 1, "");
  EXPECT_EQ(request(REQ_TEXT, request_of("%01#RQ", kRequestOneTry)), 0);
  EXPECT_EQ(reply_text(1), LinePlc::reply(kSettleFrame).substr(3));
}

// A reply cut short for good, followed by noise that begins another reply
// (which cuts it), was the station's answer to the frame all the same.
TEST_F(StalledStationTest, AReplyCutByNoiseStillTellsThatTheStationHeardTheFrame) {
  start(0, 1);
  TimedAnswers station(*line_, now_);
  const std::string dt700 = write_frame(700);
  line_->answer = [&](const std::string& frame) {
    if (frame == framed(dt700)) {
      station.send("%01$W");
      station.send("%0", 300);
    } else {
      station.send(LinePlc::reply(frame.find("#RQ") != std::string::npos ? framed(dt700) : frame));
    }
    return std::string();
  };
  ASSERT_EQ(send(write_frame(600)), 0);
  EXPECT_EQ(request(REQ_TEXT, request_of(dt700, kRequestOneTry)), kErrReplyCut);
  QorInterSetData(1, 1, "");
  EXPECT_EQ(request(REQ_TEXT, request_of("%01#RQ", kRequestOneTry)), 0);
  EXPECT_EQ(reply_text(1), "$WD**\r");
}

// A repeat request whose answer its caller did not read, then one it
// reads, both after a read answered well: the second asks what the first
// asked, and whatever the station said to the first, late, repeated answer
// or refusal, is its answer, even should the station never hear the
// second. A station that heard neither leaves no answer.
TEST_F(StalledStationTest, ARepeatRequestTakesWhatTheStationSaidToTheUnreadOneBeforeIt) {
  const std::string dt600 = read_frame("01", 600);
  const std::string refusal = framed("%01!41");
  const std::string repeated = LinePlc::reply(framed(dt600));
  struct Row {
    const char* what;
    std::string first;  // the station's answer to the first ("": never heard)
    bool second_heard;  // the station refuses the second
    int result;
    std::string stored;
  };
  const Row rows[] = {
      {"the first repeated", repeated, false, 0, repeated.substr(3)},
      {"the first refused", refusal, false, 0, refusal.substr(3)},
      {"the first refused, the second too", refusal, true, 0, refusal.substr(3)},
      {"neither heard", "", false, kErrNoReply, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start(0, 1);
    TimedAnswers station(*line_, now_);
    int repeats = 0;
    line_->answer = [&](const std::string& frame) {
      if (frame.find("#RQ") == std::string::npos) {
        station.send(LinePlc::reply(frame));
      } else if (++repeats == 1) {
        station.send(row.first, 300);
      } else if (row.second_heard) {
        station.send(refusal);
      }
      return std::string();
    };
    ASSERT_EQ(send(dt600), 0);
    ASSERT_EQ(request(REQ_TEXT, request_of("%01#RQ", kRequestNoReply)), 0);
    QorInterSetData(1, 1, "");
    EXPECT_EQ(request(REQ_TEXT, request_of("%01#RQ", kRequestOneTry)), row.result);
    EXPECT_EQ(reply_text(1), row.stored);
    EXPECT_EQ(repeats, 2);
  }
}

// Frames sent without a reply are answered all the same: their answers,
// heard whenever the line brings them (dropped before a write included),
// are owed no more, and a healthy line sends no settle frame.
TEST_F(StalledStationTest, FramesSentWithoutAReplyOweNothingOnceAnswered) {
  start(0);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(request(REQ_TEXT, request_of(read_frame("01", 100 + 10 * (round % 2)),
                                           kRequestNoReply)),
              0);
    const std::string read = read_frame("01", 120);
    EXPECT_EQ(send(read), 0);
    EXPECT_EQ(reply_text(1), LinePlc::reply(framed(read)).substr(3));
  }
  EXPECT_EQ(line_->sent.size(), 20u);
  for (const std::string& frame : line_->sent) EXPECT_NE(frame, kSettleFrame);
}

// A station that owes a frame of every settle frame's shape gets an owed
// one again; once it goes on it answers everything at once. The first
// answer frees a settle frame, but the answers that came with it end all
// that was owed: no second settle frame goes before the request's frame.
TEST_F(StalledStationTest, AnswersThatCameWithASettleFramesAnswerAreHeardBeforeAnotherGoes) {
  start(0);
  plc_.state = LinePlc::State::stalled;
  for (const commmanager::SettleFrame& settle : commmanager::settle_frames("01")) {
    ASSERT_EQ(request(REQ_TEXT, request_of(settle.text, kRequestNoReply)), 0);
  }
  plc_.state = LinePlc::State::answering;
  line_->sent.clear();
  const std::string dt120 = read_frame("01", 120);
  ASSERT_EQ(send(dt120), 0);
  EXPECT_EQ(reply_text(1), LinePlc::reply(framed(dt120)).substr(3));
  ASSERT_EQ(line_->sent.size(), 2u) << "one settle frame, then the read";
  EXPECT_EQ(line_->sent.back(), framed(dt120));
}

// However many frames went out without a reply, to a station that answers
// them or to one that hears nothing, the station is right again within
// three requests once it answers: what is owed never turns into refusals
// of a live station.
TEST_F(StalledStationTest, ManyFramesWithoutAReplyNeverMakeALiveStationFail) {
  struct Case {
    int frames;
    LinePlc::State state;
  };
  for (const Case& c : {Case{1100, LinePlc::State::answering}, Case{4000, LinePlc::State::answering},
                        Case{1100, LinePlc::State::off}, Case{4000, LinePlc::State::off}}) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, station "
                                    << (c.state == LinePlc::State::off ? "off" : "answering"));
    start(0);
    plc_.state = c.state;
    for (int i = 0; i < c.frames; ++i) {
      // Two reads of other lengths, in turn.
      const std::string frame = i % 2 == 0 ? "%01#RDD0010000101" : "%01#RDD0010000100";
      ASSERT_EQ(request(REQ_TEXT, request_of(frame, kRequestNoReply)), 0);
    }
    plc_.state = LinePlc::State::answering;
    EXPECT_LE(reads_right_within_three(), 3);
  }
}

// A link unit whose address reads were held takes its next command's own
// answer: a refusal it owed one of them is passed over, and a write that
// landed is not reported refused.
TEST_F(StalledStationTest, ALinkUnitsOwedRefusalIsNotTakenForItsNextCommand) {
  start(0);
  plc_.refuses_address_reads = true;
  plc_.state = LinePlc::State::stalled;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(send("%AA#LA"), kErrNoReply);
  plc_.state = LinePlc::State::answering;
  for (const int at : {300, 320, 330}) {
    SCOPED_TRACE(at);
    char frame[32];
    std::snprintf(frame, sizeof frame, "%%AA#WDD%05d%05d1234", at, at);
    EXPECT_EQ(send(frame), 0);
    EXPECT_EQ(reply_text(1), "$WD**\r");
  }
}

// Noise with the station's number, or an answer spoilt on the line, ends
// no frame: the answers of the frames it stood for come late, and a read
// of another address still gets its own values.
TEST_F(StalledStationTest, NoiseEndsNoFrameWhoseAnswerMayStillCome) {
  start(0);
  plc_.state = LinePlc::State::noisy;
  EXPECT_EQ(send(read_frame("01", 100)), kErrCheckCode) << "three tries, each answered by noise";
  plc_.state = LinePlc::State::answering;
  for (const std::string& frame : reads("01", 4, 120)) {
    SCOPED_TRACE(frame);
    QorInterSetData(1, 1, "");
    EXPECT_EQ(send(frame), 0);
    EXPECT_EQ(reply_text(1), LinePlc::reply(framed(frame)).substr(3));
  }
}

// A station that goes on after a stall may pause between any two answers
// it holds, longer than the time-out: that pause is the stall itself. A
// refusal that may be the settle frame's, or an old answer of a settle
// frame's shape, followed by a quiet line ends no frame whose answer is
// still to come; a later read gets its own value (or fails), never
// another address's: one-word reads here have the shape of the one-word
// settle read of DT0.
TEST_F(StalledStationTest, APauseOfTheStationEndsNoFrameWhoseAnswerStillComes) {
  constexpr std::uint32_t kPauseMs = 3500;  // the port's time-out is 3 s
  for (const int stalled_reads : {0, 1, 2, 3}) {
    for (const std::uint32_t pace_ms : {0u, 5u}) {
      SCOPED_TRACE(testing::Message() << "a refused write and " << stalled_reads
                                      << " stalled reads, the rest " << pace_ms << " ms apart");
      start(0);
      plc_.state = LinePlc::State::stalled;
      ASSERT_EQ(send(write_frame(kRefusedWrite)), kErrNoReply);
      for (int i = 0; i < stalled_reads; ++i) {
        ASSERT_EQ(send(read_frame("01", 100, 1)), kErrNoReply);
      }
      // The refusal at once, then the quiet line, then the rest.
      plc_.resume(*line_, now_, kPauseMs, pace_ms);
      for (int i = 0; i < 4; ++i) {
        const std::string read = read_frame("01", 120 + i, 1);
        SCOPED_TRACE(read);
        QorInterSetData(1, 1, "");
        EXPECT_EQ(send(read), 0);
        EXPECT_EQ(reply_text(1), LinePlc::reply(framed(read)).substr(3));
      }
    }
  }

  // A long list kept as runs of frames that may have several answers: its
  // first answer has the shape a settle frame had when such a run could
  // have any answer, then the line is quiet, then the rest comes.
  for (const std::uint32_t pace_ms : {0u, 5u}) {
    SCOPED_TRACE(testing::Message()
                 << "1,100 frames without a reply, the rest " << pace_ms << " ms apart");
    start(0);
    plc_.state = LinePlc::State::stalled;
    ASSERT_EQ(request(REQ_TEXT, request_of("%01#RT", kRequestNoReply)), 0);
    for (int i = 1; i < 1100; ++i) {
      const std::string frame = read_frame("01", 100, i % 2 == 0 ? 1 : 2);
      ASSERT_EQ(request(REQ_TEXT, request_of(frame, kRequestNoReply)), 0);
    }
    ASSERT_EQ(send(read_frame("01", 120, 1)), kErrNoReply);
    plc_.resume(*line_, now_, kPauseMs, pace_ms);
    int failed = 0;
    for (int i = 0; i < 6; ++i) {
      const std::string read = read_frame("01", 120 + i, 1 + i % 2);
      SCOPED_TRACE(read);
      QorInterSetData(1, 1, "");
      const int result = send(read);
      if (result != 0) {
        EXPECT_EQ(result, kErrNoReply);
        ++failed;
        continue;
      }
      EXPECT_EQ(reply_text(1), LinePlc::reply(framed(read)).substr(3));
    }
    EXPECT_LE(failed, 3);
  }
}

// Answers of frames sent without a reply that are half in when the next
// frame is written are read to their end and heard, not dropped with
// what a purge of the line would take: a station that answers owes
// nothing, and the next read sends no settle frame and waits for nothing
// but its own answer.
TEST_F(StalledStationTest, AnswersHalfInAtAWriteAreHeard) {
  for (const int frames : {2, 20, 200}) {
    for (const int shapes : {1, 2}) {
      SCOPED_TRACE(testing::Message()
                   << frames << " frames without a reply, " << shapes << " shapes");
      start(0);
      line_->flush_drops = true;
      int in_halves = frames;
      line_->answer = [this, &in_halves](const std::string& frame) {
        const std::string answer = LinePlc::reply(frame);
        if (in_halves-- <= 0) return answer;
        // The rest comes just after the next look at the line.
        const std::size_t half = answer.size() / 2;
        line_->after_look += answer.substr(half);
        return answer.substr(0, half);
      };
      for (int i = 0; i < frames; ++i) {
        const std::string frame = read_frame("01", 100, shapes == 2 && i % 2 == 1 ? 1 : 2);
        ASSERT_EQ(request(REQ_TEXT, request_of(frame, kRequestNoReply)), 0);
      }
      line_->sent.clear();
      const std::uint32_t start_ms = now_;
      const std::string read = read_frame("01", 120);
      QorInterSetData(1, 1, "");
      EXPECT_EQ(send(read), 0);
      EXPECT_EQ(reply_text(1), LinePlc::reply(framed(read)).substr(3));
      EXPECT_EQ(line_->sent, std::vector<std::string>{framed(read)}) << "no settle frame";
      EXPECT_EQ(now_, start_ms) << "a wait on the line clock";
    }
  }
}

// A port opened again at other stop bits still reads what the station
// answers at its own settings: what it owed from before is still owed,
// and a frame on the port opened again takes only its own answer, for a
// text frame and for raw texts alike.
TEST_F(StalledStationTest, APortOpenedAgainAtOtherSettingsStillOwesWhatCameBefore) {
  const std::string dt200 = read_frame("01", 200);
  const std::string answer = LinePlc::reply(framed(dt200));
  struct Path {
    const char* what;
    std::uint32_t kind;
    std::uint16_t flags;
    std::string stored;
  };
  const Path paths[] = {
      {"a text frame", REQ_TEXT, kRequestNoRouting, answer.substr(3)},
      {"a text frame whose read does not wait", REQ_TEXT, kRequestNonBlockingRead,
       answer.substr(3)},
      {"a raw text", REQ_RAW, kRequestNoRouting, answer},
      {"a raw text whose read does not wait", REQ_RAW, kRequestNonBlockingRead, answer},
      {"a message", REQ_RAW_P3, kRequestNoRouting, answer.substr(3)},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.what);
    start(0);
    plc_.state = LinePlc::State::stalled;
    ASSERT_EQ(send(read_frame("01", 100)), kErrNoReply);
    OpenRecord record = open_record(1, kPortSerial);
    record.line_word4 = 2;  // two stop bits
    ASSERT_EQ(QorSetOpenData(kCom1, &record.port_kind), 0);
    plc_.state = LinePlc::State::answering;
    QorInterSetData(1, 1, "");
    EXPECT_EQ(request(p.kind, request_of(dt200, p.flags)), 0);
    EXPECT_EQ(reply_text(1), p.stored);
    EXPECT_EQ(int{line_->opened_with.line_word4}, 2);
  }
}

// The station stops in the middle of the answer to a read and goes on
// 2.6 s later: the frame's copies written meanwhile (the re-sends of the
// read) are answered after the rest of that answer. A reply cut by a pause
// is no answer: the read takes the whole answer once its rest has come,
// and the answers of the copies, whenever they come, are not taken by
// later reads, whatever path the read came by.
TEST_F(StalledStationTest, APauseInTheMiddleOfAnAnswerGivesNoReadAnotherFramesValues) {
  const std::string dt200 = read_frame("01", 200);
  const std::string answer = LinePlc::reply(framed(dt200));
  struct Path {
    const char* what;
    std::uint32_t kind;
    std::size_t stored_from;  // of the reply, in the task's reply area
  };
  const Path paths[] = {{"a text frame", REQ_TEXT, 3},
                        {"a raw text", REQ_RAW, 0},
                        {"a message", REQ_RAW_P3, 3}};
  for (const Path& path : paths) {
    for (const int resends : {0, 3}) {
      for (const std::size_t cut : {std::size_t{1}, std::size_t{6}, answer.size() / 2,
                                    answer.size() - 1}) {
        for (const std::uint32_t pace_ms : {0u, 300u}) {
          SCOPED_TRACE(testing::Message() << path.what << ", " << resends << " re-sends, cut after "
                                          << cut << " bytes, copies answered " << pace_ms
                                          << " ms apart");
          start(resends, 1);
          TimedAnswers station(*line_, now_);
          int copies = 0;
          line_->answer = [&](const std::string& frame) {
            if (frame != framed(dt200)) {
              station.send(LinePlc::reply(frame));
            } else if (++copies == 1) {
              station.send(answer.substr(0, cut), 200);
              station.send(answer.substr(cut), 200 + 2600);
            } else {
              station.send(answer, pace_ms);
            }
            return std::string();
          };
          // Its answer is read once its rest comes, unless the frame had
          // no other try by then (a raw text without re-sends).
          QorInterSetData(1, 1, "");
          const bool tried_again = path.kind == REQ_TEXT || resends > 0;
          EXPECT_EQ(request(path.kind, request_of(dt200, 0)), tried_again ? 0 : kErrReplyCut);
          if (tried_again) EXPECT_EQ(reply_text(1), answer.substr(path.stored_from));
          // A read while the station is still paused fails; none gets
          // another read's values.
          int failed = 0;
          for (const int first : {110, 120, 130}) {
            const std::string read = read_frame("01", first);
            SCOPED_TRACE(read);
            QorInterSetData(1, 1, "");
            const int result = send(read);
            if (result != 0) {
              EXPECT_TRUE(result == kErrReplyCut || result == kErrNoReply) << result;
              EXPECT_EQ(++failed, first - 109) << "a failure after a read was right";
              continue;
            }
            EXPECT_EQ(reply_text(1), LinePlc::reply(framed(read)).substr(3));
          }
          EXPECT_LE(failed, tried_again ? 0 : 1);
        }
      }
    }
  }
}

// Frames without a reply that a station did not hear, of many shapes, as a
// caller that never reads leaves them; then the station answers again.
// Whatever the mix, it is right within three requests (none of them with
// another frame's values), and when it did hear the frames none fails.
TEST_F(StalledStationTest, AStationIsRightWithinThreeRequestsAfterAFloodOfFramesOfManyShapes) {
  const auto reads_of_1_to_40_words = [](int i) { return read_frame("01", 100, 1 + i % 40); };
  const auto status_and_short_reads = [](int i) {
    return i % 25 == 0 ? std::string("%01#RT") : read_frame("01", 0, i % 25);
  };
  const std::vector<commmanager::SettleFrame> settle = commmanager::settle_frames("01");
  const auto every_settle_frame = [&settle](int i) { return settle[i % settle.size()].text; };
  struct Case {
    const char* what;
    int frames;
    std::function<std::string(int)> frame;
  };
  const Case cases[] = {
      {"4,000 reads of 1 to 40 words", 4000, reads_of_1_to_40_words},
      {"1,100 reads of 1 to 40 words", 1100, reads_of_1_to_40_words},
      {"1,100 status reads and reads of 1 to 24 words of DT0", 1100, status_and_short_reads},
      {"250 each of the status read and the reads of 1 to 24 words of DT0", 250 * 25,
       status_and_short_reads},
      {"300 repeat requests", 300, [](int) { return std::string("%01#RQ"); }},
      {"250 of every settle frame", 250 * static_cast<int>(settle.size()), every_settle_frame},
  };
  for (const Case& c : cases) {
    for (const LinePlc::State state : {LinePlc::State::off, LinePlc::State::answering}) {
      const bool heard = state == LinePlc::State::answering;
      SCOPED_TRACE(testing::Message() << c.what << (heard ? ", heard" : ", not heard"));
      start(0);
      // An answer the repeat requests could ask for again.
      ASSERT_EQ(send(read_frame("01", 300)), 0);
      plc_.state = state;
      for (int i = 0; i < c.frames; ++i) {
        ASSERT_EQ(request(REQ_TEXT, request_of(c.frame(i), kRequestNoReply)), 0);
      }
      plc_.state = LinePlc::State::answering;
      const int failed = reads_right_within_three(40, [&](int result, std::uint32_t ms) {
        // Settling costs round trips, not a time-out each.
        EXPECT_LT(ms, 60000u) << "a request's time on the line clock";
        if (result == 0) return;
        EXPECT_EQ(result, kErrNoReply);
        EXPECT_FALSE(heard) << "a station that heard its frames failed a request";
      });
      EXPECT_LE(failed, 3);
    }
  }
}

// A line that babbles (a start character and a station, then thousands of
// bytes and no CR) after each answer costs the manager bounded memory
// however long it goes on, with frames owed or not; once the line is
// clean again, the station is right within three requests.
TEST_F(StalledStationTest, ABabblingLineCostsBoundedMemoryAndIsRightOnceClean) {
  const std::string babble = "%01$" + std::string(8192, 'A');
  struct Case {
    const char* what;
    int frames;
    std::uint16_t flags;  // of the frames answered with babble after them
  };
  const Case cases[] = {
      {"4,000 frames without a reply", 4000, kRequestNoReply},
      {"200 frames without a reply", 200, kRequestNoReply},
      {"200 reads", 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(0);
    line_->flush_drops = true;
    bool babbling = true;
    line_->answer = [&](const std::string& frame) {
      return LinePlc::reply(frame) + (babbling ? babble : std::string());
    };
    const std::size_t heap_before = mallinfo2().uordblks;
    for (int i = 0; i < c.frames; ++i) {
      (void)request(REQ_TEXT, request_of(read_frame("01", 100, 1 + i % 40), c.flags));
    }
    const std::size_t grown = mallinfo2().uordblks - std::min(heap_before, mallinfo2().uordblks);
    EXPECT_LT(grown, std::size_t{4} << 20) << "bytes the heap grew by";
    babbling = false;
    EXPECT_LE(reads_right_within_three(), 3);
  }
}

// What began a reply and never ended it (an answer cut for good, a start
// character alone) before a frame's answer: the answer is read at once,
// without a time-out, a pause or another try, while frames are owed or
// not.
TEST_F(StalledStationTest, AReplyThatBeganAndNeverEndedCostsTheNextAnswerNothing) {
  for (const bool owed : {false, true}) {
    for (const char* begun : {"%01$RD12", "%", "<", "%01"}) {
      SCOPED_TRACE(testing::Message() << begun << (owed ? ", a frame owed" : ""));
      start(0);
      // Answers with their check codes, as a PLC writes them: what began
      // before one does not pass for a part of it.
      std::string before;
      line_->answer = [&](const std::string& frame) {
        const std::string answer = plc_.answer(frame);
        if (answer.empty()) return answer;
        return std::exchange(before, {}) + framed(answer.substr(0, answer.size() - 3));
      };
      if (owed) {
        plc_.state = LinePlc::State::off;
        ASSERT_EQ(send(read_frame("01", 100)), kErrNoReply);
        plc_.state = LinePlc::State::answering;
      }
      before = begun;
      line_->sent.clear();
      const std::string read = read_frame("01", 120);
      const std::uint32_t start_ms = now_;
      QorInterSetData(1, 1, "");
      EXPECT_EQ(send(read), 0);
      const std::string answer = LinePlc::reply(framed(read));
      EXPECT_EQ(reply_text(1), framed(answer.substr(0, answer.size() - 3)).substr(3));
      EXPECT_EQ(now_, start_ms) << "a wait on the line clock";
      EXPECT_EQ(line_->sent.back(), framed(read));
      EXPECT_EQ(line_->sent.size(), owed ? 2u : 1u) << "the frame, and a settle frame when owed";
    }
  }
}

// A program upload asks for each next part of the answer; when a part came
// spoilt, the repeat request asks for it again. The spoilt reply is nobody's
// answer, so the part may still come: told apart by its text, neither the
// part's answer nor the repeat's is taken for the next part, and no settle
// frame is needed.
TEST_F(StalledStationTest, ARepeatAfterASpoiltPartNeedsNoSettleFrame) {
  const auto part = [](int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%%01%04X%04X**&\r", n, n * 7);
    return std::string(text);
  };
  struct Case {
    const char* what;
    bool late;  // the part's own answer comes after the repeat went
  };
  for (const Case& c : {Case{"the part's answer spoilt", false}, Case{"the part's answer late", true}}) {
    SCOPED_TRACE(c.what);
    start(0);
    TimedAnswers station(*line_, now_);
    int parts = 0;
    std::string last;
    line_->answer = [&](const std::string& frame) {
      if (frame.find("#RQ") != std::string::npos) {
        station.send(last);
      } else {
        last = part(++parts);
        if (parts == 2 && !c.late) {
          station.send("%01" + last.substr(3, 8) + "ZZ&\r");
        } else if (parts == 2) {
          station.send(last, 5000);
        } else {
          station.send(last);
        }
      }
      return std::string();
    };
    const auto next_part = [&] {
      QorInterSetData(1, 1, "");
      return request(REQ_TEXT, request_of("%01&", kRequestOneTry));
    };
    ASSERT_EQ(next_part(), 0);
    EXPECT_EQ(reply_text(1), part(1).substr(3));
    EXPECT_NE(next_part(), 0) << "the second part, spoilt or late";
    QorInterSetData(1, 1, "");
    ASSERT_EQ(request(REQ_TEXT, request_of("%01#RQ", kRequestOneTry)), 0);
    EXPECT_EQ(reply_text(1), part(2).substr(3));
    for (int n = 3; n <= 5; ++n) {
      ASSERT_EQ(next_part(), 0);
      EXPECT_EQ(reply_text(1), part(n).substr(3));
    }
    for (const std::string& frame : line_->sent) EXPECT_EQ(frame.find("#RT"), std::string::npos);
  }
}

// A reply that stops longer than a read waits, and whose frame had no
// other try, is read to its end by whatever reads next: once its rest has
// come the station owes nothing, and the next read goes out without a
// settle frame and gets its own values.
TEST_F(StalledStationTest, AReplyCutByAPauseIsReadToItsEndByTheNextRead) {
  const std::string dt200 = read_frame("01", 200);
  const std::string answer = LinePlc::reply(framed(dt200));
  for (const std::size_t cut : {std::size_t{1}, std::size_t{6}, answer.size() - 1}) {
    SCOPED_TRACE(testing::Message() << "cut after " << cut << " bytes");
    start(0, 1);
    TimedAnswers station(*line_, now_);
    line_->answer = [&](const std::string& frame) {
      if (frame == framed(dt200)) {
        station.send(answer.substr(0, cut), 200);
        station.send(answer.substr(cut), 200 + 1600);
      } else {
        station.send(LinePlc::reply(frame));
      }
      return std::string();
    };
    QorInterSetData(1, 1, "");
    EXPECT_EQ(request(REQ_TEXT, request_of(dt200, kRequestOneTry)), kErrReplyCut);
    // The caller goes on after a while; the rest has come meanwhile.
    now_ += 2000;
    line_->sent.clear();
    const std::string dt110 = read_frame("01", 110);
    ASSERT_EQ(send(dt110), 0);
    EXPECT_EQ(reply_text(1), LinePlc::reply(framed(dt110)).substr(3));
    EXPECT_EQ(line_->sent, std::vector<std::string>{framed(dt110)}) << "no settle frame";
  }
}

}  // namespace

// A repeat request ends with 0 only with its own frame's answer, however
// many repeat requests came before it. The station never heard the write
// or read asked about (the frame's every copy was lost): what it says to
// an unread repeat request is the answer it gave before (DT600's), and so
// is what it says to the next one, which therefore ends with no reply and
// stores nothing, whether it is sent for one try or with re-sends.
TEST_F(StalledStationTest, AnUnreadRepeatRequestHandsTheNextOneNoEarlierAnswer) {
  struct Asked {
    const char* what;
    std::string before;  // answered
    std::string lost;    // never heard
  };
  const Asked asked[] = {
      {"a write after a write", write_frame(600), write_frame(700)},
      {"a read after the same read", read_frame("01", 600), read_frame("01", 600)},
      {"a read after a write", write_frame(600), read_frame("01", 700)},
  };
  for (const Asked& a : asked) {
    for (const std::uint16_t flags : {std::uint16_t{0}, std::uint16_t{kRequestOneTry}}) {
      SCOPED_TRACE(testing::Message() << a.what << (flags != 0 ? ", for one try" : ", re-sent"));
      start(1);
      ASSERT_EQ(send(a.before), 0);
      plc_.deaf_times = {{a.lost.substr(4), -1}};
      ASSERT_EQ(send(a.lost), kErrNoReply);
      ASSERT_EQ(request(REQ_TEXT, request_of("%01#RQ", kRequestNoReply)), 0);
      QorInterSetData(1, 1, "");
      line_->sent.clear();
      const std::uint32_t start_ms = now_;
      EXPECT_EQ(request(REQ_TEXT, request_of("%01#RQ", flags)), kErrNoReply);
      EXPECT_EQ(reply_text(1), "") << "the earlier answer is handed over";
      // The station's answer is judged as it comes: asking again would
      // get the same.
      EXPECT_EQ(line_->sent.size(), 1u) << "the repeat request went again";
      EXPECT_LT(now_ - start_ms, 1000u) << "the repeat request waited for another answer";
    }
  }
}

// Every frame a station gets is recorded with its sender, whatever path
// writes it: a PHS frame (answered or refused), a raw text with a stray
// byte before its start character, the route the manager sets for the
// caller before its frame. After any of them the station's repeat is not
// the caller's answer: the caller's repeat request is refused before it
// goes, and stores nothing. The request between gets its own answer.
TEST_F(StalledStationTest, ARepeatRequestAfterAFrameOfAnyPathTakesNothing) {
  const std::string dt700 = write_frame(700);
  const std::string read700 = read_frame("01", 700);
  const std::string raw700 = framed(read700);
  struct Between {
    const char* what;
    int task;
    std::uint32_t kind;
    std::string text;
    std::uint16_t flags;
    std::string answer;  // what the request between stores, from its start
  };
  const Between cases[] = {
      {"another task's PHS write", 2, REQ_PHS, write_frame(600), 0,
       LinePlc::reply(framed(write_frame(600)))},
      {"another task's PHS write, refused", 2, REQ_PHS, "%01#WDD00310003101234", 0, "%01!61**\r"},
      {"another task's raw text after a line feed", 2, REQ_RAW, "\n" + raw700,
       kRequestRawStationMinus1, LinePlc::reply(raw700)},
      {"another task's raw text after a space", 2, REQ_RAW, " " + read700, 0,
       LinePlc::reply(raw700)},
  };
  // The caller's frame the station never hears: a write, or a read whose
  // answer looks like the read between's.
  for (const std::string& lost : {dt700, read_frame("01", 800)})
    for (const Between& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", after " << lost);
      start(3);
      ASSERT_EQ(open(2), 0);
      ASSERT_EQ(send(write_frame(600)), 0);
      plc_.deaf_to = lost.substr(4, 8);
      ASSERT_EQ(send(lost), kErrNoReply);
      plc_.deaf_to.clear();
      RequestRecord between = text_request(c.task, c.text);
      between.flags = c.flags;
      between.data_length = static_cast<std::int16_t>(c.text.size());
      QorInterSetData(c.task, 1, "");
      ASSERT_EQ(request(c.kind, between), 0);
      std::string stored(c.answer.size(), '\0');
      QorInterGetData(c.task, static_cast<std::int32_t>(stored.size()), stored.data());
      EXPECT_EQ(stored, c.answer) << "the request between took another answer";
      line_->sent.clear();
      QorInterSetData(1, 1, "");
      EXPECT_EQ(request(REQ_TEXT, request_of("%01#RQ", kRequestOneTry)), kErrNoReply);
      EXPECT_EQ(reply_text(1), "");
      EXPECT_TRUE(line_->sent.empty()) << line_->sent.front();
    }
}

// The route the manager sets before a frame is its own: a repeat request
// whose route had to be set again first has nothing of its caller's to ask
// about (the route went last), and ends with no reply, never with the
// route's answer.
TEST_F(StalledStationTest, ARepeatRequestAfterTheRouteSetForItTakesNothing) {
  start(3);
  ASSERT_EQ(open(2), 0);
  ASSERT_EQ(request(REQ_ROUTE, text_request(2, "%01#LC0108050102")), 0);
  const std::string dt700 = write_frame(700);
  plc_.deaf_to = dt700.substr(4, 8);
  ASSERT_EQ(send(dt700), kErrNoReply);
  plc_.deaf_to.clear();
  ASSERT_EQ(text(2, read_frame("01", 600)), 0);
  line_->sent.clear();
  QorInterSetData(1, 1, "");
  const int result = request(REQ_TEXT, request_of("%01#RQ", kRequestOneTry));
  EXPECT_EQ(result, kErrNoReply);
  for (const std::string& frame : line_->sent) EXPECT_EQ(frame.find("#RQ"), std::string::npos);
}
