// Answers that come late on an Ethernet unit's connection, through the
// real manager to the simulator's unit over loopback TCP, in client and
// server mode, with the unit header and without: a request never takes
// the answer of another frame as its own. The unit answers in order, so a
// late answer is still on its way when the next frame goes out; the test
// brings it exactly there by holding it until the unit has heard the next
// frame, not after a guessed time, so that what is shown does not depend
// on the machine's speed. What is asserted is what a caller meets: a read
// returns 0 with the values the unit holds at its own addresses, or an
// error of the line, never another frame's values; a write returns 0 only
// when the unit took it and the unit's refusal only when it did not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ethernet_fixture.h"
#include "word_digits.h"
#include "plccmd/word_commands.h"
#include "plclink/check_code.h"
#include "plclink/codes.h"
#include "plclink/device_names.h"
#include "plclink/numbered.h"
#include "plclink/raw.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/answer_hold.h"
#include "plcsim/simulator.h"
#include "testsupport/wait.h"

namespace {

using e2e_test::word_digits;

using namespace plclink;
using e2e_test::EtherSettings;
using e2e_test::kUnitStation;
using plcsim::Area;
using plcsim::Direction;

constexpr std::int16_t kNoBank = -1;
// The unit's station as frames name it, and its link unit ("AA"), which
// the caller reaches as station 170 and which answers for the PLC on the
// line.
constexpr std::string_view kUnitName = "01";
constexpr std::string_view kLinkUnitName = "AA";
constexpr std::int16_t kLinkUnit = 170;
// The reply buffer of a frame of the caller's own.
constexpr std::size_t kReplyBytes = 2050;
// A short message's answer, and the reply to a frame of the caller's own,
// begin after the station ("%01").
constexpr std::size_t kAfterStation = 3;
constexpr int kWords = 2;
// The PLC's own error codes come back negated, from -1 to -256.
constexpr int kLowestPlcCode = -256;
// The unit's refusals that the faults below script.
constexpr const char* kRefusedRange = "60";
constexpr const char* kRefusedAddress = "61";
// A unit that connects to the manager in server mode is taken within this.
constexpr std::uint32_t kUnitConnectsMs = 15000;

// Where the frames go: the frame whose answer comes late, and the
// requests after it. Each address holds a value of its own.
constexpr int kLateAt = 600;
constexpr int kNextAt = 2100;
constexpr int kWrittenAt = 2200;
constexpr int kHeldAddresses[] = {kLateAt, kNextAt, kWrittenAt};

// A frame's text without check code and CR: `station`'s `command` of
// DT`first` on ("%01#RDD0060000601").
std::string frame_text(std::string_view station, std::string_view command, int first) {
  char range_digits[16];
  std::snprintf(range_digits, sizeof range_digits, "%05d%05d", first, first + kWords - 1);
  return "%" + std::string(station) + "#" + std::string(command) + range_digits;
}

bool is_plc_refusal(int result) {
  return result < 0 && result >= kLowestPlcCode;
}

std::int16_t held_word(int address) {
  return static_cast<std::int16_t>(0x1000 + address * 0x13);
}

std::vector<std::int16_t> held_words(int first) {
  std::vector<std::int16_t> words;
  for (int a = first; a < first + kWords; ++a) words.push_back(held_word(a));
  return words;
}

// Values no address holds, for the writes.
std::vector<std::int16_t> new_words(int first) {
  std::vector<std::int16_t> words;
  for (int a = first; a < first + kWords; ++a) words.push_back(static_cast<std::int16_t>(0x7000 + a));
  return words;
}

std::string range(int first) {
  return "DT" + std::to_string(first) + ".." + std::to_string(first + kWords - 1);
}

// The command of a frame of the unit's: "%01#RDD0060000601.." -> "RDD0060000601..".
std::string_view command_of(std::string_view text) {
  const std::size_t mark = text.find('#');
  return mark == std::string_view::npos ? std::string_view() : text.substr(mark + 1);
}

// The answer the unit gives `station`'s read of DT`first` on, as it sends it.
std::string answer_to_read(int first, std::string_view station = kUnitName) {
  return with_check_code("%" + std::string(station) + "$RD" + word_digits(held_words(first)));
}

// For a failure's message: whose answer a caller got, whole or from its
// fourth character (`from`).
std::string whose_answer(const std::string& got, std::string_view station, std::size_t from) {
  for (const int first : kHeldAddresses) {
    if (got == answer_to_read(first, station).substr(from)) return "the answer to the read of " + range(first);
  }
  std::string shown = "\"";
  for (const char c : got) shown += c == '\r' ? std::string("\\r") : std::string(1, c);
  shown += "\"";
  if (got.find("$WD") != std::string::npos) return "a write's answer " + shown;
  if (got.find('!') != std::string::npos) return "a refusal " + shown;
  return shown;
}

// For a failure's message: whose values a read returned.
std::string whose(const std::vector<std::int16_t>& words) {
  for (const int first : kHeldAddresses) {
    if (words == held_words(first)) return range(first) + "'s values";
  }
  return "the values " + word_digits(words);
}

// A unit that answers chosen frames late, but in order: each such answer
// waits until the unit has heard its next frame on the connection and
// goes out just before that frame's answer, the late answer of a frame
// sent without a reply, or of a try that timed out, arriving while the
// next request waits for its own. A rule whose copies wait keeps its
// answer back while the same frame comes again (a try after a time-out),
// the later copies' answers queued behind it, until another frame comes:
// the tries of a write that the unit first refused and then took can then
// never be told apart. A connection that ends takes its held answers with
// it.
class LateAnswers {
 public:
  struct Rule {
    std::string command;  // the start of the frame's command
    int times = 1;        // frames answered late
    bool copies_wait = false;
  };

  explicit LateAnswers(plcsim::Simulator& unit) : unit_(unit) {
    auto state = state_;
    plcsim::AnswerHold& hold = unit.answer_hold();
    unit.frame_log().set_listener([state, &hold](const plcsim::LogEntry& entry) {
      if (entry.direction != Direction::received) return;
      std::lock_guard lock(state->mutex);
      if (hold.held()) {
        const bool copy = state->copies_wait && entry.channel == state->held_channel &&
                          entry.text == state->held_text;
        if (!copy) hold.release();
      }
      if (hold.held()) return;
      for (Rule& rule : state->rules) {
        if (rule.times == 0 || !command_of(entry.text).starts_with(rule.command)) continue;
        --rule.times;
        ++state->late_frames;
        hold.hold();
        state->held_channel = entry.channel;
        state->held_text = entry.text;
        state->copies_wait = rule.copies_wait;
        return;
      }
    });
  }
  ~LateAnswers() {
    unit_.frame_log().set_listener(nullptr);
    unit_.answer_hold().release();
  }
  LateAnswers(const LateAnswers&) = delete;
  LateAnswers& operator=(const LateAnswers&) = delete;

  void add(Rule rule) {
    std::lock_guard lock(state_->mutex);
    state_->rules.push_back(std::move(rule));
  }
  // The frames whose answers were held back.
  int late_frames() const {
    std::lock_guard lock(state_->mutex);
    return state_->late_frames;
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<Rule> rules;
    std::uint32_t held_channel = 0;
    std::string held_text;
    bool copies_wait = false;
    int late_frames = 0;
  };
  plcsim::Simulator& unit_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

enum class Mode { client, server };

struct Row;

class EthernetLateAnswerTest : public e2e_test::EthernetTaskTest,
                               public ::testing::WithParamInterface<Row> {
 public:
  // The task's world for the row: its manager and the unit it talks to,
  // whose answers the rules make late.
  void begin(Mode mode, int header, const EtherSettings& more) {
    EtherSettings settings = more;
    settings.header = header;
    if (mode == Mode::client) {
      ASSERT_NO_FATAL_FAILURE(start(settings));
    } else {
      ASSERT_NO_FATAL_FAILURE(start_server_unit(server_unit_, settings));
      ASSERT_TRUE(testsupport::eventually(
          [&] { return QorServerCheck(&record_) == kMgrServerConnected; }, kUnitConnectsMs));
      ASSERT_EQ(QorServerConnect(&record_), 0);
    }
    plcsim::Simulator& u = unit();
    for (const int first : kHeldAddresses) {
      for (int a = first; a < first + kWords; ++a) u.model().set_word(kUnitStation, Area::DT, a, held_word(a));
    }
    late_.emplace(u);
  }
  plcsim::Simulator& unit() { return server_unit_ ? *server_unit_ : *sim_; }
  OpenRecord& record() { return record_; }

  void answer_late(LateAnswers::Rule rule) { late_->add(std::move(rule)); }
  void add_fault(const std::string& fault) { ASSERT_TRUE(unit().faults().add_text(fault).ok()); }
  // The case met what it is about: the unit heard the frame whose answer
  // it held back.
  void expect_late_frame_heard() {
    EXPECT_GE(late_->late_frames(), 1) << "the unit heard no frame to answer late";
  }

  // A frame sent without a reply, as a caller builds it (QorSendRec02
  // without a reply buffer), by the task or by `from`.
  void send_without_reply(const std::string& text, std::int16_t station = kUnitStation,
                          OpenRecord* from = nullptr) {
    OpenRecord& sender = from != nullptr ? *from : record_;
    ASSERT_EQ(QorSendRec02(&sender, station, 0, with_check_code(text).c_str(), nullptr), kOk) << text;
  }
  void write_late(int first) {
    send_without_reply(frame_text(kUnitName, "WDD", first) + word_digits(new_words(first)));
  }
  // A second task of the same program, which shares the first one's
  // manager and connection.
  OpenRecord& second_task() {
    if (second_.task_number == 0) {
      EXPECT_EQ(QorFileOpen(&second_, "E2E"), 0);
      EXPECT_EQ(QorStart(window_->id(), &second_), 0);
      EXPECT_EQ(second_.manager_index, record_.manager_index) << "one manager for the unit";
    }
    return second_;
  }

  // A word read: 0 with the words the unit holds there, or an error of
  // the line; the unit refuses none of these reads, so its refusal is
  // another frame's answer.
  void expect_own_read(int first) {
    std::vector<std::int16_t> words(kWords);
    const int result = QorWrdRead(&record_, kUnitStation, kDeviceDT, static_cast<std::int16_t>(first),
                                  kNoBank, kWords, words.data());
    const std::string what = "the read of " + range(first);
    EXPECT_FALSE(is_plc_refusal(result))
        << what << " returned the refusal " << result << ", the answer to another frame";
    if (result != kOk) return;
    EXPECT_EQ(words, unit_words(first)) << what << " returned " << whose(words) << " with 0";
  }
  // A frame's answer as a caller gets it (`from` its first character or
  // its fourth): 0 with the answer to its own read of DT`first` on, or an
  // error of the line.
  static void expect_own_answer(int result, const std::string& got, int first, std::string_view station,
                                std::size_t from, const std::string& what) {
    EXPECT_FALSE(is_plc_refusal(result)) << what << " returned the refusal " << result;
    if (result != kOk) return;
    EXPECT_EQ(got, answer_to_read(first, station).substr(from))
        << what << " of " << range(first) << " returned " << whose_answer(got, station, from) << " with 0";
  }
  // A word write of new values: 0 only when the unit took it, the unit's
  // refusal only when it did not; an error of the line leaves either open.
  void expect_true_write(int first) {
    std::vector<std::int16_t> words = new_words(first);
    const int result = QorWrdWrite(&record_, kUnitStation, kDeviceDT, static_cast<std::int16_t>(first),
                                   kNoBank, kWords, words.data());
    const bool taken = unit_words(first) == words;
    const std::string what = "the write to " + range(first);
    if (result == kOk) {
      EXPECT_TRUE(taken) << what << " returned 0, but the unit refused it";
    } else if (is_plc_refusal(result)) {
      EXPECT_FALSE(taken) << what << " returned the refusal " << result << ", but the unit took it";
    }
  }

 protected:
  void TearDown() override {
    e2e_test::EthernetTaskTest::TearDown();
    late_.reset();
  }

 private:
  std::vector<std::int16_t> unit_words(int first) {
    std::vector<std::int16_t> words;
    for (int a = first; a < first + kWords; ++a) {
      words.push_back(static_cast<std::int16_t>(unit().model().word(kUnitStation, Area::DT, a)));
    }
    return words;
  }

  std::unique_ptr<plcsim::Simulator> server_unit_;
  // Made once the unit is there; removed before it goes.
  std::optional<LateAnswers> late_;
};

// A case: what goes late and what the caller then meets, in the modes it
// is run in, with each header.
struct Scenario {
  const char* name;
  EtherSettings settings;  // its header is the row's
  std::vector<Mode> modes;
  std::function<void(EthernetLateAnswerTest&)> run;
};

const std::vector<Mode> kBothModes = {Mode::client, Mode::server};

template <std::size_t N>
std::string text_in(const std::array<char, N>& buffer) {
  return std::string(buffer.data(), ::strnlen(buffer.data(), N));
}

// A raw text's read of DT`first` on: the caller's whole frame.
std::string raw_read(int first) {
  return frame_text(kUnitName, "RDD", first) + "**\r";
}

const std::vector<Scenario>& scenarios() {
  using Test = EthernetLateAnswerTest;
  static const std::vector<Scenario> all = {
      // A read sent without a reply, then a read of the same shape.
      {"NoReplyReadThenRead", {}, kBothModes,
       [](Test& t) {
         t.answer_late({"RDD00600"});
         ASSERT_NO_FATAL_FAILURE(t.send_without_reply(frame_text(kUnitName, "RDD", kLateAt)));
         t.expect_own_read(kNextAt);
         t.expect_own_read(kWrittenAt);
         t.expect_late_frame_heard();
       }},
      // A frame without a reply that the unit refuses, then a write it takes.
      {"LateRefusalThenWrite", {}, kBothModes,
       [](Test& t) {
         t.add_fault(std::string("error=") + kRefusedRange + " command=WDD00600 times=1");
         t.answer_late({"WDD00600"});
         ASSERT_NO_FATAL_FAILURE(t.write_late(kLateAt));
         t.expect_true_write(kWrittenAt);
         t.expect_late_frame_heard();
       }},
      // A write without a reply, then a write the unit refuses once (its
      // refusal late too), then a read of what that write left.
      {"LateWriteThenRefusedWrite", {}, kBothModes,
       [](Test& t) {
         t.add_fault(std::string("error=") + kRefusedAddress + " command=WDD02200 times=1");
         t.answer_late({"WDD00600"});
         t.answer_late({"WDD02200", 1, true});
         ASSERT_NO_FATAL_FAILURE(t.write_late(kLateAt));
         t.expect_true_write(kWrittenAt);
         t.expect_own_read(kWrittenAt);
         t.expect_late_frame_heard();
       }},
      // A raw text after a read without a reply: the text's own answer.
      {"RawTextAfterLateRead", {}, kBothModes,
       [](Test& t) {
         t.answer_late({"RDD00600"});
         ASSERT_NO_FATAL_FAILURE(t.send_without_reply(frame_text(kUnitName, "RDD", kLateAt)));
         std::array<char, kRawAnswerBytes> out{};
         const int result = DevSendData(&t.record(), kUnitStation, raw_read(kNextAt).c_str(), out.data());
         Test::expect_own_answer(result, text_in(out), kNextAt, kUnitName, 0, "the raw text's read");
         t.expect_late_frame_heard();
       }},
      // A short message after a write without a reply: its own answer, not
      // the write's "$WD".
      {"ShortMessageAfterLateWrite", {}, kBothModes,
       [](Test& t) {
         t.answer_late({"WDD00600"});
         ASSERT_NO_FATAL_FAILURE(t.write_late(kLateAt));
         std::array<char, kP3AnswerBytes> out{};
         const int result =
             P3SendMessage(&t.record(), kUnitStation, raw_read(kNextAt).c_str(), out.data(), nullptr);
         Test::expect_own_answer(result, text_in(out), kNextAt, kUnitName, kAfterStation,
                                 "the short message's read");
         t.expect_late_frame_heard();
       }},
      // A read whose every try's answer comes after the next frame (three
      // tries, a second for each): its second try gets the first try's
      // answer; the second try's answer is still owed when the next reads go
      // out. In server mode the tries share the unit's one connection.
      {"ReadAnsweredAfterItsNextTry", {.retry = 5, .timeout_s = 1}, {Mode::server},
       [](Test& t) {
         t.answer_late({"RDD00600", 2});
         t.expect_own_read(kLateAt);
         t.expect_own_read(kNextAt);
         t.expect_own_read(kWrittenAt);
         t.expect_late_frame_heard();
       }},
      // The link unit: frames of the caller's own to "AA", which answers for
      // the PLC on the line.
      {"LinkUnitNoReplyReadThenRead", {}, kBothModes,
       [](Test& t) {
         t.answer_late({"RDD00600"});
         ASSERT_NO_FATAL_FAILURE(t.send_without_reply(frame_text(kLinkUnitName, "RDD", kLateAt), kLinkUnit));
         std::array<char, kReplyBytes> reply{};
         const int result = QorSendRec02(&t.record(), kLinkUnit, 0,
                                         with_check_code(frame_text(kLinkUnitName, "RDD", kNextAt)).c_str(),
                                         reply.data());
         Test::expect_own_answer(result, text_in(reply), kNextAt, kLinkUnitName, kAfterStation,
                                 "the link unit's read");
         t.expect_late_frame_heard();
       }},
      // A second task of the same unit sends the frame without a reply.
      {"SecondTasksNoReplyReadThenRead", {}, {Mode::client},
       [](Test& t) {
         t.answer_late({"RDD00600"});
         OpenRecord& second = t.second_task();
         ASSERT_NO_FATAL_FAILURE(
             t.send_without_reply(frame_text(kUnitName, "RDD", kLateAt), kUnitStation, &second));
         t.expect_own_read(kNextAt);
         t.expect_late_frame_heard();
       }},
  };
  return all;
}

struct Row {
  const Scenario* scenario;
  Mode mode;
  int header;
};

std::vector<Row> rows() {
  std::vector<Row> all;
  for (const Scenario& s : scenarios()) {
    for (const Mode mode : s.modes) {
      for (const int header : {1, 2}) all.push_back({&s, mode, header});
    }
  }
  return all;
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  const Row& r = info.param;
  return std::string(r.mode == Mode::client ? "Client" : "Server") + "Header" + std::to_string(r.header) +
         "_" + r.scenario->name;
}

void PrintTo(const Row& r, std::ostream* out) {
  *out << (r.mode == Mode::client ? "client" : "server") << " mode, HEADER " << r.header << ", "
       << r.scenario->name;
}

TEST_P(EthernetLateAnswerTest, ARequestNeverTakesAnotherFramesAnswer) {
  const Row& r = GetParam();
  ASSERT_NO_FATAL_FAILURE(begin(r.mode, r.header, r.scenario->settings));
  r.scenario->run(*this);
}

INSTANTIATE_TEST_SUITE_P(Rows, EthernetLateAnswerTest, ::testing::ValuesIn(rows()), row_name);

}  // namespace
