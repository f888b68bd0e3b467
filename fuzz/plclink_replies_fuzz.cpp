// The decoders of PLC replies in plclink: whatever a PLC (or a line that
// garbles it) sends back must decode to values or to a result code, and
// never write past the caller's room. The first byte picks the decoder;
// replies of several parts are split at NUL bytes. Where a decoder checks
// that a reply answers its own frame, the frame's echo is taken from the
// second byte.
#include <array>
#include <vector>

#include "commands/contact_read.h"
#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "commands/status_reads.h"
#include "configuration/configuration_replies.h"
#include "devices/esc_stuffing.h"
#include "devices/hex_fields.h"
#include "ether_unit/unit_commands.h"
#include "fuzz_input.h"
#include "image_device/image_frames.h"
#include "memory_card/card_commands.h"
#include "monitor/monitor_frames.h"
#include "network/network_replies.h"
#include "network/value_list.h"
#include "numbered/tool_replies.h"
#include "panel/panel_link.h"
#include "shared_memory/shared_memory_replies.h"
#include "transfers/transfer_replies.h"

namespace {

using namespace plclink;

// Splits the reply at each NUL. Two NULs in a row give an empty part, but a trailing NUL adds
// none: "ab\0\0c" gives "ab", "", "c", while "ab\0" gives only "ab".
std::vector<std::string_view> parts_of(std::string_view rest) {
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    parts.push_back(rest.substr(0, end));
    // With no NUL left, the whole rest became the last part, so `rest` is emptied to end the loop;
    // `substr(end + 1)` is only reached when `end` is a real position.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return parts;
}

// An echo of the kinds the commands have: two characters, four, five or
// eight, taken from the reply itself so that matching echoes are reached.
std::string_view echo_of(std::string_view reply, std::uint8_t arg) {
  static constexpr std::size_t kLengths[] = {2, 4, 5, 8};
  // The echo starts after the reply's first character and is cut short by `substr` when the reply
  // is shorter. For example, arg 6 picks length 5, and the reply "%01$RDxx" gives "01$RD". An
  // empty reply gives an empty echo.
  return reply.substr(reply.empty() ? 0 : 1, kLengths[arg % 4]);
}

// A value list of `values` slots with its header filled in as callers do.
std::vector<ValueList> value_list(std::size_t values) {
  // The list holds its header slots plus `values` value slots.
  std::vector<ValueList> list(kValueListFirstValueSlot + values);
  // The capacity slot records the list's full size, header included. The fill slot points at the
  // first value slot, so the list starts empty.
  list[kValueListCapacitySlot] = static_cast<ValueList>(list.size());
  list[kValueListFillSlot] = kValueListFirstValueSlot;
  return list;
}

}  // namespace

// The first byte picks the decoder, the second is a parameter that each case reads in its own way,
// and the rest is the reply.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  const std::uint8_t arg = in.byte();
  const std::string_view reply = in.rest();
  // Any choice byte lands on one of the 16 cases.
  switch (choice % 16) {
    // Without the top bit of arg, the echo is the fixed "RD", so replies whose echo differs are
    // also exercised.
    case 0: {
      (void)plc_error_result(reply);
      (void)announces_more_parts(reply);
      (void)is_continuation_frame(reply);
      (void)classify_response(reply, arg & 1, 0);
      (void)classify_data_reply(reply);
      (void)part_data(reply, arg);
      // The echo checks, against an echo of the reply's own and a frame's.
      const std::string_view echo = arg & 0x80 ? echo_of(reply, arg) : "RD";
      (void)echoes(reply, echo);
      (void)classify_echoed_reply(reply, echo);
      (void)echoed_data(reply, echo);
      (void)answer_part_data_at(reply, arg & 0x40, echo);
      (void)frame_echo(reply, arg % 20).view();
      break;
    }
    case 1: {
      (void)decode_rt_status(reply);
      (void)decode_extended_status(reply);
      // Both status decoders write into buffers of `kExRtTextRoom`.
      std::vector<unsigned char> out(kExRtTextRoom);
      (void)decode_status_bytes(reply, arg % 32, out.data(), arg & 0x80);
      std::int16_t a = 0;
      std::int16_t b = 0;
      (void)decode_status_22(reply, a, b);
      (void)decode_status_01(reply, a, out.data());
      std::vector<char> text(kExRtTextRoom);
      decode_status_10(reply, text.data());
      break;
    }
    case 2: {
      // The contact-block read: the first part, then further parts.
      const int start = arg * 7;
      // `%` binds before `*`, so the count is 1 plus (arg % 64) times 5, from 1 to 316. For arg 3,
      // start is 21 and count is 16.
      const int count = 1 + arg % 64 * 5;
      ContactSpan span;
      // A span that `contact_span` refuses ends this case before any part is read.
      if (!contact_span(start, count, span)) break;
      ContactAnswer answer(span);
      bool first = true;
      for (std::string_view part : parts_of(reply)) {
        // The first part goes through `take_first` and every later one through `take_further`. Any
        // nonzero result stops the reading.
        if ((first ? answer.take_first(part) : answer.take_further(part)) != 0) break;
        first = false;
      }
      // The contacts are read out only from a complete answer, into exactly `count` slots.
      if (answer.complete()) {
        std::vector<std::int16_t> bits(static_cast<std::size_t>(count));
        answer.contacts(start, count, bits.data());
      }
      break;
    }
    case 3: {
      // The room can be empty (arg a multiple of 40).
      std::vector<CgEntry> room(arg % 40);
      ConfigTableReader table(room);
      for (std::string_view part : parts_of(reply)) {
        if (table.take(part) != 0) break;
      }
      break;
    }
    case 4: {
      (void)decode_config_entry(reply, arg);
      (void)decode_config_record(reply);
      (void)decode_config_fields(reply);
      (void)decode_range_count(reply);
      // Its callers refuse a list of fewer than 11 slots.
      auto slots = value_list(9 + arg % 32);
      (void)decode_config_record_slots(reply, slots.data());
      break;
    }
    case 5: {
      // The list can have no value slots at all; the slots list always has 8 value slots.
      auto list = value_list(arg % 64);
      auto slots = value_list(8);
      ValueListWriter writer(list.data());
      ConfigListReader reader(arg & 0x80 ? ConfigListReader::Layout::range
                                         : ConfigListReader::Layout::table,
                              writer, slots.data(), arg % 64);
      for (std::string_view part : parts_of(reply)) {
        if (reader.take(part) != 0) break;
      }
      break;
    }
    case 6: {
      (void)decode_network_table(reply, arg & 1 ? NetworkTableForm::extended
                                                : NetworkTableForm::plain);
      (void)decode_link_status(reply);
      std::array<std::uint8_t, 16> bytes{};
      (void)decode_hex_bytes(reply, arg, std::span(bytes).first(arg % 17));
      auto list = value_list(arg % 64);
      ValueListWriter writer(list.data());
      // `first` stays true only for the first part fed to `decode_link_info_part`.
      bool first = true;
      for (std::string_view part : parts_of(reply)) {
        if (decode_link_info_part(part, first, writer) != 0) break;
        first = false;
      }
      break;
    }
    case 7:
      (void)decode_tool16(reply, arg & 1);
      (void)decode_tool1d(reply, arg % 8);
      (void)decode_link_bytes(reply);
      (void)decode_subprogram_result(reply, arg & 1);
      break;
    case 8: {
      const int type = arg % 8;
      // The element room (arg / 8) and the list room (arg / 4) differ, so one can run out before
      // the other.
      std::vector<std::uint16_t> elements(arg / 8);
      std::size_t next = 0;
      auto list = value_list(arg / 4);
      ValueListWriter writer(list.data());
      for (std::string_view part : parts_of(reply)) {
        const Part37 p = parse_37_part(part, type, elements, next);
        // `next` carries the element position from one part to the next.
        next = p.next;
        (void)append_37_part(part, type, writer, classify_data_reply(part));
        if (p.result != -10100) break;
      }
      break;
    }
    case 9: {
      (void)part_data_offset(reply, arg);
      std::vector<std::uint8_t> bytes(arg);
      std::vector<std::uint16_t> words(arg / 2);
      std::size_t filled_bytes = 0;
      std::size_t filled_words = 0;
      // Every part is fed, with no early stop. The fill counters carry over so that later parts
      // continue where earlier ones stopped.
      for (std::string_view part : parts_of(reply)) {
        (void)take_bytes(part, bytes, filled_bytes);
        (void)take_words(part, words, filled_words);
      }
      (void)decode_3d00(reply);
      (void)decode_3d_number(reply);
      break;
    }
    case 10: {
      MonitorValues values;
      (void)parse_monitor_reply(reply, values);
      std::vector<MonitorItem> items(arg % 40);
      for (std::size_t i = 0; i < items.size(); ++i) {
        // The first field cycles 0 to 11, the second is the index, and every third item gets 1 in
        // its last field, the others -1.
        items[i] = MonitorItem{static_cast<std::int32_t>(i % 12), static_cast<std::int32_t>(i), 0,
                               i % 3 == 0 ? 1 : -1};
      }
      (void)monitor_values_fit(values, arg % 113, arg / 4);
      // The same reply is viewed as raw bytes for the random-read decoders.
      const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(reply.data()),
                                   reply.size());
      (void)random_status(bytes);
      (void)random_values_fit(bytes, items.size());
      (void)store_random_values(bytes, items);
      break;
    }
    case 11: {
      std::vector<std::uint8_t> message(kImageMessageMost);
      std::size_t length = 0;
      const std::uint16_t sequence = arg;
      // The message is parsed only from a frame that `check_image_frame` accepted for this
      // sequence.
      if (check_image_frame(std::span(reply.data(), reply.size()), sequence, message, length) ==
          0) {
        std::vector<std::uint8_t> out(kImageMessageMost);
        std::size_t data_length = 0;
        const ImageExpectation expectation{static_cast<std::uint16_t>(arg * 3), 480, arg, arg};
        (void)parse_image_message(std::span(message).first(std::min(length, message.size())),
                                  expectation, out, data_length);
      }
      const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(reply.data()),
                                   reply.size());
      std::vector<std::uint8_t> out(kImageMessageMost);
      std::size_t data_length = 0;
      // The raw reply, not a checked frame, is also parsed, with a different expectation (512
      // instead of 480).
      const ImageExpectation expectation{static_cast<std::uint16_t>(arg), 512, arg, arg};
      (void)parse_image_message(bytes, expectation, out, data_length);
      break;
    }
    case 12: {
      (void)leading_hex(reply);
      (void)low_first_word(reply);
      (void)high_first_word(reply);
      (void)strict_low_first_word(reply);
      (void)hex_field(reply, arg % 16, arg / 16);
      (void)decimal_field(reply, arg % 16, arg / 16);
      (void)low_first_word_field(reply, arg);
      (void)loose_hex_byte(reply);
      // The reply views constant input, and `remove_escapes` writes in place, so it works on a
      // copy.
      std::string copy(reply);
      (void)remove_escapes(copy.data(), copy.size());
      break;
    }
    case 13: {
      // Memory-card replies: rule C with and without the frame's command.
      (void)card_reply_result(reply);
      (void)card_reply_result(reply, arg & 1 ? echo_of(reply, 1) : "IC0B");
      (void)decode_ic0b(reply);
      (void)decode_ic0c(reply);
      break;
    }
    case 14: {
      // Touch-panel frames: a first frame, then later ones.
      const PanelCommand command = arg & 1 ? PanelCommand::text : PanelCommand::bytes;
      const std::string_view echo = arg & 2 ? echo_of(reply, 2) : "PN105";
      bool first = true;
      std::string answer;
      for (std::string_view part : parts_of(reply)) {
        // Parts are appended only while each one fits the panel command and echo. The first part
        // that does not fit ends the answer.
        if (!panel_part_fits(part, first, command, echo)) break;
        answer.append(panel_answer_part(part, first, command));
        first = false;
      }
      // The byte room can be zero.
      std::vector<unsigned char> bytes(arg);
      (void)panel_answer_bytes(answer, bytes.data(), bytes.size());
      break;
    }
    case 15:
      (void)unit_reply_value(reply);
      (void)unit_reply_data(reply, arg);
      (void)decode_unit_status(reply);
      break;
  }
  return 0;
}
