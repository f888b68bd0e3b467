// A PLC that stalls for a long while and then answers everything it held:
// the simulator program on its pseudo-terminal (a process of its own) is
// stopped whole (SIGSTOP) while requests go out and fail with -10012, one
// after the other, until every frame that settles a station's line has
// been left unanswered in turn and more; then it goes on (SIGCONT) and
// answers all of them, in order, while the next requests are on the line.
// Those get their own values and results, or the line's error, never an
// answer owed for an earlier frame: no other address's values, no success
// for a write the PLC refused, no refusal for a write that landed. Where
// it matters that the held answers come while a request waits for its own,
// the simulator goes on once the manager has logged the request's first
// frame as sent. A PLC may also stall in the middle of an answer while the
// frame is sent again (the fault script's pause), and a station may leave
// many frames of many shapes unheard.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"
#include "word_digits.h"
#include "plccmd/word_commands.h"
#include "plclink/check_code.h"
#include "plclink/codes.h"
#include "plclink/log_rings.h"
#include "plclink/numbered.h"
#include "plclink/raw.h"
#include "plcsim/simulator_process.h"
#include "simulator_on_com.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"
#include "whole_stop.h"

namespace {

using e2e_test::word_digits;

using namespace plclink;

// One second for a reply and no re-sends: each request to the stopped
// simulator costs a second.
const char* const kSettings =
    "[SOFTNAME]\r\nE2E=101\r\n"
    "[COM1]\r\nTIMEOUT=1\r\n"
    "[INTERVAL]\r\nRETRY=0\r\nRETRYTIME=1\r\n";

constexpr std::int16_t kStation = 1;
constexpr std::int16_t kNoBank = -1;
constexpr int kRefusedAt = 310;  // the simulator refuses every write there with its error 61
constexpr int kPlcRefusal = -61;
constexpr int kReadsAfter = 6;

std::int16_t held_word(int address) {
  return static_cast<std::int16_t>(0x5000 + address * 0x29);
}

std::vector<std::int16_t> held_words(int first, int count) {
  std::vector<std::int16_t> words;
  for (int a = first; a < first + count; ++a) words.push_back(held_word(a));
  return words;
}

// A frame as a caller builds it: text, check code and CR.
std::string with_check_code(const std::string& text) {
  char code[3];
  std::snprintf(code, sizeof code, "%02X", text_check_code(text));
  return text + code + "\r";
}

class StalledSimulatorWorld {
 protected:
  void start_world(std::vector<std::string> more_args = {}, const char* settings = kSettings) {
    std::vector<std::string> args = {"--fault", "error=61 command=WDD00310 times=all"};
    args.insert(args.end(), more_args.begin(), more_args.end());
    const std::string failed =
        task_.start(testsupport::make_temp_dir("install"), settings, e2e_test::kPlcTable, args);
    ASSERT_TRUE(failed.empty()) << failed;
    // The task's log ring tells when the manager has sent a frame.
    QorLogSetFlag(record_.task_number);
  }
  void stop_world() { EXPECT_EQ(task_.close(), 0); }
  // Station 1's DT`first` on: every address a value of its own.
  void hold_words(int first, int count) {
    std::vector<std::int16_t> words = held_words(first, count);
    ASSERT_EQ(QorWrdWrite(&record_, kStation, kDeviceDT, static_cast<std::int16_t>(first),
                          kNoBank, static_cast<std::int16_t>(count), words.data()),
              kOk);
  }
  void stop_simulator() { ASSERT_TRUE(e2e::stop_whole(task_.simulator_pid())); }
  void continue_simulator() { ASSERT_EQ(::kill(task_.simulator_pid(), SIGCONT), 0); }
  // Runs `call` while the simulator is stopped and lets it go on once the
  // manager has sent the call's first frame: what the simulator held is
  // answered while the call waits for its own answer.
  void continue_during(const std::function<void()>& call) {
    const int logged = QorLogGetCounter(record_.task_number);
    std::thread caller(call);
    const bool sent =
        testsupport::eventually([&] { return QorLogGetCounter(record_.task_number) > logged; });
    continue_simulator();
    caller.join();
    ASSERT_TRUE(sent) << "the call sent no frame";
  }

  e2e::StoppableSimulatorTask task_;
  OpenRecord& record_ = task_.record;
};

// Two words from DT`first` of station 1, through the word read; through a
// frame of the caller's own to the link unit ("AA"), which the simulator
// answers from the PLC on the line, station 1. The values are the words
// read (none when the result is not 0).
struct Reader {
  const char* name;
  std::vector<std::int16_t> (*read)(OpenRecord& record, int first, int& result);
};

std::vector<std::int16_t> word_read(OpenRecord& record, int first, int& result) {
  std::vector<std::int16_t> words(2);
  result = QorWrdRead(&record, kStation, kDeviceDT, static_cast<std::int16_t>(first), kNoBank, 2,
                      words.data());
  return words;
}

// The two words of an answer ("$RD", eight digits, the check code and CR);
// none for anything else, which is another frame's answer.
std::vector<std::int16_t> words_of(const std::string& answer) {
  if (answer.size() != 3 + 8 + 3 || answer.compare(0, 3, "$RD") != 0) return {};
  std::vector<std::int16_t> words;
  for (std::size_t at = 3; at < 11; at += 4) {
    const unsigned low = std::stoul(answer.substr(at, 2), nullptr, 16);
    const unsigned high = std::stoul(answer.substr(at + 2, 2), nullptr, 16);
    words.push_back(static_cast<std::int16_t>(low | (high << 8)));
  }
  return words;
}

std::vector<std::int16_t> link_unit_read(OpenRecord& record, int first, int& result) {
  char text[32];
  std::snprintf(text, sizeof text, "%%AA#RDD%05d%05d", first, first + 1);
  std::array<char, 2050> reply{};
  result = QorSendRec02(&record, 170, 0, with_check_code(text).c_str(), reply.data());
  if (result != kOk) return {};
  return words_of(std::string(reply.data(), ::strnlen(reply.data(), reply.size())));
}

// A world of its own for each case of a table.
template <typename Case>
class StalledSimulatorCases : public StalledSimulatorWorld, public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { start_world(); }
  void TearDown() override { stop_world(); }
};

struct StallCase {
  const char* name;
  Reader reader;
  int reads_while_stopped;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class StalledSimulatorTest : public StalledSimulatorCases<StallCase> {};

TEST_P(StalledSimulatorTest, ReadsAfterTheStallGetTheirOwnValues) {
  const StallCase& c = GetParam();
  hold_words(100, 32);

  // Reads of two words alternating between two addresses: DT100 and DT110
  // while the simulator is stopped, DT120 and DT130 after, so that any
  // answer owed for the former is a wrong value for the latter.
  const auto first_of = [](int i, int from) { return from + 10 * (i % 2); };
  stop_simulator();
  for (int i = 0; i < c.reads_while_stopped; ++i) {
    int result = 0;
    c.reader.read(record_, first_of(i, 100), result);
    ASSERT_EQ(result, kErrNoReply) << "read " << i << " while the simulator is stopped";
  }
  continue_simulator();
  int right = 0;
  for (int i = 0; i < kReadsAfter; ++i) {
    const int first = first_of(i, 120);
    int result = 0;
    const std::vector<std::int16_t> values = c.reader.read(record_, first, result);
    ASSERT_TRUE(result == kOk || result == kErrNoReply)
        << "read of DT" << first << " after the stall gave " << result;
    if (result != kOk) continue;
    EXPECT_EQ(word_digits(values), word_digits(held_words(first, 2)))
        << "read of DT" << first << " after the stall returned 0 with values it does not hold";
    ++right;
  }
  EXPECT_GT(right, 0) << "no read got through after the stall";
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, StalledSimulatorTest,
    ::testing::Values(
        // The read, then the status read and 23 word reads to settle the line:
        // with 25 reads every settle frame has gone unanswered once.
        StallCase{"Station1_24Reads", {"word read", word_read}, 24},
        StallCase{"Station1_25Reads", {"word read", word_read}, 25},
        StallCase{"Station1_26Reads", {"word read", word_read}, 26},
        // A link unit settles with its address, network table and status reads.
        StallCase{"LinkUnit_2Reads", {"link unit read", link_unit_read}, 2},
        StallCase{"LinkUnit_3Reads", {"link unit read", link_unit_read}, 3}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

class StalledSimulatorWrites : public StalledSimulatorWorld, public ::testing::Test {
 protected:
  void SetUp() override { start_world(); }
  void TearDown() override { stop_world(); }
};

// Writes while the simulator is stopped, then writes to DT300, DT310 (which
// the simulator refuses with its error 61) and DT320 once it goes on.
TEST_F(StalledSimulatorWrites, AfterTheStallARefusedWriteGetsTheRefusalAndTheOthersLand) {
  constexpr int kWritesWhileStopped = 26;
  std::array<std::int16_t, 1> stalled = {0x1111};
  stop_simulator();
  for (int i = 0; i < kWritesWhileStopped; ++i) {
    ASSERT_EQ(QorWrdWrite(&record_, kStation, kDeviceDT, 300, kNoBank, 1, stalled.data()),
              kErrNoReply)
        << "write " << i << " while the simulator is stopped";
  }
  continue_simulator();
  struct Write {
    int at;
    std::int16_t value;
    int result;  // when it is not the line's error
  };
  const Write writes[] = {{300, 0x3300, kOk}, {kRefusedAt, 0x3310, kPlcRefusal},
                          {320, 0x3320, kOk}};
  std::vector<const Write*> landed;
  int through = 0;
  for (const Write& w : writes) {
    std::array<std::int16_t, 1> value = {w.value};
    const int result = QorWrdWrite(&record_, kStation, kDeviceDT, static_cast<std::int16_t>(w.at),
                                   kNoBank, 1, value.data());
    if (result == kErrNoReply) continue;
    EXPECT_EQ(result, w.result) << "the write to DT" << w.at;
    if (result == kOk) landed.push_back(&w);
    ++through;
  }
  EXPECT_GT(through, 0) << "no write got through after the stall";
  // What the PLC holds: every write that returned 0 landed, and the refused
  // one did not.
  std::array<std::int16_t, 21> held{};
  ASSERT_EQ(QorWrdRead(&record_, kStation, kDeviceDT, 300, kNoBank, 21, held.data()), kOk);
  for (const Write* w : landed) {
    EXPECT_EQ(held[static_cast<std::size_t>(w->at - 300)], w->value)
        << "the write to DT" << w->at << " returned 0";
  }
  EXPECT_EQ(held[kRefusedAt - 300], 0) << "DT310 holds nothing";
}

// A raw text and a message read DT200 and DT201 of station 1; the values
// are the words of the answer ("$RD" and eight digits), none when the
// result is not 0 or the answer is of another shape.
struct RawReader {
  const char* name;
  int reads_while_stopped;
  std::vector<std::int16_t> (*read)(OpenRecord& record, int& result);
};

void PrintTo(const RawReader& c, std::ostream* out) { *out << c.name; }

// Two words from DT`first` through a raw text to station 1 (sent again
// as a frame is) and through one sent for one try.
std::vector<std::int16_t> raw_text_at(OpenRecord& record, std::int16_t station, int first,
                                      int& result) {
  char text[32];
  std::snprintf(text, sizeof text, "%%01#RDD%05d%05d", first, first + 1);
  std::array<char, kRawAnswerBytes> out{};
  result = DevSendData(&record, station, text, out.data());
  // The whole answer: start character and station first.
  const std::string answer(out.data(), ::strnlen(out.data(), out.size()));
  return result == kOk && answer.compare(0, 3, "%01") == 0 ? words_of(answer.substr(3))
                                                            : std::vector<std::int16_t>{};
}

std::vector<std::int16_t> raw_text_read_at(OpenRecord& record, int first, int& result) {
  return raw_text_at(record, kStation, first, result);
}

std::vector<std::int16_t> raw_one_try_read_at(OpenRecord& record, int first, int& result) {
  return raw_text_at(record, kRawStationOneTry, first, result);
}

std::vector<std::int16_t> raw_text_read(OpenRecord& record, int& result) {
  return raw_text_read_at(record, 200, result);
}

std::vector<std::int16_t> message_read(OpenRecord& record, int& result) {
  std::array<char, kP3AnswerBytes + 1> out{};
  result = P3SendMessage(&record, kStation, "%01#RDD0020000201", out.data(), nullptr);
  const std::string answer(out.data(), ::strnlen(out.data(), kP3AnswerBytes));
  return result == kOk ? words_of(answer) : std::vector<std::int16_t>{};
}

class StalledSimulatorRawReads : public StalledSimulatorCases<RawReader> {};

// Word reads of DT100 go unanswered while the simulator is stopped; it goes
// on while the raw read of DT200 waits, and answers DT100 first.
TEST_P(StalledSimulatorRawReads, TakeOnlyTheirOwnAnswer) {
  const RawReader& c = GetParam();
  hold_words(100, 32);
  hold_words(200, 2);

  stop_simulator();
  for (int i = 0; i < c.reads_while_stopped; ++i) {
    int result = 0;
    word_read(record_, 100, result);
    ASSERT_EQ(result, kErrNoReply) << "read " << i << " while the simulator is stopped";
  }
  int result = 0;
  std::vector<std::int16_t> values;
  continue_during([&] { values = c.read(record_, result); });
  ASSERT_TRUE(result == kOk || result == kErrNoReply) << "the read during the stall's end gave "
                                                      << result;
  if (result == kOk) {
    EXPECT_EQ(word_digits(values), word_digits(held_words(200, 2)))
        << "the read of DT200 returned 0 with values it does not hold";
  }
  // Once the station has answered, every read gets its own values.
  for (int i = 0; i < 3; ++i) {
    values = c.read(record_, result);
    EXPECT_EQ(result, kOk);
    EXPECT_EQ(word_digits(values), word_digits(held_words(200, 2)));
  }
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledSimulatorRawReads,
                         ::testing::Values(RawReader{"RawText_1Read", 1, raw_text_read},
                                           RawReader{"RawText_25Reads", 25, raw_text_read},
                                           RawReader{"Message_1Read", 1, message_read},
                                           RawReader{"Message_25Reads", 25, message_read}),
                         [](const ::testing::TestParamInfo<RawReader>& info) {
                           return std::string(info.param.name);
                         });

// The same settings on a line that keeps its pace (9600 baud).
const char* const kPacedSettings =
    "[SOFTNAME]\r\nE2E=101\r\n"
    "[COM1]\r\nRATE=3\r\nTIMEOUT=1\r\n"
    "[INTERVAL]\r\nRETRY=0\r\nRETRYTIME=1\r\n";

class StalledLinkUnit : public StalledSimulatorWorld, public ::testing::Test {
 protected:
  // The link unit refuses the address read it gets first.
  void SetUp() override {
    start_world({"--line-time", "--fault", "error=61 command=LA times=1"}, kPacedSettings);
  }
  void TearDown() override { stop_world(); }
};

// Four address reads of the link unit ("AA") are asked for while the
// simulator is stopped: the first one's frame is held, and the others go
// no further than a settle frame each (the network table read or the
// status read, whose answers no address read's can pass for), held too. The simulator goes on
// while a write through the unit waits, and its refusal of the address
// read comes first, at the line's pace. Each write that landed returns 0.
TEST_F(StalledLinkUnit, AWriteThatLandedIsNotReportedRefused) {
  std::array<char, 2050> reply{};
  stop_simulator();
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(QorSendRec02(&record_, 170, 0, with_check_code("%AA#LA").c_str(), reply.data()),
              kErrNoReply)
        << "address read " << i << " while the simulator is stopped";
  }
  struct Write {
    int at;
    std::int16_t value;
  };
  const Write writes[] = {{300, 0x3300}, {320, 0x3320}, {330, 0x3330}};
  const auto write = [&](const Write& w) {
    char text[32];
    std::snprintf(text, sizeof text, "%%AA#WDD%05d%05d%s", w.at, w.at,
                  word_digits(std::span<const std::int16_t>(&w.value, 1)).c_str());
    return QorSendRec02(&record_, 170, 0, with_check_code(text).c_str(), reply.data());
  };
  int first = 0;
  continue_during([&] { first = write(writes[0]); });
  EXPECT_EQ(first, kOk) << "the write to DT300 landed";
  for (std::size_t i = 1; i < std::size(writes); ++i) {
    EXPECT_EQ(write(writes[i]), kOk) << "the write to DT" << writes[i].at;
  }
  std::array<std::int16_t, 31> held{};
  ASSERT_EQ(QorWrdRead(&record_, kStation, kDeviceDT, 300, kNoBank, 31, held.data()), kOk);
  for (const Write& w : writes) {
    EXPECT_EQ(held[static_cast<std::size_t>(w.at - 300)], w.value) << "DT" << w.at;
  }
}

class StalledRefusalThenLateStatus : public StalledSimulatorWorld, public ::testing::Test {
 protected:
  // The simulator answers the first status read it gets 1.5 s late: after
  // the port's time-out, with the answers behind it held as long. It
  // pauses again before the answer of the one-word read of DT0 that
  // follows, so that this answer comes after the next frame has gone out.
  void SetUp() override {
    start_world({"--line-time", "--fault", "delay=1500 command=RT times=1", "--fault",
                 "delay=300 command=RDD0000000000 times=1"},
                kPacedSettings);
  }
  void TearDown() override { stop_world(); }
};

// A refused write and three reads go unanswered while the simulator is
// stopped (the reads' frames are settle frames: a status read and one- and
// two-word reads of DT0). It goes on while a one-word read of DT120 waits:
// the refusal comes at once, then the line is quiet for longer than the
// time-out, then the rest. The pause ends nothing the station still owes:
// the read gets DT120's value (or the line's error), never DT0's.
TEST_F(StalledRefusalThenLateStatus, AReadAfterThePauseGetsItsOwnValue) {
  hold_words(100, 40);
  const auto read_one = [this](int address, int& result) {
    std::int16_t value = 0;
    result = QorWrdRead(&record_, kStation, kDeviceDT, static_cast<std::int16_t>(address), kNoBank,
                        1, &value);
    return value;
  };
  stop_simulator();
  std::array<std::int16_t, 1> refused = {0x3310};
  ASSERT_EQ(QorWrdWrite(&record_, kStation, kDeviceDT, kRefusedAt, kNoBank, 1, refused.data()),
            kErrNoReply);
  for (int i = 0; i < 3; ++i) {
    int result = 0;
    read_one(100, result);
    ASSERT_EQ(result, kErrNoReply) << "read " << i << " while the simulator is stopped";
  }
  int result = 0;
  std::int16_t value = 0;
  continue_during([&] { value = read_one(120, result); });
  ASSERT_TRUE(result == kOk || result == kErrNoReply) << "the read of DT120 gave " << result;
  if (result == kOk) {
    EXPECT_EQ(value, held_word(120)) << "the read of DT120 returned 0 with another value";
  }
  for (int address = 121; address < 124; ++address) {
    EXPECT_EQ(read_one(address, result), held_word(address));
    EXPECT_EQ(result, kOk);
  }
}

// A line that keeps its pace at 9600 baud, with a longer reply wait: the
// test asks whether answers are heard, not how fast the simulator is on a
// busy machine.
const char* const kPatientPacedSettings =
    "[SOFTNAME]\r\nE2E=101\r\n"
    "[COM1]\r\nRATE=3\r\nTIMEOUT=5\r\n"
    "[INTERVAL]\r\nRETRY=0\r\nRETRYTIME=1\r\n";

class FramesWithoutAReply : public StalledSimulatorWorld, public ::testing::Test {
 protected:
  void SetUp() override { start_world({}, kPatientPacedSettings); }
  void TearDown() override { stop_world(); }
};

// Frames sent without a reply to a simulator that answers each as it
// comes, at the line's pace: their answers are coming in, some of their
// bytes read, while the next frames go out.
// Every answer is heard, so the read after them needs no frame to settle
// the station: the simulator hears the frames and the read, nothing else.
TEST_F(FramesWithoutAReply, TheReadAfterThemSendsNoSettleFrame) {
  constexpr int kFrames = 500;
  hold_words(120, 2);
  const auto before = task_.simulator().frame_log();
  ASSERT_TRUE(before);
  const std::size_t heard_before = before->size();
  for (int i = 0; i < kFrames; ++i) {
    const char* frame = i % 2 == 0 ? "%01#RDD0010000123**\r" : "%01#RDD0010000100**\r";
    ASSERT_EQ(QorSendRec02(&record_, kStation, 0, frame, nullptr), kOk) << "frame " << i;
  }
  int result = 0;
  const std::vector<std::int16_t> values = word_read(record_, 120, result);
  EXPECT_EQ(result, kOk);
  EXPECT_EQ(word_digits(values), word_digits(held_words(120, 2)));
  const auto log = task_.simulator().frame_log();
  ASSERT_TRUE(log);
  std::vector<std::string> others;
  std::size_t received = 0;
  for (std::size_t i = heard_before; i < log->size(); ++i) {
    const plcsim::LogEntry& entry = (*log)[i];
    if (entry.direction != plcsim::Direction::received) continue;
    ++received;
    if (entry.text.find("#RDD00100") == std::string::npos &&
        entry.text.find("#RDD00120") == std::string::npos) {
      others.push_back(entry.text);
    }
  }
  EXPECT_EQ(received, static_cast<std::size_t>(kFrames + 1));
  EXPECT_TRUE(others.empty()) << "a frame the caller did not send: " << others.front();
}


// Re-sends as installed (three, each waiting a second) and a one-second
// time-out, on a line that keeps its pace.
const char* const kResendingPacedSettings =
    "[SOFTNAME]\r\nE2E=101\r\n"
    "[COM1]\r\nRATE=3\r\nTIMEOUT=1\r\n"
    "[INTERVAL]\r\nRETRY=3\r\nRETRYTIME=1\r\n";

struct PauseCase {
  const char* name;
  Reader reader;  // of DT200..201, whose answer pauses
  int after;      // characters of the answer before the pause (of 17)
  bool sent_again;  // its frame goes out again during the pause (not a text for one try)
};

void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.name; }

class PausedAnswerTest : public StalledSimulatorWorld, public ::testing::TestWithParam<PauseCase> {
 protected:
  // The PLC answers 200 ms after each frame; the answer to the first read
  // of DT200 stops after its first characters for 2.6 s, long enough for
  // the frame to be sent twice more meanwhile.
  void SetUp() override {
    const std::string pause =
        "pause=2600 after=" + std::to_string(GetParam().after) + " command=RDD00200 times=1";
    start_world({"--line-time", "--turnaround", "200", "--fault", pause}, kResendingPacedSettings);
  }
  void TearDown() override { stop_world(); }
};

// DT200, DT110 and DT120 hold values of their own. The read of DT200 gets
// its own values or fails; the reads of DT110 and DT120 after it get
// theirs, never the answer to a copy of an earlier frame.
TEST_P(PausedAnswerTest, TheReadsAfterItGetTheirOwnValues) {
  const PauseCase& c = GetParam();
  const std::pair<int, std::vector<std::int16_t>> held[] = {
      {200, {7200, 7201}}, {110, {5110, 5111}}, {120, {5120, 5121}}};
  for (auto [first, words] : held) {
    ASSERT_EQ(QorWrdWrite(&record_, kStation, kDeviceDT, static_cast<std::int16_t>(first), kNoBank,
                          2, words.data()),
              kOk);
  }
  int result = 0;
  std::vector<std::int16_t> values = c.reader.read(record_, 200, result);
  if (result == kOk) {
    EXPECT_EQ(word_digits(values), word_digits(held[0].second))
        << "the paused read of DT200 returned 0 with values it does not hold";
  }
  for (const auto& [first, words] : std::span(held).subspan(1)) {
    values = word_read(record_, first, result);
    EXPECT_EQ(result, kOk) << "the read of DT" << first;
    EXPECT_EQ(word_digits(values), word_digits(words))
        << "the read of DT" << first << " returned values it does not hold";
  }
  // The frame went out again while its answer was paused (nothing whole
  // came before the pause ended), unless it was sent for one try. How
  // often depends on how soon the manager's re-sends went: at least once.
  const auto log = task_.simulator().frame_log();
  ASSERT_TRUE(log);
  std::size_t copies = 0;
  for (const plcsim::LogEntry& entry : *log) {
    if (entry.direction == plcsim::Direction::received &&
        entry.text.find("#RDD0020000201") != std::string::npos) {
      ++copies;
    }
  }
  if (c.sent_again) {
    EXPECT_GE(copies, 2u) << "the read of DT200 and its copies";
  } else {
    EXPECT_EQ(copies, 1u) << "the read of DT200 for one try";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, PausedAnswerTest,
    ::testing::Values(
        // "%01$" | "RD" and the digits | check code | CR
        PauseCase{"WordRead_AfterStart", {"word read", word_read}, 4, true},
        PauseCase{"WordRead_InTheData", {"word read", word_read}, 10, true},
        PauseCase{"WordRead_BeforeTheCr", {"word read", word_read}, 16, true},
        PauseCase{"RawText_InTheData", {"raw text", raw_text_read_at}, 10, true},
        PauseCase{"RawTextForOneTry_InTheData", {"raw text for one try", raw_one_try_read_at}, 10,
                  false}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

class UnheardFramesOfManyShapes : public StalledSimulatorWorld, public ::testing::Test {
 protected:
  static constexpr int kFrames = 1100;
  // The station hears none of the word reads it gets first.
  void SetUp() override {
    start_world({"--fault", "no-answer command=RDD times=" + std::to_string(kFrames)});
  }
  void TearDown() override { stop_world(); }
};

// Frames sent without a reply, reads of 1 to 40 words in turn, that the
// station never heard: every answer shape a settle frame's word read can
// have is owed, many times over. Once the station answers, at most three
// reads are refused and none gets another frame's values.
TEST_F(UnheardFramesOfManyShapes, AStationThatAnswersIsRightWithinThreeReads) {
  constexpr int kReads = 40;
  hold_words(300, 2 * kReads);
  for (int i = 0; i < kFrames; ++i) {
    const int words = i % 40 + 1;
    char frame[32];
    std::snprintf(frame, sizeof frame, "%%01#RDD00100%05d**\r", 100 + words - 1);
    ASSERT_EQ(QorSendRec02(&record_, kStation, 0, frame, nullptr), kOk) << "frame " << i;
  }
  // Every one of them reached the station and went unheard.
  const auto unheard = [this] {
    const auto log = task_.simulator().frame_log();
    if (!log) return std::size_t{0};
    return static_cast<std::size_t>(
        std::count_if(log->begin(), log->end(), [](const plcsim::LogEntry& entry) {
          return entry.note.find("no-answer") != std::string::npos;
        }));
  };
  ASSERT_TRUE(testsupport::eventually([&] { return unheard() == kFrames; }, 60000))
      << unheard() << " frames unheard";
  int refused = 0;
  for (int i = 0; i < kReads; ++i) {
    const int first = 300 + 2 * i;
    int result = 0;
    const std::vector<std::int16_t> values = word_read(record_, first, result);
    if (result == kErrNoReply) {
      ++refused;
      continue;
    }
    EXPECT_EQ(result, kOk) << "the read of DT" << first;
    if (result == kOk) {
      EXPECT_EQ(word_digits(values), word_digits(held_words(first, 2)))
          << "the read of DT" << first << " returned 0 with values it does not hold";
    }
  }
  EXPECT_LE(refused, 3) << "reads refused once the station answers";
}

}  // namespace
