// The network table reads: "#34" and "#EX0034".
#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "network/network_commands.h"
#include "network/network_replies.h"
#include "plclink/codes.h"

namespace plclink {
namespace {

// Bit 7 of an extended unit's second value. When the caller passes a flags array, this bit goes to
// flags[i] and only the low seven bits stay in entry.second. For example, 0x85 gives flag 1 and
// second 5.
constexpr std::uint16_t kFlagBit = 0x80;  // of an extended unit's second value

// Runs on every failed read, so the caller never sees a count or header from an earlier read. The
// entries and flags keep whatever they held.
void clear_counts(const NetworkTableOut& out) {
  *out.count = 0;
  *out.header = 0;
}

// The entries of a decoded table: sequence numbers, and for "#34" the
// number of each unit among those of its kind (kinds 0 and 2).
void store_entries(const NetworkTableReply& table, NetworkTableForm form,
                   const NetworkTableOut& out) {
  // The span covers only the decoded units, so the sequence numbers and kind indexes count no slot
  // past table.count.
  const std::span<const NetworkUnitFields> units(table.units.data(),
                                                 static_cast<std::size_t>(table.count));
  for (int i = 0; i < table.count; ++i) {
    const NetworkUnitFields& unit = units[static_cast<std::size_t>(i)];
    NetworkTableEntry& entry = out.entries[i];
    entry.sequence = unit_sequence_number(units, i);
    entry.kind = unit.kind;
    entry.value = unit.value;
    // The plain form carries no second value. For kinds 0 and 2 the entry gets the unit's index
    // among units of its kind; for other kinds entry.second keeps what the caller left there.
    if (form == NetworkTableForm::plain) {
      if (const auto index = unit_index_in_kind(units, i)) entry.second = *index;
      continue;
    }
    entry.second = unit.second;
    // Without a flags array, the whole second value, bit 7 included, stays in entry.second.
    if (out.flags != nullptr) {
      out.flags[i] = (unit.second & kFlagBit) != 0 ? 1 : 0;
      entry.second = static_cast<std::uint16_t>(unit.second & (kFlagBit - 1));
    }
  }
  *out.count = static_cast<std::uint16_t>(table.count);
  *out.header = static_cast<std::int16_t>(table.header);
  // Only the extended form fills first_header; a plain table decodes it as 0.
  if (out.first_header != nullptr) *out.first_header = static_cast<std::int16_t>(table.first_header);
}

int read_table(OpenRecord& open, int station, NetworkTableForm form, int sub_code,
               const NetworkTableOut& out) {
  // The echo is taken from the frame that was just built. The reply step compares the reply
  // against it before any field is decoded.
  FrameEcho echo;  // "34", or "EX0034" and the sub-code
  const int result = run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        const bool built =
            form == NetworkTableForm::plain
                ? task.format_frame("%%%s#34", station_text(station, StationNames::with_unit).c_str())
                : task.format_frame("%%%s#EX0034%02X", station_text(station).c_str(),
                                    static_cast<unsigned>(sub_code) & 0xFFu);
        echo = frame_echo(task.data(),
                          form == NetworkTableForm::plain ? kPlainEcho : kExtendedEcho);
        return built;
      },
      [&](TaskCommand& task) {
        // Error replies and replies that echo another command return here with their own code, and
        // the table is never decoded.
        if (const int classified = classify_echoed_response(task, echo); classified != kOk) {
          return classified;
        }
        const auto table = decode_network_table(task.data(), form);
        if (!table) return task.set_result(kErrBadReply);
        store_entries(*table, form, out);
        return kOk;
      });
  // Covers build, send, echo and decode failures alike.
  if (result != kOk) clear_counts(out);
  return result;
}

}  // namespace

int read_plain_table(OpenRecord& open, int station, const NetworkTableOut& out) {
  // The plain table has no sub-code, so 0 is passed and never formatted into the frame.
  return read_table(open, station, NetworkTableForm::plain, 0, out);
}

int read_extended_table(OpenRecord& open, int station, int sub_code, const NetworkTableOut& out) {
  return read_table(open, station, NetworkTableForm::extended, sub_code, out);
}

}  // namespace plclink
