// The FTP download records, as the FTP download editor (outside the suite)
// hands them to the CSV export: the fields the export reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace settingsfiles {

inline constexpr int kFtpDownloadCount = 1500;
inline constexpr int kFtpNameChars = 32;
inline constexpr int kFtpCommentChars = 40;
inline constexpr int kFtpTextChars = 258;

#pragma pack(push, 1)

struct FtpDownloadRecord {
  std::int16_t number;
  char name[kFtpNameChars];  // not always NUL-terminated
  std::int16_t used;         // 1: in use
  std::int16_t action;       // 0-9
  std::int16_t event;
  std::int16_t event_flag;   // 1: the second event is on
  std::int16_t second_event;
  char comment[kFtpCommentChars];  // not always NUL-terminated
  std::int16_t setting84;
  std::int16_t file_number;  // 0: none
  char text[kFtpTextChars];
  std::int16_t setting346;
  std::uint8_t unused348[14];
  std::uint8_t option362;
  std::uint8_t option363;
  std::uint8_t unused[36];
};

#pragma pack(pop)

static_assert(sizeof(FtpDownloadRecord) == 400);
static_assert(offsetof(FtpDownloadRecord, used) == 34);
static_assert(offsetof(FtpDownloadRecord, second_event) == 42);
static_assert(offsetof(FtpDownloadRecord, comment) == 44);
static_assert(offsetof(FtpDownloadRecord, file_number) == 86);
static_assert(offsetof(FtpDownloadRecord, text) == 88);
static_assert(offsetof(FtpDownloadRecord, setting346) == 346);
static_assert(offsetof(FtpDownloadRecord, option362) == 362);
static_assert(offsetof(FtpDownloadRecord, option363) == 363);

}  // namespace settingsfiles
