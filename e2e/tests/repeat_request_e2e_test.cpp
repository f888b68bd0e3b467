// The repeat request ("#RQ") and the frames that settle a link unit, with
// the built programs: the caller's tasks in this process, the manager
// program, and the simulator behind a serial line, the USB port, a modem
// or an Ethernet unit (with and without the unit header).
// - A caller whose frame the station never heard asks for its answer
//   again after another task's frame reached the station: whatever the
//   station repeats is that task's, so the request ends with the line's
//   no-reply code, stores nothing and sends nothing.
// - A link unit ("AA") that lost an address read and never answers one of
//   the reads it may be settled with is right again within a request: its
//   address reads end 0 with its address, and it is never sent a read it
//   is not sent otherwise (its link information, "#39").
// - A frame whose every reply came spoilt or cut was heard by the station:
//   the repeat request gets that frame's answer, even where it looks just
//   like the answer before it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "e2e_fixture.h"
#include "ethernet_fixture.h"
#include "platform/endpoint.h"
#include "plccmd/word_commands.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/network.h"
#include "plclink/numbered.h"
#include "plclink/task_lifecycle.h"
#include "plclink/transport.h"
#include "plcsim/check_code.h"
#include "plcsim/simulator.h"
#include "private_install.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

using namespace plclink;

constexpr std::int16_t kStation = 1;
constexpr std::int16_t kLinkUnit = 1000;  // "AA" for the link-unit commands
constexpr std::int16_t kNoBank = -1;

enum class Line { serial, usb, modem, ethernet, ethernet_bare };

const char* line_name(Line line) {
  switch (line) {
    case Line::serial:
      return "Serial";
    case Line::usb:
      return "Usb";
    case Line::modem:
      return "Modem";
    case Line::ethernet:
      return "EthernetWithHeader";
    case Line::ethernet_bare:
      return "EthernetWithoutHeader";
  }
  return "?";
}

void PrintTo(Line line, std::ostream* out) {
  *out << line_name(line);
}

bool on_ethernet(Line line) {
  return line == Line::ethernet || line == Line::ethernet_bare;
}

// "E2E" dials its modem at the start; one re-send of a frame.
const char* const kModemSettings =
    "[SOFTNAME]\r\nE2E=501\r\n"
    "[MODEM1]\r\nDIALNO=0123\r\nDIALMODE=1\r\nATINIT=ATE0V1S0=0S12=25\r\nATEND=ATS0=0\r\n"
    "PLCOUT=1\r\nMODEMOUT=30\r\nRTSCTL=0\r\n"
    "[INTERVAL]\r\nRETRY=1\r\nRETRYTIME=1\r\n";

plcsim::SimulatorOptions simulator_for(Line line) {
  plcsim::SimulatorOptions options;
  if (on_ethernet(line)) {
    options.tcp_server = plcsim::TcpAddress{"127.0.0.1", 0};
  } else {
    options.pty = true;
    options.usb = line == Line::usb;
    options.modem = line == Line::modem;
  }
  return options;
}

// The caller's program "E2E" on one kind of line, a reply waited for a
// second (the modem's PLCOUT alike) and frames sent again, with the
// simulator of this process behind it. Its tasks are closed and its
// manager has ended when the world goes, so that the next world of the
// process gets a manager of its own.
class LineWorld {
 public:
  explicit LineWorld(Line line) : line_(line), sim_(simulator_for(line)) {}
  ~LineWorld() {
    for (OpenRecord& task : tasks_) {
      if (task.task_number != 0) {
        EXPECT_EQ(QorClose(&task), 0);
      }
    }
    if (manager_ != 0) {
      EXPECT_TRUE(testsupport::eventually(
          [&] { return QorGetDataHandle(nullptr)->manager_windows[manager_ - 1] == 0; }, 30000));
    }
    if (line_ == Line::usb) ::unsetenv("PLCSUITE_USB");
  }

  // The simulator and `count` tasks of "E2E" on its line.
  void start(int count) {
    ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
    ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
    ASSERT_TRUE(sim_.start().ok());
    install();
    auto token = platform::LivenessToken::create();
    ASSERT_TRUE(token);
    window_ = std::move(token.value());
    tasks_.resize(static_cast<std::size_t>(count));
    for (OpenRecord& task : tasks_) {
      ASSERT_EQ(QorFileOpen(&task, "E2E"), 0);
      ASSERT_EQ(QorStart(window_->id(), &task), 0);
      if (manager_ == 0) manager_ = task.manager_index;
      ASSERT_EQ(int{task.manager_index}, manager_) << "one manager for the line";
    }
    if (on_ethernet(line_)) {
      ASSERT_GE(manager_, kManagerEtherFirst);
    } else {
      ASSERT_EQ(manager_, line_ == Line::usb ? kManagerUsb : kManagerComFirst);
    }
  }

  OpenRecord& task(int n) { return tasks_[static_cast<std::size_t>(n - 1)]; }
  plcsim::Simulator& sim() { return sim_; }
  // What a frame left without a whole reply ends with on this line.
  int no_reply() const { return on_ethernet(line_) ? kErrEtherNoReply : kErrNoReply; }

  // The frames of a command (the text after "#", such as "RQ") that
  // reached the simulator.
  std::vector<std::string> frames_of(std::string_view command) {
    const std::string marked = "#" + std::string(command);
    std::vector<std::string> frames;
    for (const plcsim::LogEntry& entry : sim_.frame_log().entries(plcsim::Direction::received)) {
      if (entry.text.find(marked) != std::string::npos) frames.push_back(entry.text);
    }
    return frames;
  }

  // The task's reply area, to its first NUL.
  std::string reply_area(int n) {
    std::string area(kReplyReadSize, '\0');
    QorInterGetData(task(n).task_number, static_cast<std::int32_t>(area.size()), area.data());
    return area.substr(0, area.find('\0'));
  }
  void clear_reply_area(int n) { QorInterSetData(task(n).task_number, 1, ""); }

 private:
  void install() {
    const std::filesystem::path folder = testsupport::make_temp_dir("install");
    switch (line_) {
      case Line::serial:
        e2e::install_privately(folder, e2e_test::kSettings, e2e_test::kPlcTable);
        e2e::point_com_port(1, sim_.pty_path());
        break;
      case Line::modem:
        e2e::install_privately(folder, kModemSettings, e2e_test::kPlcTable);
        e2e::point_com_port(1, sim_.pty_path());
        break;
      case Line::usb: {
        e2e::install_privately(folder, "[SOFTNAME]\r\nE2E=20\r\n[USB-DV]\r\nTIMEOUT=1\r\n",
                               e2e_test::kPlcTable);
        // The device file is a link of the test's own to the simulator's
        // pseudo-terminal.
        const std::filesystem::path device = testsupport::make_temp_dir("usb") / "ttyACM0";
        std::filesystem::create_symlink(sim_.pty_path(), device);
        ::setenv("PLCSUITE_USB", device.c_str(), 1);
        break;
      }
      case Line::ethernet:
      case Line::ethernet_bare: {
        e2e_test::EtherSettings settings;
        settings.header = line_ == Line::ethernet ? 1 : 2;
        e2e::install_privately(folder, e2e_test::ether_settings_text(sim_.tcp_port(), settings),
                               e2e_test::kPlcTable);
        break;
      }
    }
  }

  Line line_;
  plcsim::Simulator sim_;
  std::unique_ptr<platform::LivenessToken> window_;
  std::vector<OpenRecord> tasks_;
  int manager_ = 0;
};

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
// A link unit that leaves one of its settle frames unanswered.

struct UnansweredRead {
  const char* name;
  std::vector<std::string> faults;
  // Address reads that may end with no reply while the unit is settled.
  int refused_at_most;
};

void PrintTo(const UnansweredRead& c, std::ostream* out) {
  *out << c.name;
}

using LinkUnitCase = std::tuple<Line, UnansweredRead>;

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
// answers the read of its first link's information, nor, in a row, its
// network table read. It is settled only with its address, network table
// and status reads, which it is sent anyway: four address reads end 0 with
// its address (the first through its re-send), or, while the network table
// read it leaves unanswered is tried, with no reply once.
TEST_P(LinkUnitSettling, AddressReadsGetTheAddressAndTheUnitGetsOnlyItsOwnReads) {
  const UnansweredRead& unanswered = std::get<UnansweredRead>(GetParam());
  ASSERT_TRUE(world_.sim().faults().add_text("no-answer command=LA times=1").ok());
  for (const std::string& fault : unanswered.faults) {
    ASSERT_TRUE(world_.sim().faults().add_text(fault).ok()) << fault;
  }
  int refused = 0;
  for (int i = 0; i < 4; ++i) {
    std::array<std::uint8_t, 7> address{};
    const int result = QorLA(&world_.task(1), kLinkUnit, address.data());
    if (result == world_.no_reply() && refused < unanswered.refused_at_most && i < 3) {
      ++refused;
      continue;
    }
    EXPECT_EQ(result, 0) << "address read " << i;
    EXPECT_EQ(address, unit_.address) << "address read " << i;
  }
  for (const plcsim::LogEntry& entry :
       world_.sim().frame_log().entries(plcsim::Direction::received)) {
    const std::string_view text = std::string_view(entry.text).substr(0, entry.text.find('\r'));
    EXPECT_TRUE(text.starts_with("%AA#LA") || text.starts_with("%AA#34") ||
                text.starts_with("%AA#EX00RT10"))
        << text << ": a read the unit is not sent otherwise";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinkUnitSettling,
    ::testing::Combine(
        ::testing::Values(Line::serial, Line::usb),
        ::testing::Values(UnansweredRead{"LinkInformation", {"no-answer command=39 times=all"}, 0},
                          UnansweredRead{
                              "LinkInformationAndNetworkTable",
                              {"no-answer command=39 times=all", "no-answer command=34 times=all"},
                              1})),
    [](const ::testing::TestParamInfo<LinkUnitCase>& info) {
      return std::string(line_name(std::get<Line>(info.param))) + "_" +
             std::get<UnansweredRead>(info.param).name;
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
