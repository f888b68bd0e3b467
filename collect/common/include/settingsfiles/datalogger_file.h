// W_DLUDATA.PLC: the data-logger list of the Ethernet server mode, written
// by a tool outside the suite; the fields the main program reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace settingsfiles {

inline constexpr int kDataLoggerLimit = 256;

#pragma pack(push, 1)

struct DataLoggerHead {
  char mark[3];     // "PLC"
  char version[3];  // "2.8"
  std::uint8_t unused6[2];
  std::int16_t limit;  // must not exceed 256
  std::int16_t unit_count;
  std::uint8_t unused12[8];
};

struct DataLoggerGeneral {
  std::uint8_t bytes[550];
};

struct DataLoggerUnit {
  std::int16_t unit;
  std::int16_t in_use;  // 1: in use
  std::uint8_t rest[96];
};

#pragma pack(pop)

static_assert(sizeof(DataLoggerHead) == 20);
static_assert(offsetof(DataLoggerHead, limit) == 8);
static_assert(offsetof(DataLoggerHead, unit_count) == 10);
static_assert(sizeof(DataLoggerGeneral) == 550);
static_assert(sizeof(DataLoggerUnit) == 100);

}  // namespace settingsfiles
