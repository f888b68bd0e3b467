/*
 * Builds and runs the numbered tool commands. Nearly every function hands run_single_frame two
 * lambdas: one builds the frame text (station prefix from station_text, then a code and its
 * fields) and returns false to refuse bad arguments; the other reads the reply by classify_reply
 * or by decoding it into the caller's outputs. A routed route turns "#" plus code into "#EX00"
 * plus code plus route. Where the reply must echo the command, the build step records a FrameEcho
 * from the text built so far, and the reply step checks it. FrameOptions carry the request kind
 * and flags such as kRequestOneTry.
 */
#include "numbered/tool_commands.h"

#include <algorithm>
#include <cstring>

#include "commands/reply_checks.h"
#include "devices/device_names.h"
#include "devices/hex_fields.h"
#include "numbered/tool_replies.h"
#include "plclink/codes.h"
#include "plclink/transport.h"

namespace plclink {
namespace {

constexpr int kRouteMost = 16;        // "#0C": routes 0 to 16
constexpr int kRouteClearAlias = 10;  // Qor0C sends route 10 as 16
constexpr std::uint16_t kRouteSignBit = 0x8000;
constexpr int kToolListMost = 8;      // entries of "#EX000D01"
constexpr std::size_t kFlagCount = 16;  // "#18"
constexpr std::size_t kModeTextChars = 8;  // "#15" text modes
// A special relay number is shifted into the R range before it is named: special relay 5 goes out
// as relay number 14405.
constexpr int kSpecialRelayOffset = 14400;  // 900 words of 16 contacts: number 0 is R9000
constexpr std::int16_t kEtherHeaderFrames = 1;  // HEADER setting: frames go in a header

// template_rule classifies the reply; every other rule decodes the frame and accepts any body that
// decode_reply passes on.
int read_by_rule(TaskCommand& command, ReplyRule rule) {
  if (rule == ReplyRule::template_rule) return command.classify_reply();
  return command.decode_reply([](std::string_view) { return kOk; });
}

FrameOptions options_of(const ToolFrame& frame) {
  FrameOptions options;
  options.kind = frame.kind;
  options.flags = frame.flags;
  return options;
}

bool start_frame(TaskCommand& command, int station, StationNames names = StationNames::plain) {
  return command.format_frame("%%%s", station_text(station, names).c_str());
}

// "%02X" of each character of `text`, blank-padded to `chars`.
bool append_text_codes(TaskCommand& command, const char* text, std::size_t chars) {
  // A null text is sent as all blanks, and longer text is cut to `chars`: "AB" with chars 4 gives
  // "41422020".
  const std::size_t length = text == nullptr ? 0 : ::strnlen(text, chars);
  for (std::size_t i = 0; i < chars; ++i) {
    const auto c = static_cast<unsigned char>(i < length ? text[i] : ' ');
    if (!command.append_frame("%02X", c)) return false;
  }
  return true;
}

bool append_low_first(TaskCommand& command, std::uint16_t value) {
  // Four characters of the word plus the terminator written by write_low_first_word.
  char word[5];
  write_low_first_word(value, word);
  return command.append_frame("%s", word);
}

// The two-character code of a Qor0D entry; nullptr for a kind it lacks.
const char* tool_entry_code(const ToolCommandEntry& entry) {
  switch (entry.kind) {
    case kDeviceSV: return "04";
    case kDeviceEV: return "05";
    case kDeviceLD: return "06";
    case kDeviceDT: return "09";
    // FL entries choose the code by sub_kind: 1 gives "0C", 2 gives "0D", anything else "0A".
    case kDeviceFL: return entry.sub_kind == 1 ? "0C" : entry.sub_kind == 2 ? "0D" : "0A";
    case kDeviceWL: return "00";
    case kDeviceWR: return "01";
    default: return nullptr;
  }
}

// The area text of a fill: "SC" + letter with four-digit word numbers for
// the contact words, "SD" + letter with five-digit register numbers.
struct FillForm {
  int kind;
  bool registers;
  char letter;
};
// The contact-word kinds send four-digit word numbers and the register kinds five-digit numbers.
// fill_area keeps the last match, and each kind appears once here.
constexpr FillForm kFillForms[] = {
    {kDeviceL, false, 'L'},  {kDeviceR, false, 'R'}, {kDeviceY, false, 'Y'},
    {kDeviceX, false, 'X'},  {kDeviceE, false, 'E'}, {kDeviceLD, true, 'L'},
    {kDeviceDT, true, 'D'},  {kDeviceFL, true, 'F'},
};

}  // namespace

int run_tool_command(OpenRecord& open, int station, std::string_view command,
                     const ToolFrame& frame) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        // "%.*s" bounds the copy to the view's size, since a string_view need not end in a
        // terminator.
        return task.format_frame("%%%s%.*s", station_text(station, frame.names).c_str(),
                                 static_cast<int>(command.size()), command.data());
      },
      [&](TaskCommand& task) { return read_by_rule(task, frame.rule); }, options_of(frame));
}

int run_routable(OpenRecord& open, int station, const char* code, std::int8_t route,
                 ReplyRule rule, std::uint16_t flags) {
  FrameOptions options;
  options.flags = flags;
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (!start_frame(task, station)) return false;
        // The routed form sends the route as two decimal digits: code "0A" with route 3 gives
        // "#EX000A03".
        return routed_form(route) ? task.append_frame("#EX00%s%02d", code, route)
                                  : task.append_frame("#%s", code);
      },
      [&](TaskCommand& task) { return read_by_rule(task, rule); }, options);
}

int tool_0b(OpenRecord& open, int station, std::int8_t route, int a, int b, int c, int d) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (!start_frame(task, station)) return false;
        if (routed_form(route) && !task.append_frame("#EX000B%02X", static_cast<unsigned>(route))) {
          return false;
        }
        if (!routed_form(route) && !task.append_frame("#0B")) return false;
        // `a` is sent as its low nibble in one hex digit, b and c as five decimal digits each, and
        // d's low 16 bits as four hex digits.
        return task.append_frame("%1X%05d%05d%04X", static_cast<unsigned>(a) & 0xFu, b, c,
                                 static_cast<unsigned>(d) & 0xFFFFu);
      },
      [](TaskCommand& task) { return task.classify_reply(); });
}

int select_route(OpenRecord& open, int station, int route) {
  FrameOptions options;
  options.kind = REQ_ROUTE;
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        // Routes outside 0 to 16 refuse the frame, so nothing is formatted.
        if ((route & kRouteSignBit) != 0 || route < 0 || route > kRouteMost) return false;
        return task.format_frame("%%%s#0C%02X", station_text(station, StationNames::with_unit).c_str(),
                                 static_cast<unsigned>(route));
      },
      [&](TaskCommand& task) {
        // Frames in an Ethernet header are answered by the unit, not by
        // the PLC: there is no route reply to read.
        if (is_ethernet_port(open.port_kind) && open.line_word4 == kEtherHeaderFrames) {
          return task.set_result(kOk);
        }
        return task.classify_reply();
      },
      options);
}

int select_route_mapped(OpenRecord& open, int station, int route) {
  return select_route(open, station, route == kRouteClearAlias ? kRouteMost : route);
}

int tool_0d(OpenRecord& open, int station, int mode, int count, const ToolCommandEntry* list) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (!start_frame(task, station)) return false;
        // Any mode but 1 sends a bare "#0D", and mode 1 with no list sends "#EX000D00". Otherwise
        // 1 to 8 entries follow the count, each a two-character code and two five-digit numbers.
        if (mode != 1) return task.append_frame("#0D");
        if (list == nullptr) return task.append_frame("#EX000D00");
        if (count < 1 || count > kToolListMost) return false;
        if (!task.append_frame("#EX000D01%02X", static_cast<unsigned>(count))) return false;
        // A single entry whose kind has no code refuses the whole frame.
        for (int i = 0; i < count; ++i) {
          const char* code = tool_entry_code(list[i]);
          if (code == nullptr ||
              !task.append_frame("%s%05d%05d", code, list[i].first, list[i].second)) {
            return false;
          }
        }
        return true;
      },
      [](TaskCommand& task) { return task.classify_reply(); });
}

int tool_0f(OpenRecord& open, int station) {
  FrameOptions options;
  // Only the two copy flags of the record pass to the request. With copy 4 set, no reply is read
  // and the send result is returned.
  options.flags = open.flags & (kOpenFlagCopy3 | kOpenFlagCopy4);
  const bool read_reply = (open.flags & kOpenFlagCopy4) == 0;
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) { return task.format_frame("%%%s#0F", station_text(station).c_str()); },
      [&](TaskCommand& task) {
        return read_reply ? read_by_rule(task, ReplyRule::short_check) : task.result();
      },
      options);
}

int tool_15(OpenRecord& open, int station, int mode, int value) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (!start_frame(task, station) || !task.append_frame("#15%d", mode)) return false;
        // Modes 0 and 2 add the value as a low-byte-first word; every other mode sends only its
        // digit.
        if (mode == 0 || mode == 2) return append_low_first(task, static_cast<std::uint16_t>(value));
        return true;
      },
      [](TaskCommand& task) { return read_by_rule(task, ReplyRule::short_check); });
}

int tool_15new(OpenRecord& open, int station, int mode, int sub_mode, int value) {
  constexpr int kLoaderSubMode = 7;
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (!start_frame(task, station) || !task.append_frame("#15%d", mode)) return false;
        // Modes 4 to 7 add the sub-mode digit. Mode 6 with sub-mode 7 then sends "LODR" in place
        // of the value, and modes 4, 5 and 6 otherwise send the word.
        if (mode >= 4 && mode <= 7 && !task.append_frame("%01d", sub_mode)) return false;
        const bool loader = mode == 6 && sub_mode == kLoaderSubMode;
        if (loader) return task.append_frame("LODR");
        if (mode == 0 || mode == 2 || mode == 4 || mode == 5 || mode == 6) {
          return append_low_first(task, static_cast<std::uint16_t>(value));
        }
        return true;
      },
      [](TaskCommand& task) { return read_by_rule(task, ReplyRule::short_check); });
}

int tool_15_text(OpenRecord& open, int station, int mode, const char* text, bool with_b, int b) {
  std::size_t chars = 0;
  // Text length by form: without b, modes 8 and 10 take eight characters; with b, mode 12 takes
  // four and mode 13 eight. Any other mode sends no text.
  if (!with_b && (mode == 8 || mode == 10)) chars = kModeTextChars;
  if (with_b && mode == 12) chars = kModeTextChars / 2;
  if (with_b && mode == 13) chars = kModeTextChars;
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (!start_frame(task, station) ||
            !task.append_frame("#15%01X", static_cast<unsigned>(mode))) {
          return false;
        }
        if (!append_text_codes(task, text, chars)) return false;
        return !with_b || task.append_frame("%01X", static_cast<unsigned>(b));
      },
      [](TaskCommand& task) { return task.classify_reply(); });
}

int tool_16(OpenRecord& open, int station, std::int8_t route, int number,
            const Tool16Outputs& out) {
  const bool routed = routed_form(route);
  FrameEcho echo;  // "16", or "EX0016" and the route
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (!start_frame(task, station)) return false;
        // The route goes as two decimal digits and the number as five; the echo excludes the
        // number.
        const bool built = routed ? task.append_frame("#EX0016%02d%05d", route, number)
                                  : task.append_frame("#16%05d", number);
        echo = frame_echo(task.data(), routed ? kExtendedEcho : kPlainEcho);
        return built;
      },
      [&](TaskCommand& task) {
        return decode_echoed_reply(task, echo, [&](std::string_view reply) {
          const auto fields = decode_tool16(reply, routed);
          if (!fields) return kErrBadReply;
          // o0 and o3 are written only when the decoder produced them. o1, o2 and o4 are written
          // on every decoded reply, each only where the pointer is not null.
          if (out.o0 != nullptr && fields->o0) *out.o0 = *fields->o0;
          if (out.o1 != nullptr) *out.o1 = fields->o1;
          if (out.o2 != nullptr) *out.o2 = fields->o2;
          if (out.o3 != nullptr && fields->o3) *out.o3 = *fields->o3;
          if (out.o4 != nullptr) *out.o4 = fields->o4;
          return kOk;
        });
      });
}

int tool_17(OpenRecord& open, int station, const DeviceList& list) {
  if (list.count < 0) return kErrBadArgument;
  int count = list.count;
  // A count of 0 means scan up to the -1 sentinel. Either way at most kDeviceListMost entries are
  // sent.
  if (count == 0) {
    while (count < kDeviceListMost && list.entries[count].kind != -1) ++count;
  }
  count = std::min(count, kDeviceListMost);
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (!start_frame(task, station) || !task.append_frame("#17")) return false;
        for (int i = 0; i < count; ++i) {
          const DeviceListEntry& entry = list.entries[i];
          const int number =
              entry.kind == kDeviceSpecialR ? entry.number + kSpecialRelayOffset : entry.number;
          DeviceText name;
          // Any entry that cannot be named refuses the whole frame.
          if (!device_frame_name(entry.kind, number, -1, false, name) ||
              !task.append_frame("%s", name.text)) {
            return false;
          }
        }
        return true;
      },
      [](TaskCommand& task) { return task.classify_reply(); });
}

int tool_18(OpenRecord& open, int station, const std::uint8_t* flags) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (flags == nullptr || !start_frame(task, station) || !task.append_frame("#18")) {
          return false;
        }
        for (std::size_t i = 0; i < kFlagCount; ++i) {
          // Exactly 16 flags are read from the pointer, each 0 to 2 and sent as one digit; any
          // larger value refuses the frame.
          if (flags[i] > 2 || !task.append_frame("%1d", flags[i])) return false;
        }
        return true;
      },
      [](TaskCommand& task) { return task.classify_reply(); });
}

int tool_1b(OpenRecord& open, int station, int f1, int f2, int f3) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        // f1 set with f2 clear is refused. Each flag then goes as 0 or 1.
        if (f1 != 0 && f2 == 0) return false;
        return task.format_frame("%%%s#1B%d%d%d", station_text(station).c_str(), f1 != 0,
                                 f2 != 0, f3 != 0);
      },
      [](TaskCommand& task) { return task.classify_reply(); });
}

int tool_1d(OpenRecord& open, int station, int kind, void* out) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        return task.format_frame("%%%s#1D%01d", station_text(station).c_str(), kind);
      },
      [&](TaskCommand& task) {
        return decode_echoed_reply(task, "1D", [&](std::string_view reply) {
          const auto fields = decode_tool1d(reply, kind);
          if (!fields) return kErrBadReply;
          // The words and the text are both copied to the start of `out`, so when both are present
          // the text lands over the words.
          if (fields->word_count > 0) {
            std::memcpy(out, fields->words.data(), fields->word_count * sizeof(std::uint16_t));
          }
          if (fields->text_length > 0) std::memcpy(out, fields->text.data(), fields->text_length);
          return kOk;
        });
      });
}

int receive_byte(OpenRecord& open, std::uint8_t& out) {
  FrameOptions options;
  options.kind = REQ_RECEIVE;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(0);
  const int answer = command.send(options.kind);
  // Above 0: the manager read one byte from the line into the reply area.
  if (answer > 0) QorInterGetData(open.task_number, 1, &out);
  return answer;
}

int tool_33(OpenRecord& open, int station, std::int8_t route, int a, int b) {
  FrameOptions options;
  options.flags = kRequestOneTry;
  FrameEcho echo;  // "33", or "EX0033" and the route: a single try's answer is not compared
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (!start_frame(task, station)) return false;
        if (routed_form(route) ? !task.append_frame("#EX0033%02d", route)
                               : !task.append_frame("#33")) {
          return false;
        }
        echo = frame_echo(task.data(), routed_form(route) ? kExtendedEcho : kPlainEcho);
        // Appended after the echo is taken, so the echo holds only the code and route; a and b go
        // as five decimal digits each.
        return task.append_frame("%05d%05d", a, b);
      },
      [&](TaskCommand& task) {
        return decode_echoed_reply(task, echo, [](std::string_view) { return kOk; });
      },
      options);
}

int tool_39(OpenRecord& open, int station, int unit, std::int16_t& o1, std::int16_t& o2,
            std::int16_t& o3) {
  FrameEcho echo;  // "39" and the unit
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        // The unit number is sent twice, each time as two hex digits, and the echo covers both.
        const bool built = task.format_frame("%%%s#39%02X%02X", station_text(station).c_str(),
                                             static_cast<unsigned>(unit),
                                             static_cast<unsigned>(unit));
        echo = frame_echo(task.data(), kLinkBytesEcho);
        return built;
      },
      [&](TaskCommand& task) {
        if (const int classified = classify_echoed_response(task, echo); classified != kOk) {
          return classified;
        }
        const auto bytes = decode_link_bytes(task.data());
        if (!bytes) return task.set_result(kErrBadReply);
        o1 = (*bytes)[0];
        o2 = (*bytes)[1];
        o3 = (*bytes)[2];
        return kOk;
      });
}

int tool_3c(OpenRecord& open, int station, int b, int first, int last) {
  // A reversed range is refused before anything else is checked.
  if (first > last) return kErrReversedRange;
  // Only the form that clears everything is sent.
  if (b != 0 || last > 0) return kOk;
  return run_tool_command(open, station, "#3CFF", {ReplyRule::short_check});
}

int tool_ex0d(OpenRecord& open, int station, int a, int b, int c, int d, int e, int f) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (!start_frame(task, station) ||
            !task.append_frame("#EX000D%02X%02X%02X%02X", static_cast<unsigned>(a),
                               static_cast<unsigned>(b), static_cast<unsigned>(c),
                               static_cast<unsigned>(d))) {
          return false;
        }
        // With d nonzero, eight zeros stand in the place of e and f, which otherwise go as four
        // decimal digits each.
        return d != 0 ? task.append_frame("00000000") : task.append_frame("%04d%04d", e, f);
      },
      [](TaskCommand& task) { return task.classify_reply(); });
}

int fill_area(OpenRecord& open, int station, const FillArea& area, std::uint16_t value) {
  // A kind missing from kFillForms leaves form null, and the build step then refuses.
  const FillForm* form = nullptr;
  for (const FillForm& candidate : kFillForms) {
    if (candidate.kind == area.kind) form = &candidate;
  }
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (form == nullptr || !start_frame(task, station) || !task.append_frame("#")) {
          return false;
        }
        // Four hex digits: 0x1234 gives "1234".
        const auto shown = static_cast<unsigned>(value);  // high byte first
        return form->registers
                   ? task.append_frame("SD%c%05d%05d%04X", form->letter, area.first, area.last, shown)
                   : task.append_frame("SC%c%04d%04d%04X", form->letter, area.first, area.last, shown);
      },
      [](TaskCommand& task) { return task.classify_reply(); });
}

int subprogram(OpenRecord& open, int command_number, int station, std::int8_t route, int number,
               int count, const std::int16_t* values, bool write) {
  const bool routed = routed_form(route);
  FrameOptions options;
  options.flags = kRequestOneTry;
  FrameEcho echo;  // the code, or "EX00", the code and the route
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        // A negative count, or values missing for a positive count, refuses the frame.
        if (count < 0 || (count > 0 && values == nullptr) || !start_frame(task, station)) {
          return false;
        }
        // The command number is sent as its low byte in two hex digits: 0x1A3 gives "A3".
        const auto code = static_cast<unsigned>(command_number) & 0xFFu;
        if (routed ? !task.append_frame("#EX00%02X%02d", code, route)
                   : !task.append_frame("#%02X", code)) {
          return false;
        }
        // Captured before the number and values, so the echo holds only the code and the route.
        echo = frame_echo(task.data(), routed ? kExtendedEcho : kPlainEcho);
        if (!task.append_frame("%05d", number)) return false;
        for (int i = 0; i < count; ++i) {
          if (!append_low_first(task, static_cast<std::uint16_t>(values[i]))) return false;
        }
        return true;
      },
      [&](TaskCommand& task) {
        return decode_echoed_reply(task, echo, [&](std::string_view reply) {
          // A delete accepts the reply once the echo matches. A write returns the decoded result
          // code, or kErrBadReply when none can be read.
          if (!write) return kOk;
          const auto result = decode_subprogram_result(reply, routed);
          return result ? *result : kErrBadReply;
        });
      },
      options);
}

}  // namespace plclink
