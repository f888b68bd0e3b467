// The ASCII half of text.h; the code-page conversions are in text.cpp.
#include "platform/text.h"

namespace platform {

// Only A to Z are folded (by adding 32), so bytes from 0x80 up, CP932 lead and trail bytes among
// them, must match exactly; strings of different lengths are unequal at once.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string to_upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// A lead byte and the byte after it are compared exactly and stepped over as a pair, so a trail
// byte such as 0x61 ('a') is never folded: 0x82 0x61 against 0x82 0x41 is unequal. A lead byte in
// the last position is compared as a single byte.
bool iequals_cp932(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (is_cp932_lead_byte(x) && i + 1 < a.size()) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string to_lower_ascii_cp932(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // Skips the trail byte. For a lead byte at the end, i passes out.size() and the loop stops.
    if (is_cp932_lead_byte(c)) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    }
  }
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool is_cp932_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Walks whole characters from the start. With "a" 0x82 0xA0 and max_bytes 2, the two-byte
// character would end at byte 3, so only "a" is kept. A lone lead byte at the end is dropped even
// when max_bytes leaves room.
std::string_view cut_cp932(std::string_view text, std::size_t max_bytes) {
  std::size_t kept = 0;
  while (kept < text.size()) {
    const std::size_t width = is_cp932_lead_byte(static_cast<unsigned char>(text[kept])) ? 2 : 1;
    if (kept + width > max_bytes || kept + width > text.size()) break;
    kept += width;
  }
  return text.substr(0, kept);
}

}  // namespace platform
