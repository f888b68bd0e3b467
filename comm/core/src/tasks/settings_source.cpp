/*
 * Turns raw values of the settings file into ints and cut texts. Each key is read through value(),
 * which marks the source failed when the profile read does not succeed. number() and text() build
 * on value(), so a failure anywhere in a series of reads shows in failed() afterwards, while each
 * call still returns its default.
 */
#include "tasks/settings_source.h"

#include <charconv>

#include "platform/profile.h"
#include "platform/text.h"

namespace plclink {

// For example, " 12abc" gives 12, "x" gives nullopt, and "3000000000" gives nullopt because it
// does not fit an int.
std::optional<int> leading_number(std::string_view value) {
  value = platform::trim(value);
  bool negative = false;
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  long long magnitude = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), magnitude);
  if (error != std::errc() || end == value.data()) return std::nullopt;
  const long long number = negative ? -magnitude : magnitude;
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

std::string_view cut_text(std::string_view text, std::size_t max_chars) {
  std::size_t kept = 0;
  while (kept < text.size()) {
    const std::size_t width =
        platform::is_cp932_lead_byte(static_cast<unsigned char>(text[kept])) ? 2 : 1;
    // Stops at a unit that would pass max_chars or the end of the text. For example, max 3 on "a",
    // a two-byte character and "b" keeps 3 bytes.
    if (kept + width > max_chars || kept + width > text.size()) break;
    kept += width;
  }
  return text.substr(0, kept);
}

SettingsSource::SettingsSource(std::filesystem::path file) : file_(std::move(file)) {}

bool SettingsSource::readable() {
  // Only the section names are read, as a probe of whether the file can be read.
  if (!platform::profile::read_section_names(file_)) failed_ = true;
  return !failed_;
}

std::optional<std::string> SettingsSource::value(std::string_view section, std::string_view key) {
  auto read = platform::profile::read_value(file_, section, key);
  if (!read) {
    failed_ = true;
    return std::nullopt;
  }
  return std::move(read.value());
}

int SettingsSource::number(std::string_view section, const IntKey& key) {
  const std::optional<std::string> text = value(section, key.name);
  // A missing key gives key.missing; this is also what a failed read returns.
  if (!text) return key.missing;
  std::optional<int> read = leading_number(*text);
  // Keeps the low 16 bits as signed: 65535 gives -1, and 70000 gives 4464.
  if (read && key.as_word) read = static_cast<std::int16_t>(static_cast<std::uint16_t>(*read));
  // A value that is not a number, or lies outside [low, high], gives key.otherwise.
  if (!read || *read < key.low || *read > key.high) return key.otherwise;
  return *read;
}

std::string SettingsSource::text(std::string_view section, std::string_view key,
                                 std::string_view missing, std::size_t max_chars) {
  const std::optional<std::string> read = value(section, key);
  // The missing text is cut to max_chars just like a read value.
  return std::string(cut_text(read ? std::string_view(*read) : missing, max_chars));
}

}  // namespace plclink
