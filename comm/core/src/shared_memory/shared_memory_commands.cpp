/*
 * Runs the unit shared-memory exchanges: a "#37" read or "#38" write of one bank, into or from a
 * span or a ValueList, and a range split into one bank exchange per bank it touches. Each exchange
 * opens a TaskCommand on the record, locks the transaction and formats the head from a
 * SharedBlock. A read then sends the request and hands every reply part to a decoder closure
 * through take_part and fetch_further_parts. A write gives send_continued_write a fill closure
 * that takes as many values as each frame holds. The closures carry the running element index, the
 * values sent or the list's fill from one part or frame to the next. Reads also check at the end
 * that exactly the count asked for arrived.
 */
#include "shared_memory/shared_memory_commands.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "network/value_list.h"
#include "plclink/codes.h"
#include "plclink/shared_memory.h"
#include "shared_memory/shared_memory_replies.h"
#include "transfers/continued_write.h"
#include "transfers/transfer_exchange.h"

namespace plclink {
namespace {

// The head writes first and last as four hexadecimal digits each, so the last element of a block
// may be at most 0xFFFF.
constexpr int kElementLast = 0xFFFF;  // first and last are four hexadecimal digits

// Example: first 0xFFF0 with count 16 ends at 0xFFFF and passes; count 17 would end at 0x10000 and
// is refused.
bool block_good(const SharedBlock& block, int count) {
  return shared_element_chars(block.type) != 0 && count >= 1 && block.first >= 0 &&
         block.first + count - 1 <= kElementLast;
}

// "#37"/"#38" and type, unit byte, bank, first and last element.
bool format_head(TaskCommand& command, char start, const char* code, const SharedBlock& block,
                 int count) {
  // The type takes one hexadecimal digit, unit and bank two each (masked to a byte), first and
  // last four each. Example: bank 2, first 0x10, count 3 give bank "02", first "0010" and last
  // "0012".
  return command.format_frame("%c%s#%s%1X%02X%02X%04X%04X", start,
                              station_text(block.station).c_str(), code,
                              static_cast<unsigned>(block.type), static_cast<unsigned>(block.unit) & 0xFFu,
                              static_cast<unsigned>(block.bank) & 0xFFu,
                              static_cast<unsigned>(block.first),
                              static_cast<unsigned>(block.first + count - 1));
}

// Appends values as frames of the write take them (FrameTail::planned),
// `values(i)` giving the i-th value not yet sent.
FrameFill fill_elements(TaskCommand& command, std::size_t width, std::size_t remaining,
                        const std::function<std::uint16_t(std::size_t)>& values,
                        std::size_t& taken) {
  // What the frame already holds decides how many values of this width plan_frame lets fit behind
  // it.
  const std::size_t prefix = command.data().size();
  const FramePlan plan = plan_frame(prefix, remaining, width);
  // A frame that has room for no value fails, unless nothing is left to send.
  FrameFill filled{plan.values > 0 || remaining == 0, plan.more};
  for (std::size_t i = 0; i < plan.values && filled.ok; ++i) {
    const std::uint16_t value = values(i);
    // Words go low byte first, so 0x1234 is sent as "3412"; byte types send only the low byte.
    filled.ok = width == 4 ? command.append_frame("%02X%02X", value & 0xFFu, value >> 8u)
                           : command.append_frame("%02X", value & 0xFFu);
  }
  // The caller advances its count of values already sent by this number.
  taken = plan.values;
  return filled;
}

StationText write_prefix(int station) {
  StationText prefix{};
  // The start character and station text that send_continued_write is given as the prefix of the
  // write's frames.
  std::snprintf(prefix.text, sizeof prefix.text, "%c%s", kStartNormal, station_text(station).c_str());
  return prefix;
}

// What a stopped list exchange leaves: the values cleared, the fill index
// where the first frame left it.
void clear_list(ValueList* list, std::int32_t fill_after_first) {
  // Empties the caller's list of values, then puts its fill slot back where it stood after the
  // first frame.
  ValueListWriter(list).clear_values();
  list[kValueListFillSlot] = fill_after_first;
}

}  // namespace

int read_shared_bank(OpenRecord& open, const SharedBlock& block, std::span<std::uint16_t> out) {
  const int count = static_cast<int>(out.size());
  if (!block_good(block, count)) return kErrBadArgument;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  // Only a read from a station that takes long frames uses the long start character; writes always
  // use the normal one.
  const char start = station_takes_long_frames(open, block.station) ? kStartLong : kStartNormal;
  command.new_request(block.station);
  format_head(command, start, "37", block, count);
  if (command.send(REQ_TEXT, 0) != kOk) return command.result();
  std::size_t next = 0;
  bool first_part = true;
  // Each part's values go into `out` at `next`, and `next` is carried across parts, so the parts
  // fill the span in order.
  auto decode = [&](std::string_view part) {
    // The answer's first part begins with "$37", its later parts with data.
    const bool first = first_part;
    // Only the first call sees first == true, whatever part it receives.
    first_part = false;
    if (!answer_part_data_at(part, first, "37")) return kErrBadReply;
    const Part37 parsed = parse_37_part(part, block.type, out, next);
    next = parsed.next;
    // A part that announces more parts is reported to the part loop as kOk; any other code ends
    // the exchange with that code.
    return parsed.result == kMoreFrames ? kOk : parsed.result;
  };
  take_part(command, decode);
  fetch_further_parts(command, block.station, decode, [] {}, start);
  // Cleanup after fetching; it is done whatever result the parts left.
  end_refused_exchange(command, block.station);
  // An answer that ended before every element asked for came is no success.
  if (command.result() == kOk && next != out.size()) return command.set_result(kErrBadReply);
  return command.result();
}

int write_shared_bank(OpenRecord& open, const SharedBlock& block,
                      std::span<const std::uint16_t> values) {
  const int count = static_cast<int>(values.size());
  if (!block_good(block, count)) return kErrBadArgument;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  // The write is sent with kRequestOneTry; the read above uses the default request.
  command.new_request(block.station, kRequestOneTry);
  format_head(command, kStartNormal, "38", block, count);
  const std::size_t width = shared_element_chars(block.type);
  std::size_t sent = 0;
  // Each frame takes the values from position `sent` on, and `sent` grows by what the frame took,
  // so no value is sent twice.
  auto fill = [&](TaskCommand& frame) {
    std::size_t taken = 0;
    const FrameFill filled = fill_elements(
        frame, width, values.size() - sent, [&](std::size_t i) { return values[sent + i]; }, taken);
    sent += taken;
    return filled;
  };
  ContinuedWrite write;
  write.station = block.station;
  write.honours_cancel = true;
  // Nothing needs undoing when the write stops, since the values stay in the caller's span.
  return send_continued_write(command, write, write_prefix(block.station).c_str(), fill, [] {});
}

namespace {

// The banks of a range, and for each the elements in it.
template <typename Exchange>
int for_each_bank(int type, int first, int count, Exchange&& exchange) {
  // Splits a range into bank-sized pieces. For example, if a bank held 100 elements, first 250
  // with count 80 would run bank 2 from offset 50 for 50 elements, then bank 3 from offset 0 for
  // 30. Only the first bank starts past offset 0.
  const int size = shared_bank_size(type);
  if (size == 0 || first < 0 || count < 1) return kErrBadArgument;
  // Computed in long long so that first + count - 1 cannot overflow int.
  const long long last = static_cast<long long>(first) + count - 1;
  // A range reaching past kSharedBankLast is refused before any exchange is run.
  if (last / size > kSharedBankLast) return kErrBadArgument;
  int done = 0;
  for (int bank = first / size; done < count; ++bank) {
    const int offset = bank == first / size ? first - bank * size : 0;
    const int n = std::min(size - offset, count - done);
    // The first bank that fails ends the range with its code; banks already done stay read or
    // written.
    if (const int result = exchange(bank, offset, done, n); result != kOk) return result;
    done += n;
  }
  return kOk;
}

}  // namespace

int read_shared_range(OpenRecord& open, int station, int type, int unit, int first, int count,
                      std::uint16_t* elements) {
  if (elements == nullptr) return kErrBadArgument;
  // `done` is also the position in the caller's array where this bank's elements go.
  return for_each_bank(type, first, count, [&](int bank, int offset, int done, int n) {
    return read_shared_bank(open, {station, type, unit, bank, offset},
                            {elements + done, static_cast<std::size_t>(n)});
  });
}

int write_shared_range(OpenRecord& open, int station, int type, int unit, int first, int count,
                       const std::uint16_t* elements) {
  if (elements == nullptr) return kErrBadArgument;
  return for_each_bank(type, first, count, [&](int bank, int offset, int done, int n) {
    return write_shared_bank(open, {station, type, unit, bank, offset},
                             {elements + done, static_cast<std::size_t>(n)});
  });
}

int read_shared_list(OpenRecord& open, const SharedBlock& block, int count, ValueList* list) {
  if (list == nullptr || !block_good(block, count)) return kErrBadArgument;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  ValueListWriter writer(list);
  // The writer's check runs on the opened command, so its result is stored there as well as
  // returned.
  if (!writer.usable()) return command.set_result(kErrBadArgument);
  command.new_request(block.station);
  format_head(command, kStartNormal, "37", block, count);
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  if (command.send(REQ_TEXT, 0) != kOk) return command.result();
  // The list may already hold values, so only what this read appends is counted.
  const std::int32_t fill_at_start = writer.fill_index();
  bool first_part = true;
  auto decode = [&](std::string_view part) {
    const bool first = first_part;
    first_part = false;
    if (!answer_part_data_at(part, first, "37")) return kErrBadReply;
    // Every part is appended with kOk as its classification.
    return append_37_part(part, block.type, writer, kOk);
  };
  take_part(command, decode);
  // Kept for the stop handler, which puts the list back to the state after the first part.
  const std::int32_t fill_after_first = writer.fill_index();
  fetch_further_parts(command, block.station, decode,
                      [&] { clear_list(list, fill_after_first); });
  // A list that filled up stops the read while the unit still holds parts.
  if (command.result() != kOk && command.result() != kMoreFrames &&
      announces_more_parts(command.data())) {
    const int result = command.result();
    abort_answer(open, block.station);
    return command.set_result(result);
  }
  // Every element asked for, and no more, must have come.
  if (command.result() == kOk && writer.fill_index() - fill_at_start != count) {
    return command.set_result(kErrBadReply);
  }
  return command.result();
}

int write_shared_list(OpenRecord& open, const SharedBlock& block, int count, ValueList* list) {
  // The list must hold exactly `count` values, with its fill slot at count +
  // kValueListFirstValueSlot, and its capacity must cover that fill.
  if (list == nullptr || !block_good(block, count) ||
      list[kValueListFillSlot] != count + kValueListFirstValueSlot ||
      list[kValueListCapacitySlot] < list[kValueListFillSlot]) {
    return kErrBadArgument;
  }
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(block.station, kRequestOneTry);
  format_head(command, kStartNormal, "38", block, count);
  const std::size_t width = shared_element_chars(block.type);
  std::int32_t fill_after_first = -1;
  auto fill = [&](TaskCommand& frame) {
    // The list's fill slot shrinks with each frame, so this is always the number of values still
    // unsent.
    const auto remaining =
        static_cast<std::size_t>(list[kValueListFillSlot] - kValueListFirstValueSlot);
    std::size_t taken = 0;
    const FrameFill filled = fill_elements(
        frame, width, remaining,
        [&](std::size_t i) {
          return static_cast<std::uint16_t>(list[kValueListFirstValueSlot + static_cast<int>(i)]);
        },
        taken);
    // The values sent leave the list; the rest move to its start.
    ValueList* values = list + kValueListFirstValueSlot;
    // Example: with 100 values and a frame taking 59, the last 41 are moved to the start and the
    // fill drops by 59, so the next frame again reads from the first value slot.
    std::copy(values + taken, values + remaining, values);
    list[kValueListFillSlot] -= static_cast<std::int32_t>(taken);
    // Only the first frame sets this; later frames leave it alone.
    if (fill_after_first < 0) fill_after_first = list[kValueListFillSlot];
    return filled;
  };
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  ContinuedWrite write;
  write.station = block.station;
  write.honours_cancel = true;
  // If the write stops, the list is emptied and its fill slot goes back to its value after the
  // first frame.
  return send_continued_write(command, write, write_prefix(block.station).c_str(), fill,
                              [&] { clear_list(list, fill_after_first); });
}

}  // namespace plclink
