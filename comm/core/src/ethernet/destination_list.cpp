/*
 * Reads and writes a text list of destinations, one line each: station, unit port, computer port,
 * flag and unit address, separated by commas. On reading, a line is cut to at most 50 kept
 * characters, then split at commas and parsed leniently: missing fields read as 0 or empty, and
 * any flag but 1 becomes 2. Lookup by station matches the leading digits of the raw line. A list
 * is written back through destination_line, and search compares the raw bytes of one field or of
 * whole entries.
 */
#include "ethernet/destination_list.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/atomic_file.h"

namespace plclink {
namespace {

// The count applies to kept characters; the rest of the line is ignored.
constexpr std::size_t kKeptPerLine = 50;
// Forty-seven characters plus CR LF keep a written line within the 50 characters kept when it is
// read back.
constexpr std::size_t kLineContentMax = 47;
// One byte short of the array, so a parsed address always keeps a terminating 0 from the zeroed
// entry.
constexpr std::size_t kAddressTextMax = sizeof(DestinationEntry::unit_address) - 1;

// Only digits and the punctuation below them make up a line: addresses are
// numeric, so letters and control characters are dropped.
bool kept_in_search(unsigned char c) {
  // Commas, dots, "-" and digits pass, as does CR here; tab and space do not.
  return c >= 0x01 && c <= 0x39 && c != '\t' && c != ' ';
}
bool kept_in_list(unsigned char c) {
  return kept_in_search(c) && c != '\r';
}

template <typename Keep>
std::string kept_characters(std::string_view raw, Keep keep) {
  std::string kept;
  for (char c : raw) {
    if (kept.size() == kKeptPerLine) break;
    if (keep(static_cast<unsigned char>(c))) kept += c;
  }
  return kept;
}

// atoi without undefined behaviour on overflow: optional sign, leading
// digits, saturated to 32 bits.
std::int32_t leading_integer(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Saturating at 2^31 lets "-2147483648" reach INT32_MIN. "99999999999" clamps to INT32_MAX.
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 31);
  }
  value = negative ? -value : value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The station field of a raw line: its leading digits; nullopt without any.
std::optional<std::int64_t> leading_station(std::string_view raw) {
  std::size_t i = 0;
  std::int64_t value = 0;
  for (; i < raw.size() && raw[i] >= '0' && raw[i] <= '9'; ++i) {
    // Saturation keeps long digit runs from overflowing.
    value = std::min<std::int64_t>(value * 10 + (raw[i] - '0'), INT32_MAX);
  }
  // A line that does not start with a digit never matches a station.
  if (i == 0) return std::nullopt;
  return value;
}

std::vector<std::string_view> split_fields(std::string_view kept) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t comma = kept.find(',');
    // "1,2,,4" gives "1", "2", "" and "4". An empty text gives one empty field.
    fields.push_back(kept.substr(0, comma));
    if (comma == std::string_view::npos) break;
    kept.remove_prefix(comma + 1);
  }
  return fields;
}

struct FieldBytes {
  std::size_t offset;
  std::size_t size;
};

}  // namespace

std::string destination_line(const DestinationEntry& entry) {
  const std::size_t address_length = strnlen(entry.unit_address, sizeof entry.unit_address);
  char text[96];
  // The flag is written as 1 or 2. The address stops at its first NUL, or at the array's end when
  // it has none.
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%.*s", entry.station, entry.unit_port,
                entry.computer_port, entry.unit_flag == 1 ? 1 : 2, static_cast<int>(address_length),
                entry.unit_address);
  std::string line = text;
  // The cut can shorten the address.
  if (line.size() > kLineContentMax) line.resize(kLineContentMax);
  line += "\r\n";
  return line;
}

DestinationEntry parse_destination(std::string_view kept) {
  DestinationEntry entry{};
  const std::vector<std::string_view> fields = split_fields(kept);
  auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view{}; };
  // The station is truncated to 16 bits.
  entry.station = static_cast<std::int16_t>(leading_integer(field(0)));
  entry.unit_port = leading_integer(field(1));
  entry.computer_port = leading_integer(field(2));
  entry.unit_flag = leading_integer(field(3)) == 1 ? 1 : 2;
  std::string address;
  for (char c : field(4)) {
    // CR, which the search filter keeps, is dropped here, as is anything past kAddressTextMax.
    if (c != '\r' && address.size() < kAddressTextMax) address += c;
  }
  std::memcpy(entry.unit_address, address.data(), address.size());
  return entry;
}

// An entry whose every byte is zero ends the list; write_destinations stops there.
bool is_end_of_list(const DestinationEntry& entry) {
  static constexpr DestinationEntry kZero{};
  return std::memcmp(&entry, &kZero, sizeof entry) == 0;
}

std::optional<DestinationEntry> find_destination(const std::filesystem::path& file, int station) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return find_destination(in, station);
}

std::optional<DestinationEntry> find_destination(std::istream& in, int station) {
  std::string raw;
  // The first matching line wins, and later lines for the same station are not read.
  while (std::getline(in, raw)) {
    const std::optional<std::int64_t> line_station = leading_station(raw);
    if (!line_station || *line_station != station) continue;
    return parse_destination(kept_characters(raw, kept_in_search));
  }
  return std::nullopt;
}

std::vector<DestinationEntry> read_destinations(const std::filesystem::path& file,
                                                std::size_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return read_destinations(in, limit);
}

std::vector<DestinationEntry> read_destinations(std::istream& in, std::size_t limit) {
  std::vector<DestinationEntry> entries;
  std::string raw;
  // Every line read, a blank one included, yields an entry.
  while (entries.size() < limit && in && std::getline(in, raw)) {
    entries.push_back(parse_destination(kept_characters(raw, kept_in_list)));
  }
  return entries;
}

std::optional<int> write_destinations(const DestinationFiles& files,
                                      std::span<const DestinationEntry> entries,
                                      StationFiles spread) {
  // Both lists are made whole before either file changes, and each file
  // is replaced in one step: a write that fails keeps the list there was.
  std::string first;
  std::string second;
  int written = 0;
  for (const DestinationEntry& entry : entries) {
    if (is_end_of_list(entry)) break;
    std::string* target = &first;
    // By station, entries above kFirstFileLastStation go to the second file. Without a second
    // file, writing stops at the first such entry, and `written` counts only the lines made.
    if (spread == StationFiles::by_station && entry.station > kFirstFileLastStation) {
      if (!files.second) break;
      target = &second;
    }
    *target += destination_line(entry);
    ++written;
  }
  // The second file is replaced before the first. A file that got no entries is rewritten empty.
  if (files.second && !platform::atomic_file::replace(*files.second, second)) return std::nullopt;
  if (!platform::atomic_file::replace(files.first, first)) return std::nullopt;
  return written;
}

int search_destinations(std::span<const DestinationEntry> entries, const DestinationEntry& probe,
                        int field) {
  static constexpr std::array<FieldBytes, 5> kFields{{
      {offsetof(DestinationEntry, station), sizeof(DestinationEntry::station)},
      {offsetof(DestinationEntry, unit_port), sizeof(DestinationEntry::unit_port)},
      {offsetof(DestinationEntry, computer_port), sizeof(DestinationEntry::computer_port)},
      {offsetof(DestinationEntry, unit_flag), sizeof(DestinationEntry::unit_flag)},
      {offsetof(DestinationEntry, unit_address), sizeof(DestinationEntry::unit_address)},
  }};
  // Field -1 compares whole entries, 0 to 4 select one field, and any other value gives -1. The
  // index of the first equal entry is returned, or -1.
  FieldBytes bytes{0, sizeof(DestinationEntry)};
  if (field >= 0 && field < static_cast<int>(kFields.size())) {
    bytes = kFields[static_cast<std::size_t>(field)];
  } else if (field != -1) {
    return -1;
  }
  const auto* probe_bytes = reinterpret_cast<const unsigned char*>(&probe) + bytes.offset;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto* entry_bytes = reinterpret_cast<const unsigned char*>(&entries[i]) + bytes.offset;
    if (std::memcmp(entry_bytes, probe_bytes, bytes.size) == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace plclink
