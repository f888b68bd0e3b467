// The layout of the self-extracting program PCBackup.exe: the extractor
// program's own bytes, the archive (stored entries only), then a trailer
// of the archive's length (8 bytes, little-endian) and the mark below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace backuptool {

inline constexpr std::string_view kTrailerMark = "PCBKLZH1";
inline constexpr std::size_t kTrailerSize = 8 + kTrailerMark.size();

// The trailer that follows an archive of `length` bytes.
inline void write_trailer(std::uint64_t length, char (&out)[kTrailerSize]) {
  for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  for (std::size_t i = 0; i < kTrailerMark.size(); ++i) out[8 + i] = kTrailerMark[i];
}

// Where the archive lies in a program of `size` bytes whose last bytes are
// `trailer`; false when the trailer is not ours or names more bytes than
// there are.
inline bool archive_span(std::string_view trailer, std::uint64_t size, std::uint64_t& offset,
                         std::uint64_t& length) {
  if (trailer.size() != kTrailerSize || trailer.substr(8) != kTrailerMark || size < kTrailerSize) return false;
  length = 0;
  for (std::size_t i = 0; i < 8; ++i) length |= std::uint64_t(static_cast<unsigned char>(trailer[i])) << (8 * i);
  if (length > size - kTrailerSize) return false;
  offset = size - kTrailerSize - length;
  return true;
}

}  // namespace backuptool
