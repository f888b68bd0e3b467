// Reading the communication settings file key by key, with the defaults
// and ranges of each key. A key that is missing gives its default; a value
// outside its range, or one without digits, gives its fallback. A file that
// exists but cannot be read is remembered as a failure, so that callers
// report it instead of taking defaults for settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace plclink {

// An integer key: `missing` when absent, `otherwise` when out of
// [low, high] or not a number.
struct IntKey {
  std::string_view name;
  int missing;
  int low = std::numeric_limits<int>::min();
  int high = std::numeric_limits<int>::max();
  int otherwise = missing;
  // Taken as a signed 16-bit value (the low 16 bits) before the range check.
  bool as_word = false;
};

// An integer key that takes any value a 16-bit word can hold.
inline constexpr IntKey any_word(std::string_view name, int missing) {
  return {name, missing, std::numeric_limits<std::int16_t>::min(),
          std::numeric_limits<std::uint16_t>::max(), missing};
}

// The leading decimal number of a value (blanks, sign, digits; what
// follows is ignored); nullopt when there are no digits or it does not
// fit an int.
std::optional<int> leading_number(std::string_view value);

// `text` cut to at most `max_chars` bytes, never in the middle of a
// two-byte character.
std::string_view cut_text(std::string_view text, std::size_t max_chars);

class SettingsSource {
 public:
  explicit SettingsSource(std::filesystem::path file);

  // False (and failed()) when the file exists but cannot be read.
  bool readable();
  bool failed() const { return failed_; }
  const std::filesystem::path& file() const { return file_; }

  std::optional<std::string> value(std::string_view section, std::string_view key);
  int number(std::string_view section, const IntKey& key);
  // The value (or `missing`) cut to `max_chars` bytes.
  std::string text(std::string_view section, std::string_view key, std::string_view missing,
                   std::size_t max_chars);

 private:
  std::filesystem::path file_;
  bool failed_ = false;
};

}  // namespace plclink
