// Texts kept in fixed-size areas of the records and blocks: NUL-terminated
// within the area. Every write is bounded by the area; a text that does
// not fit is refused, never cut or spilled into the next field.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace plclink {

// The text of an area, up to its first NUL or its end.
inline std::string_view fixed_text(const char* area, std::size_t size) {
  return {area, ::strnlen(area, size)};
}
template <std::size_t N>
std::string_view fixed_text(const char (&area)[N]) {
  return fixed_text(area, N);
}

// Stores `text` and a NUL and clears the rest of the area; false (and the
// area unchanged) when the text and its NUL do not fit.
inline bool store_fixed_text(char* area, std::size_t size, std::string_view text) {
  if (text.size() + 1 > size) return false;
  if (!text.empty()) std::memcpy(area, text.data(), text.size());
  std::memset(area + text.size(), 0, size - text.size());
  return true;
}
template <std::size_t N>
bool store_fixed_text(char (&area)[N], std::string_view text) {
  return store_fixed_text(area, N, text);
}

template <std::size_t N>
void clear_fixed_text(char (&area)[N]) {
  std::memset(area, 0, N);
}

// A caller's C string, read no further than `limit` characters; nullptr
// reads as empty.
inline std::string_view c_text(const char* text, std::size_t limit) {
  if (text == nullptr) return {};
  return {text, ::strnlen(text, limit)};
}

}  // namespace plclink
