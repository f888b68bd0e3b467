// The list set of configuration commands: results in ValueLists, "EE" for
// station 0 and two digits for any other.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands/command_template.h"
#include "commands/reply_parsing.h"
#include "configuration/configuration_commands.h"
#include "configuration/configuration_replies.h"
#include "network/value_list.h"
#include "plclink/codes.h"
#include "transfers/continued_write.h"

namespace plclink {
namespace {

// rec[1] must hold this count, the number of slots of the secure record.
constexpr int kSecureSlots = 5;        // rec[1] of qor_cnf_secure
constexpr int kTableListLeast = 11;    // header slots 2 to 5 and an entry from 6
constexpr int kRecordListLeast = 11;   // slots 1 to 10
// The list's capacity must exceed this for a range read.
constexpr int kRangeListMoreThan = 3;
constexpr std::size_t kWordChars = 4;

// The list set's station text; a negative station (qor_cnfdat_writeW) has
// none.
StationText list_station_text(int station) {
  // With no station text the frame starts straight at the command's "#".
  if (station < 0) return StationText{};
  StationText text{};
  // "%" and the default station names ("EE" for station 0, two digits for any other).
  std::snprintf(text.text, sizeof text.text, "%%%s", station_text(station).c_str());
  return text;
}

// Empties the values and then sets the fill slot, so the list ends at the given fill.
void clear_list(ValueList* list, std::int32_t fill) {
  ValueListWriter(list).clear_values();
  list[kValueListFillSlot] = fill;
}

// Reads a multi-part answer into a list under the transaction lock; the
// request's frame is written by the caller.
int read_list_parts(TaskCommand& command, int station, ConfigListReader& reader,
                    ValueList* list) {
  // The lock is taken here, after the caller built the frame; the list set does not run
  // config_station_good.
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  if (command.send(REQ_TEXT, 0) != kOk) return command.result();
  auto decode = [&](std::string_view part) { return reader.take(part); };
  take_part(command, decode);
  // The fill reached after the first part; the callback of fetch_further_parts clears the list
  // back to it.
  const std::int32_t fill_after_first = list[kValueListFillSlot];
  fetch_further_parts(command, station, decode, [&] { clear_list(list, fill_after_first); });
  // When a real error stops an answer that announced more parts, the station's answer is aborted
  // and the earlier error is set again and returned.
  if (command.result() != kOk && command.result() != kMoreFrames &&
      announces_more_parts(command.data())) {
    const int result = command.result();
    abort_answer(command.open(), station);
    return command.set_result(result);
  }
  return command.result();
}

}  // namespace

int run_config_list_command(OpenRecord& open, int station, const char* text) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& command) {
        // The numbered set's "%" is here part of list_station_text, so a negative station sends
        // the bare command.
        return command.format_frame("%s%s", list_station_text(station).c_str(), text);
      },
      [](TaskCommand& command) { return command.classify_reply(); });
}

int format_unit(OpenRecord& open, int station, int a, int b) {
  if (!six_digit_value(b)) return kErrBadArgument;
  return run_single_frame(
      open, station,
      [&](TaskCommand& command) {
        // `a` is masked to a byte before %02X, so 0x1FF becomes "FF"; the station uses the
        // unit_at_1000 names.
        return command.format_frame("%%%s#CG00%02X%06X",
                                    station_text(station, StationNames::unit_at_1000).c_str(),
                                    static_cast<unsigned>(a) & 0xFFu, static_cast<unsigned>(b));
      },
      [](TaskCommand& command) { return command.classify_reply(); });
}

int secure_unit(OpenRecord& open, int station, const std::int32_t* rec) {
  // Slot 3 is written with %06X and must fit six digits.
  if (rec == nullptr || rec[1] != kSecureSlots || !six_digit_value(rec[3])) return kErrBadArgument;
  // The 20 characters of the set form and the NUL fit in 32.
  char text[32];
  std::snprintf(text, sizeof text, "#CG011%s%06X%s", word_text(rec[2]).c_str(),
                static_cast<unsigned>(rec[3]), word_text(rec[4]).c_str());
  return run_config_list_command(open, station, text);
}

int read_config_table_list(OpenRecord& open, int station, ValueList* list) {
  ValueListWriter writer(list);
  // At least 11 slots and a usable writer are needed before anything is sent.
  if (list == nullptr || list[kValueListCapacitySlot] < kTableListLeast || !writer.usable()) {
    return kErrBadArgument;
  }
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(station);
  command.format_frame("%s#CG020", list_station_text(station).c_str());
  // The table layout writes the header into slots 2 to 5 and the entries from slot 6.
  ConfigListReader reader(ConfigListReader::Layout::table, writer, list);
  return read_list_parts(command, station, reader, list);
}

int read_config_record_list(OpenRecord& open, int station, int a, ValueList* list) {
  // The record fills slots 1 to 10.
  if (list == nullptr || list[kValueListCapacitySlot] < kRecordListLeast) return kErrBadArgument;
  return run_single_frame(
      open, station,
      [&](TaskCommand& command) {
        return command.format_frame("%s#CG021%s", list_station_text(station).c_str(),
                                    word_text(a).c_str());
      },
      [&](TaskCommand& command) {
        if (command.classify_reply() != kOk) return command.result();
        // The decoding result of the slots becomes the command's result.
        return command.set_result(decode_config_record_slots(command.data(), list));
      });
}

int continue_config_exchange(OpenRecord& open, RequestRecord& record, void* list) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  if (list == nullptr) {
    record.result = kErrBadArgument;
    return kErrBadArgument;
  }
  // The data are cleared first, so a record that does not continue comes back with empty data.
  std::memset(record.data, 0, sizeof record.data);
  // Only an exchange with more to come continues; an empty frame is never
  // sent.
  if (record.result != kMoreFrames) return record.result;
  // The reply is classified only when the next part was fetched; the whole request then replaces
  // `record`, its result included.
  if (request_next_part(command, record.station) == kOk) command.classify_reply();
  std::memcpy(&record, &command.request(), sizeof record);
  return record.result;
}

int write_config_range_list(OpenRecord& open, int station, int b, int c, int n, ValueList* list) {
  // E.g. for n 3 the fill slot must be kValueListFirstValueSlot + 3, and the capacity must hold
  // that fill.
  if (list == nullptr || n < 0 || !six_digit_value(c) ||
      list[kValueListFillSlot] != n + kValueListFirstValueSlot ||
      list[kValueListCapacitySlot] < list[kValueListFillSlot]) {
    return kErrBadArgument;
  }
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  const StationText prefix = list_station_text(station);
  command.new_request(station, kRequestOneTry);
  command.format_frame("%s#CG09%s%06X%06X", prefix.c_str(), word_text(b).c_str(),
                       static_cast<unsigned>(c), static_cast<unsigned>(n));
  std::int32_t fill_after_first = -1;
  auto fill = [&](TaskCommand& frame) {
    // The values still in the list, as the fill slot now stands.
    const auto remaining =
        static_cast<std::size_t>(list[kValueListFillSlot] - kValueListFirstValueSlot);
    const FramePlan plan = plan_frame(frame.data().size(), remaining, kWordChars);
    ValueList* values = list + kValueListFirstValueSlot;
    // As in the numbered write: a frame is good with at least one word, or with none left to send.
    FrameFill filled{plan.values > 0 || remaining == 0, plan.more};
    for (std::size_t i = 0; i < plan.values && filled.ok; ++i) {
      filled.ok = frame.append_frame("%s", word_text(values[i]).c_str());
    }
    // The values sent leave the list; the rest move to its start.
    std::copy(values + plan.values, values + remaining, values);
    // The fill slot drops by the words sent, so the next call of `fill` sees only the rest.
    list[kValueListFillSlot] -= static_cast<std::int32_t>(plan.values);
    // Set once, after the first frame's words left the list; the cancel callback clears the list
    // back to this fill.
    if (fill_after_first < 0) fill_after_first = list[kValueListFillSlot];
    return filled;
  };
  // The lock is taken after the first frame is written and before anything is sent.
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  ContinuedWrite write;
  write.station = station;
  // This write honours a cancel, unlike the numbered set's write.
  write.honours_cancel = true;
  return send_continued_write(command, write, prefix.c_str(), fill,
                              [&] { clear_list(list, fill_after_first); });
}

int read_config_range_list(OpenRecord& open, int station, int b, int c, int d, ValueList* list) {
  ValueListWriter writer(list);
  // `c` and `d` are written with %06X and must fit six digits; the capacity must exceed 3.
  if (list == nullptr || list[kValueListCapacitySlot] <= kRangeListMoreThan || !writer.usable() ||
      !six_digit_value(c) || !six_digit_value(d)) {
    return kErrBadArgument;
  }
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(station);
  command.format_frame("%s#CG0D%s%06X%06X", list_station_text(station).c_str(),
                       word_text(b).c_str(), static_cast<unsigned>(c), static_cast<unsigned>(d));
  // The range layout takes at most `d` words into the list.
  ConfigListReader reader(ConfigListReader::Layout::range, writer, list,
                          static_cast<std::uint32_t>(d));
  return read_list_parts(command, station, reader, list);
}

}  // namespace plclink
