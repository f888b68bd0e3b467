/*
 * Decodes the hexadecimal text of configuration replies ("$CG020" table, "$CG021" record, "$CG022"
 * fields, "$CG0D" range) into entries, plain fields or the slots of a value list. data_from cuts
 * each part's data at its check code. Both readers keep unconsumed characters in pending_ across
 * calls, so a field split between two parts is finished with the head of the next one.
 * ConfigTableReader reads the table header from the first part and then fills a caller's span of
 * CgEntry. ConfigListReader appends values one by one through a ValueListWriter and picks each
 * field's width from the list's fill index; because each reader keeps state, one instance serves
 * one sequence of parts, fed in order from the first.
 */
#include "configuration/configuration_replies.h"

#include <algorithm>
#include <cstring>

#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "devices/hex_fields.h"
#include "plclink/codes.h"

namespace plclink {
namespace {

constexpr char kSuccessMark = '$';
constexpr std::string_view kTableEcho = "CG020";
constexpr std::string_view kRecordEcho = "CG021";
constexpr std::string_view kFieldsEcho = "CG022";
constexpr std::string_view kRangeEcho = "CG0D";
constexpr std::size_t kWordChars = 4;
constexpr std::size_t kFieldChars = 6;
// A table entry takes 26 characters: two four-character words, then three six-digit values. The
// header takes 20: two words and two six-digit values.
constexpr std::size_t kEntryChars = 2 * kWordChars + 3 * kFieldChars;
constexpr std::size_t kHeaderChars = 2 * kWordChars + 2 * kFieldChars;
constexpr std::size_t kRecordAt = 6;        // behind "$CG021"
constexpr std::size_t kTableHeaderAt = 6;   // behind "$CG020"
constexpr std::size_t kRangeCountAt = 5;    // behind "$CG0D"
constexpr std::size_t kRangeWordsAt = 11;   // behind "$CG0D" and the count
// The list slot where the first table entry goes, with the header values before it. With five
// values per entry, the fill index minus 6, modulo 5, gives the field that comes next.
constexpr int kTableFirstSlot = 6;
constexpr int kEntryValues = 5;
// decode_config_record_slots leaves the fill index at 11, right behind the five record values in
// slots 6 to 10.
constexpr int kRecordFillIndex = 11;
constexpr int kRecordFirstSlot = 6;

// The fields of a part: from `at` to its check code.
std::string_view data_from(std::string_view reply, std::size_t at) { return part_data(reply, at); }

}  // namespace

// Fields sit at offsets +0 and +4 (words) and +8, +14 and +20 (values), so one entry spans 26
// characters. A short or non-hex field rejects the whole entry.
std::optional<CgEntry> decode_config_entry(std::string_view data, std::size_t at) {
  const auto first = low_first_word_field(data, at);
  const auto second = low_first_word_field(data, at + kWordChars);
  const auto value1 = hex_field(data, at + 2 * kWordChars, kFieldChars);
  const auto value2 = hex_field(data, at + 2 * kWordChars + kFieldChars, kFieldChars);
  const auto value3 = hex_field(data, at + 2 * kWordChars + 2 * kFieldChars, kFieldChars);
  if (!first || !second || !value1 || !value2 || !value3) return std::nullopt;
  return CgEntry{static_cast<std::int16_t>(*first), static_cast<std::int16_t>(*second),
                 static_cast<std::int32_t>(*value1), static_cast<std::int32_t>(*value2),
                 static_cast<std::int32_t>(*value3)};
}

// The first part holds the header and entries; later parts hold entries only. A table too big for
// room_ is refused before header_read_ is set, so the next call again treats its reply as a first
// part.
int ConfigTableReader::take(std::string_view reply) {
  std::string_view data;
  if (!answer_part_data_at(reply, !header_read_, kTableEcho)) return kErrBadReply;
  if (!header_read_) {
    // Skips the '$' and the five-character echo, so the header fields start at index 0 of
    // `fields`.
    const std::string_view fields = data_from(reply, 1 + kTableEcho.size());
    const auto count = low_first_word_field(fields, 0);
    const auto header1 = low_first_word_field(fields, kWordChars);
    const auto header2 = hex_field(fields, 2 * kWordChars, kFieldChars);
    const auto header3 = hex_field(fields, 2 * kWordChars + kFieldChars, kFieldChars);
    if (!count || !header1 || !header2 || !header3) return kErrBadReply;
    // Checked before any member is written, so a refused table leaves the reader's state
    // unchanged.
    if (*count > room_.size()) return kErrReplyTooLong;
    header_read_ = true;
    count_ = *count;
    header1_ = *header1;
    header2_ = *header2;
    header3_ = *header3;
    filled_ = 0;
    pending_.clear();
    // Entries begin right behind the 20 header characters.
    data = fields.substr(kHeaderChars);
  } else {
    data = data_from(reply, 0);
  }
  pending_.append(data);
  std::size_t at = 0;
  // Decodes whole 26-character entries only. For example, 60 pending characters give two entries
  // and leave 8 for the next part. The loop stops at count_, so characters past the last entry
  // stay in pending_.
  while (filled_ < count_ && pending_.size() - at >= kEntryChars) {
    const auto entry = decode_config_entry(pending_, at);
    if (!entry) return kErrBadReply;
    room_[filled_++] = *entry;
    at += kEntryChars;
  }
  // Drops only what was decoded, so a partial entry waits to be joined with the next part's data.
  pending_.erase(0, at);
  return kOk;
}

std::optional<CgEntry> decode_config_record(std::string_view reply) {
  if (!echoes(reply, kRecordEcho)) return std::nullopt;
  // Record fields start at character 6, behind "$CG021".
  return decode_config_entry(data_from(reply, 0), kRecordAt);
}

std::optional<ConfigFields> decode_config_fields(std::string_view reply) {
  if (!echoes(reply, kFieldsEcho)) return std::nullopt;
  const std::string_view data = data_from(reply, 0);
  // std::min keeps substr from throwing when data is shorter than 6; a short `a` then fails the
  // size check below.
  const std::string_view a = data.substr(std::min<std::size_t>(6, data.size()), 2);
  const auto b = hex_field(data, 8, 2);
  // Characters 10 and 11, between b and c, are not read.
  const auto c = hex_field(data, 12, 4);
  const auto d = hex_field(data, 16, 2);
  const auto e = hex_field(data, 18, 2);
  if (a.size() != 2 || !b || !c || !d || !e) return std::nullopt;
  ConfigFields fields;
  // Copies the two characters byte for byte into the int16 without reading them as digits.
  std::memcpy(&fields.a, a.data(), sizeof fields.a);
  fields.b = static_cast<std::uint8_t>(*b);
  fields.c = static_cast<std::uint16_t>(*c);
  fields.d = static_cast<std::uint8_t>(*d);
  fields.e = static_cast<std::uint8_t>(*e);
  return fields;
}

std::optional<std::uint32_t> decode_range_count(std::string_view reply) {
  if (!echoes(reply, kRangeEcho)) return std::nullopt;
  return hex_field(data_from(reply, 0), kRangeCountAt, kFieldChars);
}

int ConfigListReader::take(std::string_view reply) {
  // first_ is cleared before take_first runs, so even a refused first part sends every later call
  // down the later-part route.
  if (first_) {
    first_ = false;
    return take_first(reply);
  }
  if (!answer_part_data_at(reply, false, {})) return kErrBadReply;
  return take_values(data_from(reply, 0));
}

int ConfigListReader::take_first(std::string_view reply) {
  if (reply.empty() || reply.front() != kSuccessMark) {
    // A missing '$' gives kErrBadArgument for a table read but kErrBadReply for a range read.
    return layout_ == Layout::table ? kErrBadArgument : kErrBadReply;
  }
  if (layout_ == Layout::range) {
    const auto count = decode_range_count(reply);
    if (!count) return kErrBadReply;
    // A count above asked_ is treated as the answer to another range. The values start at
    // character 11, that is 5 for the echo plus 6 for the count.
    if (*count > asked_) return kErrReplyTooLong;
    return take_values(data_from(reply, kRangeWordsAt));
  }
  if (!echoes(reply, kTableEcho)) return kErrBadReply;
  const std::string_view data = data_from(reply, 0);
  const auto count = low_first_word_field(data, kTableHeaderAt);
  const auto header1 = low_first_word_field(data, kTableHeaderAt + kWordChars);
  const auto header2 = hex_field(data, kTableHeaderAt + 2 * kWordChars, kFieldChars);
  const auto header3 = hex_field(data, kTableHeaderAt + 2 * kWordChars + kFieldChars, kFieldChars);
  if (!count || !header1 || !header2 || !header3) return kErrBadReply;
  // The header values go into consecutive slots from kValueListFirstValueSlot, in the order count,
  // header1, header2, header3.
  const std::uint32_t header[] = {*count, *header1, *header2, *header3};
  for (int i = 0; i < 4; ++i) {
    if (!list_.store(kValueListFirstValueSlot + i, static_cast<std::int32_t>(header[i]))) {
      return kErrBadArgument;
    }
  }
  // Sets the fill index to 6, so the next append lands in the first entry slot and take_values'
  // position arithmetic starts at 0.
  slots_[kValueListFillSlot] = kTableFirstSlot;
  // Entries start at character 26: 6 for the echo plus 20 for the header.
  return take_values(data.substr(kTableHeaderAt + kHeaderChars));
}

int ConfigListReader::take_values(std::string_view data) {
  pending_.append(data);
  std::size_t at = 0;
  int result = kOk;
  for (;;) {
    // Which field comes next follows from the fill index in a table: a
    // word, a word, the low four digits of a six-digit value, two
    // six-digit values.
    enum class Field { word, low_digits, six_digits };
    Field field = Field::word;
    if (layout_ == Layout::table) {
      // Recomputed on each pass because every append moves the fill index. Fill index 6 gives
      // position 0 (word), 8 gives 2 (low digits), 9 and 10 give six digits, and 11 wraps back to
      // 0. A range read takes only words.
      const int position = (list_.fill_index() - kTableFirstSlot) % kEntryValues;
      field = position < 2 ? Field::word : position == 2 ? Field::low_digits : Field::six_digits;
    }
    const std::size_t width = field == Field::word ? kWordChars : kFieldChars;
    // If too few characters remain for this field, they stay in pending_ for the next part.
    if (pending_.size() - at < width) break;
    std::optional<std::uint32_t> value;
    switch (field) {
      case Field::word: value = strict_low_first_word(std::string_view(pending_).substr(at, width)); break;
      // Reads the last four of the six digits, so "01ABCD" gives 0xABCD.
      case Field::low_digits: value = hex_field(pending_, at + kFieldChars - kWordChars, kWordChars); break;
      case Field::six_digits: value = hex_field(pending_, at, kFieldChars); break;
    }
    // A bad field ends this part without advancing `at`.
    if (!value) {
      result = kErrBadReply;
      break;
    }
    at += width;
    // Any result other than kOk from the list, such as a full list, ends the loop and is returned.
    result = list_.append(static_cast<std::int32_t>(*value));
    if (result != kOk) break;
  }
  pending_.erase(0, at);
  return result;
}

int decode_config_record_slots(std::string_view reply, ValueList* list) {
  // Checked before the echo, so a reply without '$' gives kErrBadArgument rather than
  // kErrBadReply.
  if (reply.empty() || reply.front() != kSuccessMark) return kErrBadArgument;
  const std::string_view data = data_from(reply, 0);
  if (!echoes(reply, kRecordEcho)) return kErrBadReply;
  const auto first = low_first_word_field(data, kRecordAt);
  const auto second = low_first_word_field(data, kRecordAt + kWordChars);
  // value1 takes only the low four digits of its six-digit field (14 + 2 = 16), as take_values'
  // low_digits case does. value2 and value3 start at 20 and 26.
  const auto value1 = hex_field(data, kRecordAt + 2 * kWordChars + 2, kWordChars);
  const auto value2 = hex_field(data, kRecordAt + 2 * kWordChars + kFieldChars, kFieldChars);
  const auto value3 = hex_field(data, kRecordAt + 2 * kWordChars + 2 * kFieldChars, kFieldChars);
  if (!first || !second || !value1 || !value2 || !value3) return kErrBadReply;
  // Fill index 11 with zeroed slots below slot 6 makes the list read as a one-entry table, with
  // the record in slots 6 to 10.
  list[kValueListFillSlot] = kRecordFillIndex;
  for (int slot = kValueListFirstValueSlot; slot < kRecordFirstSlot; ++slot) list[slot] = 0;
  const std::uint32_t values[] = {*first, *second, *value1, *value2, *value3};
  for (int i = 0; i < kEntryValues; ++i) {
    list[kRecordFirstSlot + i] = static_cast<std::int32_t>(values[i]);
  }
  return kOk;
}

}  // namespace plclink
