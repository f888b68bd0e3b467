// The network-error log in <work folder>/LOG: TAVROERR.DAT, a ring of 1000
// text records of 105 bytes, and TAVROERR.IDX, the slot of the next record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace commonlib {

inline constexpr const char* kNetErrFolder = "LOG";
inline constexpr const char* kNetErrDataName = "TAVROERR.DAT";
inline constexpr const char* kNetErrIndexName = "TAVROERR.IDX";
inline constexpr std::uint16_t kNetErrSlots = 1000;

#pragma pack(push, 1)
// Blank-padded text fields; the record ends in CR LF.
struct NetErrRecord {
  char number[5];  // slot + 1, decimal, left-aligned
  char date[8];    // yy/mm/dd (English: mm/dd/yy)
  char gap1[5];
  char time[8];    // hh:mm:ss
  char gap2[3];
  char text[74];
  char line_end[2];
};

struct NetErrIndex {
  std::uint16_t next_slot;  // 0..999
  std::uint16_t reserved;   // 0
};
#pragma pack(pop)

static_assert(sizeof(NetErrRecord) == 105);
static_assert(offsetof(NetErrRecord, date) == 5);
static_assert(offsetof(NetErrRecord, gap1) == 13);
static_assert(offsetof(NetErrRecord, time) == 18);
static_assert(offsetof(NetErrRecord, gap2) == 26);
static_assert(offsetof(NetErrRecord, text) == 29);
static_assert(offsetof(NetErrRecord, line_end) == 103);
static_assert(sizeof(NetErrIndex) == 4);

}  // namespace commonlib
