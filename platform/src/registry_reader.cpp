// The registry stand-in keeps one INI section per key, named by the full key
// path, and one line per value:
//   [HKEY_CURRENT_USER\SOFTWARE\KELM\commmonitor\LogFile]
//   Com1=sz:1
//   Data0=dword:248
// Characters that would change the meaning of a line are written as %XX.
// Parent keys exist implicitly through their subkeys.
#include "registry_reader.h"

#include <algorithm>
#include <charconv>

#include "platform/text.h"

namespace platform::registry {
namespace {

// Second bytes of a two-byte character fall in 0x40–0x7E or 0x80–0xFC.
bool trail_byte(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// A two-byte character starts at text[i]. A lead byte without a trail
// byte after it is a byte of its own: taking the next byte along would
// write a control character, '%' or a line break unescaped.
bool lead_byte(std::string_view text, std::size_t i) {
  return is_cp932_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
         trail_byte(static_cast<unsigned char>(text[i + 1]));
}

}  // namespace

// For Part::value_name, " a=b" becomes "%20a%3Db". A two-byte character is copied as a pair, so
// its second byte stays raw even where it would be escaped on its own, such as ']'.
std::string escape(std::string_view text, Part part) {
  static const char* hex = "0123456789ABCDEF";
  // Both are npos for empty or all-blank text, and then every blank counts as leading and
  // trailing.
  std::size_t last_solid = text.find_last_not_of(" \t");
  std::size_t first_solid = text.find_first_not_of(" \t");
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lead_byte(text, i)) {
      out += text[i];
      out += text[++i];
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool blank = c == ' ' || c == '\t';
    bool special = c < 0x20 || c == 0x7F || c == '%';
    switch (part) {
      case Part::key_path:
        special = special || c == ']' || (blank && (i < first_solid || i > last_solid));
        break;
      case Part::value_name:
        // A name starting with '[' or ';' has only that first byte escaped, so the line cannot
        // read as a section header or a comment.
        special = special || c == '=' || (blank && (i < first_solid || i > last_solid)) ||
                  (i == 0 && (c == '[' || c == ';'));
        break;
      case Part::data:
        // Data keeps leading and inner blanks; only trailing blanks are escaped, or all of them in
        // all-blank data.
        special = special || (blank && (last_solid == std::string_view::npos || i > last_solid));
        break;
    }
    if (special) {
      out += '%';
      // The byte goes out as two upper-case hex digits: '%' (0x25) becomes %25.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// A '%' without two hex digits after it, such as in "%G1", is kept as written; "a%3Db" gives
// "a=b".
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
        hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

// "HKEY_CURRENT_USER\\SOFTWARE\\\\KELM\\" and "HKEY_CURRENT_USER\\SOFTWARE\\KELM"
// name the same key.
std::vector<std::string_view> split_key(std::string_view key) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Empty parts are dropped, and a two-byte character is stepped over whole, so a second byte
  // equal to '\' never splits the path; "\A\\B\" gives A and B.
  for (std::size_t i = 0; i <= key.size(); ++i) {
    if (i < key.size() && lead_byte(key, i)) {
      ++i;
      continue;
    }
    if (i == key.size() || key[i] == '\\') {
      if (i > start) parts.push_back(key.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

// The parts are rejoined with single backslashes and escaped as a key path; a path of only
// separators has no section, like an empty one.
std::optional<std::string> section_of(std::string_view key) {
  const auto parts = split_key(key);
  if (parts.empty()) return std::nullopt;
  std::string joined;
  for (std::string_view part : parts) {
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  return escape(joined, Part::key_path);
}

bool is_below(std::string_view section, std::string_view parent) {
  return section.size() > parent.size() + 1 && section[parent.size()] == '\\' &&
         ini::names_equal(section.substr(0, parent.size()), parent);
}

// The name is escaped as the writer stores it; an empty name finds nothing.
std::optional<std::string> Reader::raw_data(std::string_view key, std::string_view name) const {
  const auto section = section_of(key);
  if (!section || name.empty()) return std::nullopt;
  const auto raw = document_.raw_value(*section, escape(name, Part::value_name));
  if (!raw) return std::nullopt;
  return std::string(*raw);
}

std::optional<std::string> Reader::get_string(std::string_view key, std::string_view name) const {
  auto raw = raw_data(key, name);
  // A value stored under another tag reads as absent rather than converted.
  if (!raw || !raw->starts_with(kStringTag)) return std::nullopt;
  return unescape(std::string_view(*raw).substr(kStringTag.size()));
}

std::optional<std::uint32_t> Reader::get_dword(std::string_view key, std::string_view name) const {
  auto raw = raw_data(key, name);
  if (!raw || !raw->starts_with(kDwordTag)) return std::nullopt;
  const std::string_view digits = std::string_view(*raw).substr(kDwordTag.size());
  std::uint32_t value = 0;
  // from_chars must consume every digit, so empty digits, a sign, trailing text or a value above
  // 4294967295 all read as absent.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool Reader::key_exists(std::string_view key) const {
  const auto section = section_of(key);
  if (!section) return false;
  // A key with no section of its own exists when any section lies below it.
  if (document_.has_section(*section)) return true;
  const auto names = document_.section_names();
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& s) { return is_below(s, *section); });
}

std::vector<std::string> Reader::value_names(std::string_view key) const {
  std::vector<std::string> names;
  const auto section = section_of(key);
  if (!section) return names;
  for (const std::string& stored : document_.key_names(*section)) names.push_back(unescape(stored));
  return names;
}

std::vector<std::string> Reader::subkey_names(std::string_view key) const {
  std::vector<std::string> names;
  const auto section = section_of(key);
  if (!section) return names;
  for (const std::string& s : document_.section_names()) {
    if (!is_below(s, *section)) continue;
    // The first part after the parent and its separator names the child; under A, the sections
    // A\B\C and A\B\D both give B, listed once.
    const auto rest = split_key(std::string_view(s).substr(section->size() + 1));
    if (rest.empty()) continue;
    const std::string child = unescape(rest.front());
    const bool seen = std::any_of(names.begin(), names.end(),
                                  [&](const std::string& n) { return ini::names_equal(n, child); });
    if (!seen) names.push_back(child);
  }
  return names;
}

}  // namespace platform::registry
