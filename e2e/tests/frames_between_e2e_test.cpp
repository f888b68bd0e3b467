// Every request kind a task can send, put between a frame and the answer
// that frame is owed, on every kind of line, with the built programs: the
// caller's tasks in this process, the manager program, and the simulator
// behind a serial line, the USB port, a modem, an Ethernet unit (with and
// without the unit header, and one that connects to the manager in server
// mode) or a network-H board. A frame that reaches a station without the
// manager knowing whose it is lets another request take its answer; these
// tables catch every path that writes one so, including one added later.
// - A repeat request after another request never ends 0: task 1's write
//   was never heard, then another request reaches the station, and task
//   1's repeat request (as the program upload sends it, or as a user's
//   program sends its own frame) ends with an error, its reply area empty.
//   The station refuses the other request's read ("!61"), since a refusal
//   may answer any frame: taken by the repeat request it would pass for
//   the write's own answer, where a read's values never could.
// - A request takes only its own answer while another frame still owes
//   its answer (a read of DT600 sent without reading its reply, or whose
//   answer comes late): it ends 0 with exactly its own answer (a read of
//   DT800), or with the result its kind has on that line, never with
//   DT600's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e_fixture.h"
#include "line_world.h"
#include "plccmd/word_commands.h"
#include "plclink/blocks.h"
#include "plclink/check_code.h"
#include "plclink/codes.h"
#include "plclink/numbered.h"
#include "plcsim/answer_hold.h"
#include "plcsim/simulator.h"
#include "testsupport/wait.h"
#include "word_digits.h"

namespace {

using namespace plclink;
using e2e_test::Line;
using e2e_test::LineWorld;
using e2e_test::on_ethernet;
using e2e_test::Resends;
using e2e_test::word_digits;

constexpr std::int16_t kStation = 1;
constexpr std::int16_t kEveryStation = 255;
constexpr std::int16_t kNoBank = -1;

constexpr std::array<std::int16_t, 2> kDt600 = {0x000B, 0x000C};
constexpr std::array<std::int16_t, 2> kDt700 = {0x0033, 0x0016};
constexpr std::array<std::int16_t, 2> kDt800 = {0x0044, 0x0017};

const std::string kReadDt600 = "%01#RDD0060000601";
const std::string kReadDt800 = "%01#RDD0080000801";
const std::string kWriteDt700 = "%01#WDD0070000701" + word_digits(kDt700);
const std::string kRepeat = "%01#RQ";
// A route with one station in each of its two lists (a head alone,
// announcing lists that do not follow, is refused as malformed).
const std::string kRoute = "%01#LC01080501010203";
const std::string kRouteCleared = "%01#LC0000000000";

// The station's answer to the read of DT800, and what the one to DT600
// carries.
const std::string kDt800Answer = with_check_code("%01$RD" + word_digits(kDt800));
const std::string kDt600Data = word_digits(kDt600);

// What a request carries.
enum class Carries {
  text,           // a frame's text: the manager adds its check code and CR
  raw_text,       // a raw text: framed by the manager, but on Ethernet the
                  // caller's whole message (check code and CR its own)
  whole,          // the caller's bytes, check code and CR included
  route,          // a routing frame, left in force
  route_cleared,  // a routing frame, then the one that clears it
  every_station,  // a write of DT800 to every station
  monitor,        // a monitor request of DT800 and DT801
  repeat,         // the repeat request
};

struct Kind {
  std::string name;
  std::uint32_t request;
  Carries carries;
  std::uint16_t flags = 0;
  // A stray byte before the frame's start character.
  std::string stray;
  // Sent by the caller (task 1) itself, not by another task.
  bool callers_own = false;
  // The caller is a user's program, not the program upload: its failed
  // write is a word write with the manager's tries and re-sends as the
  // settings give them, and its repeat request goes with the re-sends.
  bool users_program = false;
};

Kind kind_of(std::string name, std::uint32_t request, Carries carries, std::uint16_t flags = 0,
             bool callers_own = false) {
  return Kind{std::move(name), request, carries, flags, "", callers_own, false};
}

bool is_phs(const Kind& kind) {
  return kind.request >= REQ_PHS && kind.request <= REQ_PHS_LAST;
}

// The kinds, each frame-carrying one also after a line feed and after a
// space.
std::vector<Kind> kinds() {
  const std::vector<Kind> framed = {
      kind_of("Text", REQ_TEXT, Carries::text),
      kind_of("RawFrame50", REQ_ROUTED_RAW, Carries::text),
      kind_of("RawText100", REQ_RAW, Carries::raw_text),
      kind_of("RawText100AsIs", REQ_RAW, Carries::whole, kRequestRawStationMinus1),
      kind_of("RawText101", REQ_RAW_P3, Carries::raw_text),
      kind_of("RawBytes110", REQ_RAW_DATA, Carries::whole),
      kind_of("Image120", REQ_IMAGE, Carries::raw_text),
      kind_of("Phs51", REQ_PHS, Carries::text),
      kind_of("Phs52", REQ_PHS + 1, Carries::whole),
      // A PLC's answer is never the framed answer kind 53 waits for: one
      // try, not the three repeats of a checked frame.
      kind_of("Phs53", REQ_PHS + 2, Carries::whole, kRequestOneTry),
      kind_of("Phs54", REQ_PHS + 3, Carries::whole),
      kind_of("Phs55", REQ_PHS_LAST, Carries::text),
  };
  std::vector<Kind> all = framed;
  for (const auto& [stray, name] : {std::pair{"\n", "AfterLineFeed"}, std::pair{" ", "AfterSpace"}}) {
    for (Kind kind : framed) {
      kind.name += name;
      kind.stray = stray;
      all.push_back(kind);
    }
  }
  const std::vector<Kind> others = {
      kind_of("Route", REQ_ROUTE, Carries::route),
      kind_of("RouteSetAndCleared", REQ_ROUTE, Carries::route_cleared),
      kind_of("EveryStation", REQ_TEXT, Carries::every_station),
      kind_of("Monitor", REQ_MONITOR, Carries::monitor),
      kind_of("RepeatRequest", REQ_TEXT, Carries::repeat, kRequestOneTry),
      kind_of("UnreadRepeatRequest", REQ_TEXT, Carries::repeat, kRequestNoReply),
      kind_of("OwnRepeatRequest", REQ_TEXT, Carries::repeat, kRequestOneTry, true),
      kind_of("OwnUnreadRepeatRequest", REQ_TEXT, Carries::repeat, kRequestNoReply, true),
  };
  all.insert(all.end(), others.begin(), others.end());
  // The repeat requests also between a user's program's failed write and
  // its repeat request.
  for (const Kind& kind : others) {
    if (kind.carries != Carries::repeat) continue;
    Kind users = kind;
    users.name += "_UsersProgram";
    users.users_program = true;
    all.push_back(users);
  }
  return all;
}

const std::vector<Kind>& all_kinds() {
  static const std::vector<Kind> all = kinds();
  return all;
}

constexpr Line kLines[] = {Line::serial,   Line::usb,           Line::modem,
                           Line::ethernet, Line::ethernet_bare, Line::ethernet_server,
                           Line::board};

// The read of DT800 (or its bytes) as the kind carries it on the line.
std::string frame_for(const Kind& kind, Line line) {
  const bool whole =
      kind.carries == Carries::whole || (kind.carries == Carries::raw_text && on_ethernet(line));
  return kind.stray + (whole ? with_check_code(kReadDt800) : kReadDt800);
}

int send_text(OpenRecord& task, std::uint32_t request_kind, std::string_view data,
              std::uint16_t flags) {
  auto request = e2e_test::task_request(task, data, flags);
  return e2e_test::send_task_request(task, request_kind, *request);
}

int send_route(OpenRecord& task, const std::string& text) {
  std::array<char, kReplyReadSize> reply{};
  return QorSendRec02(&task, kStation, kSendRecRoute, with_check_code(text).c_str(), reply.data());
}

// Sends the kind from task `n`; the request's result.
int send_kind(LineWorld& world, int n, const Kind& kind) {
  OpenRecord& task = world.task(n);
  switch (kind.carries) {
    case Carries::route:
      return send_route(task, kRoute);
    case Carries::route_cleared: {
      const int set = send_route(task, kRoute);
      return set != kOk ? set : send_route(task, kRouteCleared);
    }
    case Carries::every_station: {
      std::array<std::int16_t, 2> words = kDt800;
      return QorWrdWrite(&task, kEveryStation, kDeviceDT, 800, kNoBank, 2, words.data());
    }
    case Carries::monitor: {
      // The word list: one name a slot of 120 bytes; no contacts.
      constexpr std::size_t kSlot = 120;
      constexpr std::string_view kWords[] = {"%01#MDD00800", "%01#MDD00801"};
      auto request = e2e_test::task_request(task, "");
      for (std::size_t slot = 0; slot < std::size(kWords); ++slot) {
        std::memcpy(request->data + slot * kSlot, kWords[slot].data(), kWords[slot].size());
      }
      request->data_length = 0;
      return e2e_test::send_task_request(task, REQ_MONITOR, *request);
    }
    case Carries::repeat:
      return send_text(task, REQ_TEXT, kRepeat, kind.flags);
    default:
      return send_text(task, kind.request, frame_for(kind, world.line()), kind.flags);
  }
}

// The repeat request as the program upload sends it: a text request for
// one try.
int repeat_for_one_try(OpenRecord& task) {
  return send_text(task, REQ_TEXT, kRepeat, kRequestOneTry);
}

// The repeat request as a user's program passes its own frame, with the
// manager's re-sends.
int repeat_with_resends(OpenRecord& task) {
  std::array<char, kReplyReadSize> reply{};
  return QorSendRec02(&task, kStation, 0, with_check_code(kRepeat).c_str(), reply.data());
}

// Shows bytes with their control characters spelt out.
std::string shown(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      text += hex;
    } else {
      text += c;
    }
  }
  return text + "\"";
}

// The frames the station heard from the `from`-th on, for a failure's
// message.
std::string frames_since(LineWorld& world, std::size_t from) {
  const std::vector<std::string> frames = world.frames_received();
  std::string text;
  for (std::size_t i = from; i < frames.size(); ++i) text += "\n  " + shown(frames[i]);
  return text.empty() ? " none" : text;
}

struct Row {
  Line line;
  const Kind* kind;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << e2e_test::line_name(row.line) << ", " << row.kind->name;
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  return std::string(e2e_test::line_name(info.param.line)) + "_" + info.param.kind->name;
}

// ---------------------------------------------------------------------------
// A repeat request after another request.

// Every kind on every line, also where it sends nothing (PHS requests off
// the serial and modem lines, raw bytes on a board, a route in the unit
// header), except in server mode: each task has a connection of its own
// there and the unit makes one, so no other task's frame can reach the
// station the caller talks to, and only the caller's own repeat requests
// can come between.
std::vector<Row> repeat_rows() {
  std::vector<Row> rows;
  for (const Line line : kLines) {
    for (const Kind& kind : all_kinds()) {
      if (line == Line::ethernet_server && !kind.callers_own) continue;
      rows.push_back({line, &kind});
    }
  }
  return rows;
}

class RepeatRequestAfterAnotherRequest : public ::testing::TestWithParam<Row> {
 protected:
  LineWorld world_{GetParam().line,
                   GetParam().kind->users_program ? Resends::usual : Resends::none};
};

// Task 1 writes DT600, then DT700, which the station never hears (for one
// try, as the program upload sends its parts; a user's program writes
// with the usual tries and re-sends); the request of the row's kind
// reaches the station (refused there, where it is a read or a monitor
// read); task 1's repeat request asks for its write's answer. Whatever the
// station repeats is another frame's: the repeat request ends with an
// error and leaves nothing in the reply area, but for the answer of the
// route the manager sets again for task 1 before it (its own frame, which
// went last).
TEST_P(RepeatRequestAfterAnotherRequest, NeverEndsZero) {
  const Kind& kind = *GetParam().kind;
  ASSERT_NO_FATAL_FAILURE(world_.start(world_.one_task_per_station() ? 1 : 2));
  for (const char* fault : {"no-answer command=WDD0070000701 times=all",
                            "error=61 command=RDD0080000801 times=all", "error=61 command=MG times=all"}) {
    ASSERT_TRUE(world_.sim().faults().add_text(fault).ok()) << fault;
  }
  OpenRecord& caller = world_.task(1);
  std::array<std::int16_t, 2> words = kDt600;
  ASSERT_EQ(QorWrdWrite(&caller, kStation, kDeviceDT, 600, kNoBank, 2, words.data()), 0);
  words = kDt700;
  const int unheard =
      kind.users_program ? QorWrdWrite(&caller, kStation, kDeviceDT, 700, kNoBank, 2, words.data())
                         : send_text(caller, REQ_TEXT, kWriteDt700, kRequestOneTry);
  ASSERT_EQ(unheard, world_.no_reply()) << "the write the station never hears";
  const std::size_t heard = world_.frames_received().size();

  const int between = send_kind(world_, kind.callers_own ? 1 : 2, kind);
  world_.clear_reply_area(1);
  const int result = kind.users_program ? repeat_with_resends(caller) : repeat_for_one_try(caller);
  const std::string area = world_.reply_area(1);
  const std::string context = "the request between ended " + std::to_string(between) +
                              "; the station heard since the failed write:" +
                              frames_since(world_, heard);
  EXPECT_NE(result, kOk) << "the repeat request took " << shown(area) << "\n" << context;
  if (kind.carries == Carries::route && !area.empty()) {
    EXPECT_EQ(area.rfind("$LC", 0), 0u) << "result " << result << "\n" << context;
  } else {
    EXPECT_EQ(area, "") << "result " << result << "\n" << context;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RepeatRequestAfterAnotherRequest, ::testing::ValuesIn(repeat_rows()),
                         row_name);

// ---------------------------------------------------------------------------
// A request while another frame still owes its answer.

// Holds the station's answer to a frame until the station hears its next
// frame, which is then answered right after it: the answer comes while the
// next request waits for its own, however fast or slow the machine is.
// A network-H board answers each read of a frame's answer at once and has
// no such hold.
class HeldAnswer {
 public:
  HeldAnswer(plcsim::Simulator& sim, std::string command) : sim_(sim) {
    auto state = state_;
    plcsim::AnswerHold& hold = sim.answer_hold();
    sim.frame_log().set_listener([state, &hold, command](const plcsim::LogEntry& entry) {
      if (entry.direction != plcsim::Direction::received) return;
      std::lock_guard lock(state->mutex);
      if (hold.held()) {
        hold.release();
      } else if (!state->held && entry.text.find(command) != std::string::npos) {
        state->held = true;
        hold.hold();
      }
    });
  }
  ~HeldAnswer() {
    sim_.frame_log().set_listener(nullptr);
    sim_.answer_hold().release();
  }
  HeldAnswer(const HeldAnswer&) = delete;
  HeldAnswer& operator=(const HeldAnswer&) = delete;

  // The station heard the frame whose answer is held.
  bool held() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
  }

 private:
  struct State {
    std::mutex mutex;
    bool held = false;
  };
  plcsim::Simulator& sim_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// How DT600's read still owes its answer: sent without reading its reply,
// or read for one try that ended before the answer came.
enum class Owed { unread, late };

struct OwedRow {
  Row row;
  Owed owed;
};

void PrintTo(const OwedRow& r, std::ostream* out) {
  PrintTo(r.row, out);
  *out << (r.owed == Owed::unread ? ", DT600's answer unread" : ", DT600's answer late");
}

// What a request of the kind ends with on the line: one of `results` (any
// error where it is empty, anything with `any_result`) and one of `areas`
// in its task's reply area (to its last byte that is not NUL).
struct Expected {
  std::vector<int> results;
  std::vector<std::string> areas;
  bool any_result = false;
};

std::string length_first(const std::string& answer) {
  return std::string{static_cast<char>(answer.size() & 0xFF), static_cast<char>(answer.size() >> 8)} +
         answer;
}

Expected expected_answer(const Kind& kind, LineWorld& world) {
  const Line line = world.line();
  const std::string from_dollar = kDt800Answer.substr(3);
  switch (kind.carries) {
    case Carries::route:
    case Carries::route_cleared:
      // With the unit header a route is the header's: nothing goes.
      if (line == Line::ethernet || line == Line::ethernet_server) return {{kOk}, {"$"}};
      return {{kOk}, {with_check_code("%01$LC").substr(3)}};
    case Carries::every_station:
      return {{kOk}, {""}};  // nobody answers
    case Carries::monitor:
      // Two words registered: their values come in a long frame, which a
      // board does not send.
      return {{kOk},
              {with_check_code((line == Line::board ? "%01$MG00008" : "<01$MG00008") + word_digits(kDt800))
                   .substr(3)}};
    case Carries::repeat:
      // The task sent no frame of its own, so whatever the station repeats
      // is another frame's. Sent without reading, it takes nothing either.
      if ((kind.flags & kRequestNoReply) != 0) return {{}, {""}, true};
      if (line == Line::board) return {{}, {""}};
      return {{world.no_reply()}, {""}};
    default:
      break;
  }
  if (is_phs(kind)) {
    // Elsewhere the PHS link sends nothing.
    if (line != Line::serial && line != Line::modem) return {{kOk}, {""}};
    // A PLC's answer is no framed answer.
    if (kind.request == REQ_PHS + 2) return {{kErrNoReply}, {""}};
    return {{kOk}, {kDt800Answer}};
  }
  switch (kind.request) {
    case REQ_TEXT:
    case REQ_RAW_P3:
      return {{kOk}, {from_dollar}};
    case REQ_RAW_DATA:
      // Raw bytes wait for a binary block, which a PLC never sends; a board
      // carries no raw bytes.
      if (line == Line::board) return {{kErrPortKind}, {""}};
      return {{world.no_reply()}, {""}};
    case REQ_IMAGE:
      if (on_ethernet(line)) return {{kOk}, {length_first(kDt800Answer)}};
      break;
    default:  // 50, 100
      break;
  }
  // A board hands a raw text's answer back from its "$" today; whole, as
  // on the other lines, it is the request's own answer too.
  if (line == Line::board && kind.request != REQ_ROUTED_RAW) return {{kOk}, {kDt800Answer, from_dollar}};
  return {{kOk}, {kDt800Answer}};
}

// A stray byte before a frame the manager frames itself is covered by the
// check code it puts on, and the station refuses the frame; a PHS request
// matches its answer by its frame's first bytes; with the unit header the
// message is the frame, and a unit drops one that does not begin with its
// start character (raw bytes go without the header). What those should
// end with is not this table's question (the repeat-request table has
// them): here a stray byte goes only before frames the caller wrote whole
// and the station hears.
bool has_own_answer(const Kind& kind, Line line) {
  if (kind.stray.empty()) return true;
  if (is_phs(kind)) return false;
  const bool in_header =
      (line == Line::ethernet || line == Line::ethernet_server) && kind.request != REQ_RAW_DATA;
  if (in_header) return false;
  return kind.carries == Carries::whole || (kind.carries == Carries::raw_text && on_ethernet(line));
}

std::string trimmed(std::string area) {
  while (!area.empty() && area.back() == '\0') area.pop_back();
  return area;
}

std::vector<OwedRow> owed_rows() {
  std::vector<OwedRow> rows;
  for (const Owed owed : {Owed::unread, Owed::late}) {
    for (const Line line : kLines) {
      // A board answers every read of a frame's answer at once.
      if (owed == Owed::late && line == Line::board) continue;
      for (const Kind& kind : all_kinds()) {
        if (!has_own_answer(kind, line)) continue;
        // The caller's own repeat request asks for its own frame's answer,
        // and so would the only task's in server mode.
        if (kind.callers_own || kind.users_program) continue;
        if (line == Line::ethernet_server && kind.carries == Carries::repeat) continue;
        rows.push_back({{line, &kind}, owed});
      }
    }
  }
  return rows;
}

std::string owed_row_name(const ::testing::TestParamInfo<OwedRow>& info) {
  return std::string(info.param.owed == Owed::unread ? "Unread_" : "Late_") +
         e2e_test::line_name(info.param.row.line) + "_" + info.param.row.kind->name;
}

class RequestWhileAnotherFrameOwes : public ::testing::TestWithParam<OwedRow> {
 protected:
  LineWorld world_{GetParam().row.line, Resends::none};
  std::optional<HeldAnswer> held_;  // goes before the world
};

// Task 1 reads DT600 without reading its reply, or for one try that ends
// before the answer comes; the station's answer is held until it hears the
// next frame (on a board, unread only, it waits for its read). Then the
// other task (in server mode the same one, the only one on the
// connection) sends the row's kind, a read of DT800 where it carries a
// frame. It ends as on a line that owes nothing: 0 with exactly its own
// answer, or its kind's result on that line, never with DT600's values.
TEST_P(RequestWhileAnotherFrameOwes, TakesOnlyItsOwnAnswer) {
  const Kind& kind = *GetParam().row.kind;
  const Owed owed = GetParam().owed;
  ASSERT_NO_FATAL_FAILURE(world_.start(world_.one_task_per_station() ? 1 : 2));
  for (int i = 0; i < 2; ++i) {
    const auto at = static_cast<std::size_t>(i);
    world_.sim().model().set_word(kStation, plcsim::Area::DT, 600 + i, kDt600[at]);
    world_.sim().model().set_word(kStation, plcsim::Area::DT, 800 + i, kDt800[at]);
  }
  OpenRecord& first = world_.task(1);
  if (world_.line() != Line::board) held_.emplace(world_.sim(), kReadDt600.substr(1));
  if (owed == Owed::unread) {
    ASSERT_EQ(send_text(first, REQ_TEXT, kReadDt600, kRequestNoReply), kOk);
  } else {
    ASSERT_EQ(send_text(first, REQ_TEXT, kReadDt600, kRequestOneTry), world_.no_reply());
  }
  if (held_) {
    ASSERT_TRUE(testsupport::eventually([&] { return held_->held(); }))
        << "the station heard the read whose answer it holds";
  }
  const std::size_t heard = world_.frames_received().size();

  const int n = world_.one_task_per_station() ? 1 : 2;
  world_.clear_reply_area(n);
  const int result = send_kind(world_, n, kind);
  const std::string area = trimmed(world_.reply_bytes(n, kReplyReadSize));
  const Expected expected = expected_answer(kind, world_);
  const std::string context = "reply area " + shown(area) + "; the station heard since DT600's read:" +
                              frames_since(world_, heard);
  if (!expected.any_result) {
    const bool listed = std::find(expected.results.begin(), expected.results.end(), result) !=
                        expected.results.end();
    if (expected.results.empty()) {
      EXPECT_NE(result, kOk) << context;
    } else {
      EXPECT_TRUE(listed) << "result " << result << ", expected " << expected.results.front() << "\n"
                          << context;
    }
  }
  EXPECT_TRUE(std::find(expected.areas.begin(), expected.areas.end(), area) != expected.areas.end())
      << "result " << result << ", expected the area " << shown(expected.areas.front()) << "\n"
      << context;
  EXPECT_EQ(area.find(kDt600Data), std::string::npos) << "DT600's answer taken\n" << context;
}

INSTANTIATE_TEST_SUITE_P(Table, RequestWhileAnotherFrameOwes, ::testing::ValuesIn(owed_rows()),
                         owed_row_name);

}  // namespace
