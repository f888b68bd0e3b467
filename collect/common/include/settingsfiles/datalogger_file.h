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

// The general record and a unit record with their fields, as the data-logger
// settings editor (outside the suite) hands them to the CSV export.
inline constexpr int kDataLoggerUnits = 254;
inline constexpr int kDataLoggerListMax = 255;
inline constexpr int kDataLoggerNameChars = 40;

struct DataLoggerEvent {
  std::int16_t number;
  std::uint8_t flag;  // 1: on
};

// The general record's events and settings, as the main program's unit
// connections of the server mode read them (the same meaning as the
// triggers and settings of the Ethernet station list's general record).
inline constexpr int kDataLoggerConnectAllEvent = 0;
inline constexpr int kDataLoggerHoldEvent = 1;
inline constexpr int kDataLoggerCancelEvent = 2;
inline constexpr int kDataLoggerRetryInterval = 0;  // seconds between two attempts
inline constexpr int kDataLoggerMaxUnits = 1;       // units connected at once
// A unit record's settings, like the Ethernet station record's.
inline constexpr int kDataLoggerTimeLimit = 0;    // minutes, 0 or less none
inline constexpr int kDataLoggerAddressWord = 1;  // seconds
inline constexpr int kDataLoggerContactTime = 2;  // seconds

struct DataLoggerGeneralRecord {
  // Connect-all, hold and cancel triggers (the indices above).
  DataLoggerEvent events[3];
  // A calling unit's request (unit number, event, keep) is read from the
  // data registers at 90000 + this offset.
  std::int16_t register_offset;
  // Retry interval and maximum number of units connected (the indices above).
  std::int16_t settings11[2];
  std::uint8_t reception;  // 1: units that call in are received
  std::uint8_t informing;  // 1: units that report an alarm are received
  std::uint8_t unused17[2];
  std::int16_t list_count;  // the receive ports
  // Not 0: the first list word stands for every entry, so every receive
  // slot listens on that one port.
  std::uint8_t same_value;
  std::int16_t list[kDataLoggerListMax];
  std::uint8_t flag;
  std::uint8_t unused[17];
};

struct DataLoggerUnitRecord {
  std::int16_t unit;
  std::int16_t used;  // 1: in use
  char name[kDataLoggerNameChars];  // not always NUL-terminated
  // The first (one-shot) and second (held) connect triggers, events V.
  std::uint8_t first_flag;
  std::int16_t first_event;
  std::uint8_t second_flag;
  std::int16_t second_event;
  std::uint8_t unused50;
  // Time limit, address word and contact time (the indices above).
  std::int16_t settings[3];
  std::int16_t port;  // the unit's port
  // 1: an Ethernet-type unit, opened with the unit-kind word 2 (else 3).
  std::int16_t ether_type;
  // The notify contact written while the unit is connected.
  std::uint8_t contact_flag;
  std::int16_t contact_kind;  // 0 L, 1 R, 2 Y
  std::int16_t contact_number;
  // The connected event (V), set when the unit has been connected.
  std::uint8_t third_flag;
  std::int16_t third_event;
  std::uint8_t unused69[3];
  // The unit's keep event (V): with `keep_event_on` set, a unit kept after
  // its call stays connected while this event is on; otherwise it is kept
  // for its time limit.
  std::int16_t keep_event;
  // Seconds to wait for a calling unit to answer before it is given up.
  std::int16_t answer_wait;
  std::uint8_t keep_event_on;
  std::uint8_t unused[23];
};

#pragma pack(pop)

static_assert(sizeof(DataLoggerEvent) == 3);
static_assert(sizeof(DataLoggerGeneralRecord) == sizeof(DataLoggerGeneral));
static_assert(offsetof(DataLoggerGeneralRecord, register_offset) == 9);
static_assert(offsetof(DataLoggerGeneralRecord, reception) == 15);
static_assert(offsetof(DataLoggerGeneralRecord, informing) == 16);
static_assert(offsetof(DataLoggerGeneralRecord, list_count) == 19);
static_assert(offsetof(DataLoggerGeneralRecord, same_value) == 21);
static_assert(offsetof(DataLoggerGeneralRecord, list) == 22);
static_assert(offsetof(DataLoggerGeneralRecord, flag) == 532);
static_assert(sizeof(DataLoggerUnitRecord) == sizeof(DataLoggerUnit));
static_assert(offsetof(DataLoggerUnitRecord, first_flag) == 44);
static_assert(offsetof(DataLoggerUnitRecord, second_event) == 48);
static_assert(offsetof(DataLoggerUnitRecord, settings) == 51);
static_assert(offsetof(DataLoggerUnitRecord, port) == 57);
static_assert(offsetof(DataLoggerUnitRecord, ether_type) == 59);
static_assert(offsetof(DataLoggerUnitRecord, contact_flag) == 61);
static_assert(offsetof(DataLoggerUnitRecord, contact_number) == 64);
static_assert(offsetof(DataLoggerUnitRecord, third_event) == 67);
static_assert(offsetof(DataLoggerUnitRecord, keep_event) == 72);
static_assert(offsetof(DataLoggerUnitRecord, answer_wait) == 74);
static_assert(offsetof(DataLoggerUnitRecord, keep_event_on) == 76);

static_assert(sizeof(DataLoggerHead) == 20);
static_assert(offsetof(DataLoggerHead, limit) == 8);
static_assert(offsetof(DataLoggerHead, unit_count) == 10);
static_assert(sizeof(DataLoggerGeneral) == 550);
static_assert(sizeof(DataLoggerUnit) == 100);

}  // namespace settingsfiles
