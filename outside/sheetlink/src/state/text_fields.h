// Fixed text fields of the records: whatever a field holds, a reader gets
// a NUL-terminated text, and a writer never splits a two-byte character.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/text.h"

namespace sheetlink::detail {

// The text of a field of `size` bytes: up to its first NUL, or the whole
// field when it has none.
inline std::string_view field_text(const char* field, std::size_t size) {
  const void* nul = std::memchr(field, 0, size);
  return {field, nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : size};
}

// Fills the field with `text`, cut to size - 1 bytes at a character
// boundary, and NUL bytes after it.
inline void set_field(char* field, std::size_t size, std::string_view text) {
  const std::string_view kept = platform::cut_cp932(text, size - 1);
  if (!kept.empty()) std::memcpy(field, kept.data(), kept.size());
  std::memset(field + kept.size(), 0, size - kept.size());
}

template <std::size_t N>
void set_field(char (&field)[N], std::string_view text) {
  set_field(field, N, text);
}

// Makes the field end in NUL (its last byte becomes NUL when none is in it).
template <std::size_t N>
void terminate_field(char (&field)[N]) {
  if (std::memchr(field, 0, N) == nullptr) field[N - 1] = '\0';
}

template <std::size_t N>
std::string_view field_text(const char (&field)[N]) {
  return field_text(field, N);
}

}  // namespace sheetlink::detail
