// The 10-byte head of the editors' settings files: the version text "2.8"
// and seven NUL bytes. A reader compares the first three bytes only and
// refuses any other version.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>

namespace settingsfiles {

inline constexpr const char* kFileVersion = "2.8";
inline constexpr std::size_t kVersionChars = 3;

#pragma pack(push, 1)
struct PlcFileHeader {
  char version[10];
};
#pragma pack(pop)
static_assert(sizeof(PlcFileHeader) == 10);
// Every record of these files is little-endian and is read as it lies.
static_assert(std::endian::native == std::endian::little);

// A head with the current version.
inline PlcFileHeader current_header() {
  PlcFileHeader header{};
  std::memcpy(header.version, kFileVersion, kVersionChars);
  return header;
}

// True when the first bytes of `bytes` carry the current version.
inline bool version_matches(std::span<const char> bytes) {
  return bytes.size() >= kVersionChars &&
         std::memcmp(bytes.data(), kFileVersion, kVersionChars) == 0;
}

// The version text of a head as a message shows it: its first three bytes,
// cut at a NUL.
inline std::string version_text(std::span<const char> bytes) {
  std::string text(bytes.data(), std::min(bytes.size(), kVersionChars));
  return text.substr(0, text.find('\0'));
}

// The whole version text of a head, as the version-mismatch box names it:
// the head's bytes up to the first NUL ("2.80" stays "2.80").
inline std::string head_text(std::span<const char> bytes) {
  std::string text(bytes.data(), std::min(bytes.size(), sizeof(PlcFileHeader)));
  return text.substr(0, text.find('\0'));
}

}  // namespace settingsfiles
