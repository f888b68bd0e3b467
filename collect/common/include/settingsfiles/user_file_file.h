// W_USRFFL.PLC: the 600 user-file definitions (file masters) into which the
// file events write rows; W_USRFFL.CMT: one comment per definition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

inline constexpr int kUserFileCount = 600;
inline constexpr int kUserFileFields = 256;
inline constexpr int kUserFileCommentChars = 32;

// Field types (also the column types of a value row).
namespace field_type {
inline constexpr std::int16_t kNone = 0;
inline constexpr std::int16_t kDate = 1;
inline constexpr std::int16_t kTime = 2;
inline constexpr std::int16_t kText = 3;
inline constexpr std::int16_t kInteger = 4;
inline constexpr std::int16_t kReal = 5;
}  // namespace field_type

#pragma pack(push, 1)

struct UserFileField {
  std::int16_t type;
  char comment[81];
  std::uint8_t unused[11];
};

struct UserFileDefinition {
  char file_name[258];        // bare name (work folder) or path; empty: not in use
  std::int16_t record_quantity;
  std::int16_t write_mode;    // 0 newest first, 1 newest last
  std::int16_t when_full;     // 0 continue, 1 stop
  char full_event[4];         // V number without the V, "-1" for none
  std::int16_t decimals;
  std::int16_t field_count;
  std::int32_t display_event; // low 16 bits: V number, or -1 (0xFFFF) for none
  std::uint8_t unused[14];
  UserFileField fields[kUserFileFields];
};

struct UserFileComment {
  char text[kUserFileCommentChars + 1];
};

#pragma pack(pop)

static_assert(sizeof(UserFileField) == 94);
static_assert(offsetof(UserFileField, unused) == 83);
static_assert(sizeof(UserFileDefinition) == 24354);
static_assert(offsetof(UserFileDefinition, record_quantity) == 258);
static_assert(offsetof(UserFileDefinition, write_mode) == 260);
static_assert(offsetof(UserFileDefinition, when_full) == 262);
static_assert(offsetof(UserFileDefinition, full_event) == 264);
static_assert(offsetof(UserFileDefinition, decimals) == 268);
static_assert(offsetof(UserFileDefinition, field_count) == 270);
static_assert(offsetof(UserFileDefinition, display_event) == 272);
static_assert(offsetof(UserFileDefinition, fields) == 290);
static_assert(sizeof(UserFileComment) == 33);

// Offset of definition n (1-based); the file is the head and 600 of them.
inline constexpr std::size_t user_file_offset(int n) {
  return sizeof(PlcFileHeader) + static_cast<std::size_t>(n - 1) * sizeof(UserFileDefinition);
}
inline constexpr std::size_t kUserFileSize = user_file_offset(kUserFileCount + 1);
static_assert(kUserFileSize == 14612410);
inline constexpr std::size_t kUserFileCommentsSize = sizeof(UserFileComment) * kUserFileCount;

}  // namespace settingsfiles
