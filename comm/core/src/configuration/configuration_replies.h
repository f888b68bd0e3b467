// Pure decoders of the configuration replies. Only the characters before
// a part's check code are data; a field cut between two parts is joined
// with the rest from the next part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "network/value_list.h"
#include "plclink/configuration.h"

namespace plclink {

// The "#CG020" table as its parts come.
class ConfigTableReader {
 public:
  explicit ConfigTableReader(std::span<CgEntry> room) : room_(room) {}

  // Takes one part: kOk; -10099 for a short or garbled header or field, a
  // first part that does not begin with "$CG020", or a later part that
  // begins with "$"; -10011 for a table larger than the room (nothing of it
  // is stored).
  int take(std::string_view reply);

  bool header_read() const { return header_read_; }
  bool complete() const { return header_read_ && filled_ == count_; }
  std::uint16_t count() const { return count_; }
  std::uint16_t header1() const { return header1_; }
  std::uint32_t header2() const { return header2_; }
  std::uint32_t header3() const { return header3_; }

 private:
  std::span<CgEntry> room_;
  std::string pending_;
  bool header_read_ = false;
  std::uint16_t count_ = 0;
  std::size_t filled_ = 0;
  std::uint16_t header1_ = 0;
  std::uint32_t header2_ = 0;
  std::uint32_t header3_ = 0;
};

// An entry in the table's layout (word, word, three six-digit values) at
// `at` of `data`; nullopt when it is short or garbled.
std::optional<CgEntry> decode_config_entry(std::string_view data, std::size_t at);

// The record of a "#CG021" reply (from character 6); nullopt also for the
// answer to another command.
std::optional<CgEntry> decode_config_record(std::string_view reply);

struct ConfigFields {
  std::int16_t a = 0;  // two characters as they are
  std::uint8_t b = 0;
  std::uint16_t c = 0;
  std::uint8_t d = 0;
  std::uint8_t e = 0;
};
// The fields of a "#CG022" reply; nullopt also for the answer to another
// command.
std::optional<ConfigFields> decode_config_fields(std::string_view reply);

// The count of a "#CG0D" reply's first part (six hexadecimal digits after
// "$CG0D"); nullopt when it is short or garbled, or another command's.
std::optional<std::uint32_t> decode_range_count(std::string_view reply);

// The list set's reads: the values of their parts appended to a list,
// fields cut between parts joined. Each take() gives kOk, -10028 (a first
// part of a table that is not "$", or a full list), -10011 (a range count
// above the one asked for: another range's answer), or -10099 (a garbled
// field, a first part of another command, or a later part that begins with
// "$").
class ConfigListReader {
 public:
  enum class Layout {
    table,  // "#CG020": the header into slots 2 to 5, entries from slot 6
    range,  // "#CG0D": words from character 11 of the first part
  };
  // `asked`: the count of words a range read asks for.
  ConfigListReader(Layout layout, ValueListWriter& list, ValueList* slots,
                   std::uint32_t asked = 0)
      : layout_(layout), list_(list), slots_(slots), asked_(asked) {}
  int take(std::string_view reply);

 private:
  int take_first(std::string_view reply);
  int take_values(std::string_view data);
  Layout layout_;
  ValueListWriter& list_;
  ValueList* slots_;
  std::uint32_t asked_;
  bool first_ = true;
  std::string pending_;
};

// The list set's "#CG021" decoding into slots 1 to 10 of a list of at
// least 11 slots: kOk, -10028 (not "$"), -10099 (short, garbled, or
// another command's).
int decode_config_record_slots(std::string_view reply, ValueList* list);

}  // namespace plclink
