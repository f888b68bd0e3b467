// The repeat request ("#RQ") and the frames that settle a link unit, with
// the built programs: the caller's tasks in this process, the manager
// program, and the simulator behind a serial line, the USB port, a modem
// or an Ethernet unit (with and without the unit header).
// - A caller whose frame the station never heard asks for its answer
//   again after another task's frame reached the station: whatever the
//   station repeats is that task's, so the request ends with the line's
//   no-reply code, stores nothing and sends nothing.
// - A link unit ("AA") that lost an address read, and answers no other
//   read or only some, is right at once: its address reads end 0 with its
//   address, and it is sent nothing but address reads.
// - A frame whose every reply came spoilt or cut was heard by the station:
//   the repeat request gets that frame's answer, even where it looks just
//   like the answer before it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "e2e_fixture.h"
#include "line_world.h"
#include "plccmd/word_commands.h"
#include "plclink/blocks.h"
#include "plclink/codes.h"
#include "plclink/network.h"
#include "plclink/numbered.h"
#include "plcsim/check_code.h"
#include "plcsim/simulator.h"

namespace {

using namespace plclink;
using e2e_test::Line;
using e2e_test::line_name;
using e2e_test::LineWorld;
using e2e_test::on_ethernet;

constexpr std::int16_t kStation = 1;
constexpr std::int16_t kLinkUnit = 1000;  // "AA" for the link-unit commands
constexpr std::int16_t kNoBank = -1;

int write_words(OpenRecord& task, int first, std::array<std::int16_t, 2> words) {
  return QorWrdWrite(&task, kStation, kDeviceDT, static_cast<std::int16_t>(first), kNoBank, 2,
                     words.data());
}

int read_words(OpenRecord& task, int first, std::array<std::int16_t, 2>& words) {
  return QorWrdRead(&task, kStation, kDeviceDT, static_cast<std::int16_t>(first), kNoBank, 2,
                    words.data());
}

constexpr std::array<std::int16_t, 2> kDt600 = {0x000B, 0x000C};
constexpr std::array<std::int16_t, 2> kDt700 = {0x0033, 0x0016};
constexpr std::array<std::int16_t, 2> kDt800 = {0x0044, 0x0017};
constexpr std::array<std::int16_t, 2> kDt2100 = {0x0055, 0x0018};

// What the station answers, as a text request leaves it in the reply area
// (from the "$").
std::string stored_answer(std::string_view content) {
  return plcsim::add_check_code("%01" + std::string(content)).substr(3);
}

// The repeat request for the task's frame before it, as a caller sends it.
struct RepeatForm {
  const char* name;
  int (*send)(OpenRecord& task);
};

// As the program upload and the comment read send it: a text request for
// one try.
int repeat_for_one_try(OpenRecord& task) {
  auto request = e2e_test::task_request(task, "%01#RQ", kRequestOneTry);
  return e2e_test::send_task_request(task, REQ_TEXT, *request);
}

// As a user's program passes its own frame, with the manager's re-sends.
int repeat_with_resends(OpenRecord& task) {
  std::array<char, kReplyReadSize> reply{};
  return QorSendRec02(&task, kStation, 0, plcsim::add_check_code("%01#RQ").c_str(), reply.data());
}

void PrintTo(const RepeatForm& form, std::ostream* out) {
  *out << form.name;
}

constexpr RepeatForm kRepeatForms[] = {{"ForOneTry", repeat_for_one_try},
                                       {"WithResends", repeat_with_resends}};

// ---------------------------------------------------------------------------
// A repeat request after another task's frame.

// What the second task sends between the first task's failed write and its
// repeat request.
enum class Between { read, write, nothing };

const char* between_name(Between between) {
  switch (between) {
    case Between::read:
      return "AfterAnotherTasksRead";
    case Between::write:
      return "AfterAnotherTasksWrite";
    case Between::nothing:
      return "AfterNothingElse";
  }
  return "?";
}

void PrintTo(Between between, std::ostream* out) {
  *out << between_name(between);
}

using OtherTaskCase = std::tuple<Line, Between, RepeatForm>;

class RepeatAfterAnotherTasksFrame : public ::testing::TestWithParam<OtherTaskCase> {
 protected:
  void SetUp() override {
    world_.start(2);
    ASSERT_TRUE(world_.sim().faults().add_text("no-answer command=WDD0070000701 times=all").ok());
  }
  LineWorld world_{std::get<Line>(GetParam())};
};

// Task 1 writes DT600, then DT700, which the station never hears. Task 2
// reads DT600 or writes DT800, and its answer is the last the station
// gave. Task 1's repeat request ends with the line's no-reply code before
// anything goes, and its reply area stays empty: never task 2's values
// or its "$WD" handed over for the write the station never heard. With
// nothing between, the repeat request goes (the station's repeat is
// DT600's "$WD", which is no answer to DT700 either), except on an
// Ethernet client, where the failed write closed the connection the
// station heard it on.
TEST_P(RepeatAfterAnotherTasksFrame, EndsWithNoReplyAndHandsNothingOver) {
  const auto [line, between, form] = GetParam();
  OpenRecord& first = world_.task(1);
  OpenRecord& second = world_.task(2);
  ASSERT_EQ(write_words(first, 600, kDt600), 0);
  ASSERT_EQ(write_words(first, 700, kDt700), world_.no_reply());
  if (between == Between::read) {
    std::array<std::int16_t, 2> words{};
    ASSERT_EQ(read_words(second, 600, words), 0);
    ASSERT_EQ(words, kDt600);
  } else if (between == Between::write) {
    ASSERT_EQ(write_words(second, 800, kDt800), 0);
  }

  world_.clear_reply_area(1);
  EXPECT_EQ(form.send(first), world_.no_reply());
  EXPECT_EQ(world_.reply_area(1), "") << "nothing is handed over";
  const bool goes = between == Between::nothing && !on_ethernet(line);
  EXPECT_EQ(world_.frames_of("RQ").size(), goes ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Lines, RepeatAfterAnotherTasksFrame,
                         ::testing::Combine(::testing::Values(Line::serial, Line::usb,
                                                              Line::ethernet, Line::ethernet_bare),
                                            ::testing::Values(Between::read, Between::write,
                                                              Between::nothing),
                                            ::testing::ValuesIn(kRepeatForms)),
                         [](const ::testing::TestParamInfo<OtherTaskCase>& info) {
                           return std::string(line_name(std::get<Line>(info.param))) + "_" +
                                  between_name(std::get<Between>(info.param)) + "_" +
                                  std::get<RepeatForm>(info.param).name;
                         });

// ---------------------------------------------------------------------------
// A link unit that lost an address read and answers few other reads.

struct UnansweredReads {
  const char* name;
  std::vector<std::string> faults;
};

void PrintTo(const UnansweredReads& c, std::ostream* out) {
  *out << c.name;
}

using LinkUnitCase = std::tuple<Line, UnansweredReads>;

class LinkUnitSettling : public ::testing::TestWithParam<LinkUnitCase> {
 protected:
  void SetUp() override {
    world_.start(1);
    unit_.address = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    world_.sim().model().set_link_unit(kStation, unit_);
  }
  LineWorld world_{std::get<Line>(GetParam())};
  plcsim::LinkUnit unit_;
};

// The unit never hears the first copy of its first address read, and never
// answers the reads of the row (its first link's information, its network
// table, its status). Its address reads all carry its addresses, so the
// one it owes needs no settling before the next: six address reads end 0
// with its address (the first through its re-send), and nothing but
// address reads goes to it, never "#39", which it is not sent otherwise.
TEST_P(LinkUnitSettling, AddressReadsGetTheAddressAndTheUnitGetsOnlyItsOwnReads) {
  const UnansweredReads& unanswered = std::get<UnansweredReads>(GetParam());
  ASSERT_TRUE(world_.sim().faults().add_text("no-answer command=LA times=1").ok());
  for (const std::string& fault : unanswered.faults) {
    ASSERT_TRUE(world_.sim().faults().add_text(fault).ok()) << fault;
  }
  for (int i = 0; i < 6; ++i) {
    std::array<std::uint8_t, 7> address{};
    EXPECT_EQ(QorLA(&world_.task(1), kLinkUnit, address.data()), 0) << "address read " << i;
    EXPECT_EQ(address, unit_.address) << "address read " << i;
  }
  for (const plcsim::LogEntry& entry :
       world_.sim().frame_log().entries(plcsim::Direction::received)) {
    const std::string_view text = std::string_view(entry.text).substr(0, entry.text.find('\r'));
    EXPECT_TRUE(text.starts_with("%AA#LA")) << text << ": more than the unit's address reads";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinkUnitSettling,
    ::testing::Combine(
        ::testing::Values(Line::serial, Line::usb, Line::ethernet_server),
        ::testing::Values(
            UnansweredReads{"LinkInformation", {"no-answer command=39 times=all"}},
            UnansweredReads{"LinkInformationAndNetworkTable",
                            {"no-answer command=39 times=all", "no-answer command=34 times=all"}},
            // Only its address read answered.
            UnansweredReads{"AllButItsAddress",
                            {"no-answer command=39 times=all", "no-answer command=34 times=all",
                             "no-answer command=EX00RT10 times=all"}})),
    [](const ::testing::TestParamInfo<LinkUnitCase>& info) {
      return std::string(line_name(std::get<Line>(info.param))) + "_" +
             std::get<UnansweredReads>(info.param).name;
    });

// ---------------------------------------------------------------------------
// A repeat request of a frame whose replies all came spoilt or cut.

struct FailingFrame {
  const char* name;
  // The frames answered well before it.
  int (*before)(OpenRecord& task);
  // The frame whose every reply the simulator spoils, the command its
  // fault names, and what the station answers it.
  int (*failing)(OpenRecord& task);
  const char* command;
  const char* answer;
};

int two_writes(OpenRecord& task) {
  const int first = write_words(task, 600, kDt600);
  return first != 0 ? first : write_words(task, 2100, kDt2100);
}
int write_dt700(OpenRecord& task) {
  return write_words(task, 700, kDt700);
}
int read_dt600(OpenRecord& task) {
  std::array<std::int16_t, 2> words{};
  const int result = read_words(task, 600, words);
  return result != 0 || words == kDt600 ? result : kErrBadReply;
}
int write_dt600_and_read_it(OpenRecord& task) {
  const int written = write_words(task, 600, kDt600);
  return written != 0 ? written : read_dt600(task);
}

void PrintTo(const FailingFrame& frame, std::ostream* out) {
  *out << frame.name;
}

// Every write's answer looks alike; so do two reads of the same words.
constexpr FailingFrame kFailingFrames[] = {
    {"WriteAfterWrites", two_writes, write_dt700, "WDD0070000701", "$WD"},
    {"SameReadTwice", write_dt600_and_read_it, read_dt600, "RDD0060000601", "$RD0B000C00"},
};

struct Spoil {
  const char* name;
  const char* kind;
  int result;  // of the failing frame
};

constexpr Spoil kSpoils[] = {{"WrongCheckCode", "wrong-check", kErrCheckCode},
                             {"Cut", "cut", kErrReplyCut}};

void PrintTo(const Spoil& spoil, std::ostream* out) {
  *out << spoil.name;
}

using SpoiltCase = std::tuple<Line, FailingFrame, Spoil>;

class RepeatOfASpoiltAnswer : public ::testing::TestWithParam<SpoiltCase> {
 protected:
  void SetUp() override { world_.start(1); }
  LineWorld world_{std::get<Line>(GetParam())};
};

// Every copy of the frame was answered, its reply spoilt on the line or
// cut, while the station owed nothing before it: the station heard it, and
// the repeat request (as the program upload sends it) ends 0 with that
// frame's answer. The read after it gets its own values.
TEST_P(RepeatOfASpoiltAnswer, GetsTheFramesAnswer) {
  const auto [line, frame, spoil] = GetParam();
  OpenRecord& task = world_.task(1);
  ASSERT_EQ(frame.before(task), 0);
  const std::string fault = std::string(spoil.kind) + " command=" + frame.command + " times=all";
  ASSERT_TRUE(world_.sim().faults().add_text(fault).ok()) << fault;
  ASSERT_EQ(frame.failing(task), spoil.result);

  world_.clear_reply_area(1);
  EXPECT_EQ(repeat_for_one_try(task), 0);
  EXPECT_EQ(world_.reply_area(1), stored_answer(frame.answer));
  EXPECT_EQ(world_.frames_of("RQ").size(), 1u);

  world_.sim().faults().clear();
  world_.sim().model().set_word(kStation, plcsim::Area::DT, 2100, 0x0321);
  world_.sim().model().set_word(kStation, plcsim::Area::DT, 2101, 0x0123);
  std::array<std::int16_t, 2> words{};
  EXPECT_EQ(read_words(task, 2100, words), 0);
  EXPECT_EQ(words, (std::array<std::int16_t, 2>{0x0321, 0x0123}));
}

INSTANTIATE_TEST_SUITE_P(Lines, RepeatOfASpoiltAnswer,
                         ::testing::Combine(::testing::Values(Line::serial, Line::usb, Line::modem),
                                            ::testing::ValuesIn(kFailingFrames),
                                            ::testing::ValuesIn(kSpoils)),
                         [](const ::testing::TestParamInfo<SpoiltCase>& info) {
                           return std::string(line_name(std::get<Line>(info.param))) + "_" +
                                  std::get<FailingFrame>(info.param).name + "_" +
                                  std::get<Spoil>(info.param).name;
                         });

}  // namespace
