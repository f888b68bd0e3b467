// Records of the event editors' settings files. Each file is a
// PlcFileHeader followed by its records; offsets are within one record.
// Relay numbers are word x 16 + bit; trigger kinds are 18 (M relay) or
// 22 (event V).
#pragma once

#include <cstddef>
#include <cstdint>

#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

inline constexpr int kFileTriggerCount = 2000;
inline constexpr int kMacroMax = 1000;
inline constexpr int kSoundMin = 100;
inline constexpr int kSoundMax = 1000;
inline constexpr int kWeeklyCount = 100;
inline constexpr int kIntervalCount = 100;
inline constexpr int kEventTriggerBlock = 100;  // velmo.plc is read in blocks of 100
inline constexpr int kEventTriggerMax = 1000;
inline constexpr int kAppStartCount = 100;

inline constexpr std::int16_t kFileTriggerRelay = 0;  // trigger kind "M"
inline constexpr std::int16_t kFileTriggerEvent = 1;  // trigger kind "V"

#pragma pack(push, 1)

// W_FlTrig.plc, exactly 2000 records.
struct FileTriggerRecord {
  std::int16_t enabled;       // exactly 1: used
  std::int16_t trigger_kind;  // kFileTriggerRelay or kFileTriggerEvent
  std::int16_t station;       // VOLKA number (modem connections only)
  char trigger_number[6];     // number text without its letter
  char trigger_device[10];    // device text with its letter ("M10", "V3")
  std::int16_t relay_flag;
  std::int16_t relay_station;
  char relay_name[2];
  char relay_number[6];
  char relay_device[8];       // device text with its letter
  std::int16_t event_flag;
  char event_number[4];       // without the V
  char message[40];
  std::uint8_t unused[22];
};

// W_Macro.plc, up to 1000 records.
struct MacroRecord {
  std::int16_t enabled;
  std::int16_t station;
  std::int16_t trigger_kind;
  std::int16_t trigger_number;
  std::int16_t relay_station;
  std::int16_t relay_flag;
  std::int16_t relay_kind;
  std::int16_t relay_number;
  std::int16_t event_flag;
  std::int16_t event_kind;
  std::int16_t event_number;
  char macro_name[80];
  std::uint8_t unused[12];
};

// W_Sound.plc, 100 to 1000 records.
struct SoundRecord {
  std::int16_t enabled;
  std::int16_t station;
  std::int16_t trigger_kind;
  std::int16_t trigger_number;
  char wave_file[256];
  std::uint8_t unused[2];
  char comment[52];
};

// W_TimSet.plc, 100 records.
struct WeeklyRecord {
  std::int16_t enabled;
  std::int16_t hour;
  std::int16_t minute;
  std::int16_t weekdays[7];  // Monday first; 1: on
  std::int16_t station;
  std::int16_t kind;         // 0 L, 1 R, 2 Y, 22 V
  std::int16_t number;
  std::int16_t output_form;  // 0 pulse, other: switch on
  char comment[36];
};

// W_CycSet.plc, 100 records.
struct IntervalRecord {
  std::int16_t running;
  std::int32_t interval_seconds;
  std::int32_t next_second;  // ignored when read
  std::int16_t station;
  std::int16_t kind;
  std::int16_t number;
  std::int16_t output_form;
  char comment[52];
};

// The interval records as the interval-timer editor hands them to the CSV
// export.
struct IntervalExportRecord {
  std::int16_t running;
  std::uint8_t pad[2];
  std::int32_t interval_seconds;
  std::int32_t next_second;
  std::int16_t station;
  std::int16_t kind;
  std::int16_t number;
  std::int16_t output_form;
  char comment[52];
};

// velmo.plc, blocks of 100 records, at most 10 blocks.
struct TriggerRecord {
  std::int16_t enabled;
  std::int16_t device_code;   // 18 M
  std::int16_t relay_number;
  std::int16_t station;
  std::int16_t condition;     // 0 off to on, other on to off
  std::int16_t event_kind;    // 22 V
  std::int16_t event_number;
  std::int16_t sheet_flag;
  char sheet_name[32];
  char comment[52];
};

// W_WINEXE.PLC: the head, 100 records and 14 zero bytes.
struct WinExecRecord {
  std::int16_t execute;
  std::int16_t station;
  std::int16_t trigger_kind;
  std::int16_t trigger_number;
  std::int16_t relay_flag;
  std::int16_t relay_station;
  std::int16_t relay_kind;
  std::int16_t relay_number;
  std::int16_t event_flag;
  std::int16_t event_number;  // 0xFFFF: none
  char program[258];
  char arguments[258];
  char comment[50];
};

struct WinExecFile {
  PlcFileHeader header;
  WinExecRecord records[kAppStartCount];
  std::uint8_t tail[14];
};

#pragma pack(pop)

static_assert(sizeof(FileTriggerRecord) == 110);
static_assert(offsetof(FileTriggerRecord, trigger_number) == 6);
static_assert(offsetof(FileTriggerRecord, trigger_device) == 12);
static_assert(offsetof(FileTriggerRecord, relay_flag) == 22);
static_assert(offsetof(FileTriggerRecord, relay_station) == 24);
static_assert(offsetof(FileTriggerRecord, relay_name) == 26);
static_assert(offsetof(FileTriggerRecord, relay_number) == 28);
static_assert(offsetof(FileTriggerRecord, relay_device) == 34);
static_assert(offsetof(FileTriggerRecord, event_flag) == 42);
static_assert(offsetof(FileTriggerRecord, event_number) == 44);
static_assert(offsetof(FileTriggerRecord, message) == 48);

// FileTriggerRecord's text fields: each is followed by zero bytes that end
// a text filling it (the trigger's and the contact's number parts and full
// texts, the event's number, whose fourth byte is always 0).
inline constexpr std::size_t kFileTriggerNumberBytes = 4;
inline constexpr std::size_t kFileTriggerTextBytes = 6;
inline constexpr std::size_t kFileTriggerEventBytes = 3;
inline constexpr std::size_t kFileTriggerMessageBytes = 40;
inline constexpr std::size_t kFileTriggerReservedOffset = 88;
static_assert(sizeof(FileTriggerRecord::trigger_number) >= kFileTriggerNumberBytes + 2);
static_assert(sizeof(FileTriggerRecord::trigger_device) >= kFileTriggerTextBytes + 2);
static_assert(sizeof(FileTriggerRecord::relay_number) >= kFileTriggerNumberBytes + 2);
static_assert(sizeof(FileTriggerRecord::relay_device) >= kFileTriggerTextBytes + 2);
static_assert(sizeof(FileTriggerRecord::event_number) == kFileTriggerEventBytes + 1);
static_assert(sizeof(FileTriggerRecord::message) == kFileTriggerMessageBytes);
static_assert(offsetof(FileTriggerRecord, unused) == kFileTriggerReservedOffset);

static_assert(sizeof(MacroRecord) == 114);
static_assert(offsetof(MacroRecord, event_number) == 20);
static_assert(offsetof(MacroRecord, macro_name) == 22);
// MacroRecord's name fills its 80 bytes without a NUL; unused holds a zero
// word and 10 reserved bytes.
inline constexpr std::size_t kMacroNameBytes = 80;
static_assert(sizeof(MacroRecord::macro_name) == kMacroNameBytes);
static_assert(offsetof(MacroRecord, unused) == 102);

static_assert(sizeof(SoundRecord) == 318);
static_assert(offsetof(SoundRecord, wave_file) == 8);
static_assert(offsetof(SoundRecord, comment) == 266);
// SoundRecord::comment holds the 40-byte comment, a word that is always 0
// and 10 reserved bytes; wave_file is followed by another always-zero word.
inline constexpr std::size_t kSoundPathBytes = 256;
inline constexpr std::size_t kSoundPathZeroOffset = 264;
inline constexpr std::size_t kSoundCommentBytes = 40;
inline constexpr std::size_t kSoundCommentZeroOffset = 306;
inline constexpr std::size_t kSoundReservedOffset = 308;
inline constexpr std::size_t kSoundReservedBytes = 10;
static_assert(sizeof(SoundRecord::wave_file) == kSoundPathBytes);
static_assert(offsetof(SoundRecord, unused) == kSoundPathZeroOffset);
static_assert(offsetof(SoundRecord, comment) + kSoundCommentBytes == kSoundCommentZeroOffset);
static_assert(kSoundCommentZeroOffset + 2 == kSoundReservedOffset);
static_assert(kSoundReservedOffset + kSoundReservedBytes == sizeof(SoundRecord));

static_assert(sizeof(WeeklyRecord) == 64);
static_assert(offsetof(WeeklyRecord, weekdays) == 6);
static_assert(offsetof(WeeklyRecord, station) == 20);
static_assert(offsetof(WeeklyRecord, output_form) == 26);
static_assert(offsetof(WeeklyRecord, comment) == 28);

static_assert(sizeof(IntervalRecord) == 70);
static_assert(offsetof(IntervalRecord, interval_seconds) == 2);
static_assert(offsetof(IntervalRecord, next_second) == 6);
static_assert(offsetof(IntervalRecord, station) == 10);
static_assert(offsetof(IntervalRecord, output_form) == 16);
static_assert(offsetof(IntervalRecord, comment) == 18);
static_assert(sizeof(IntervalExportRecord) == 72);
static_assert(offsetof(IntervalExportRecord, interval_seconds) == 4);
static_assert(offsetof(IntervalExportRecord, station) == 12);
static_assert(offsetof(IntervalExportRecord, comment) == 20);

static_assert(sizeof(TriggerRecord) == 100);
static_assert(offsetof(TriggerRecord, event_number) == 12);
static_assert(offsetof(TriggerRecord, sheet_name) == 16);
static_assert(offsetof(TriggerRecord, comment) == 48);

// WeeklyRecord::comment: the 24-byte comment, a word that is always 0 and
// 10 reserved bytes.
inline constexpr std::size_t kWeeklyCommentBytes = 24;
inline constexpr std::size_t kWeeklyReservedOffset = 54;
inline constexpr std::size_t kWeeklyReservedBytes = 10;
static_assert(offsetof(WeeklyRecord, comment) + kWeeklyCommentBytes + 2 == kWeeklyReservedOffset);
static_assert(kWeeklyReservedOffset + kWeeklyReservedBytes == sizeof(WeeklyRecord));

// IntervalRecord::comment and TriggerRecord::comment: the 40-byte comment,
// a word that is always 0 and 10 reserved bytes; the sheet name is a
// 31-byte text whose 32nd byte is always NUL.
inline constexpr std::size_t kIntervalCommentBytes = 40;
inline constexpr std::size_t kIntervalReservedOffset = 60;
inline constexpr std::size_t kTriggerCommentBytes = 40;
inline constexpr std::size_t kTriggerSheetNameBytes = 31;
inline constexpr std::size_t kTriggerReservedOffset = 90;
inline constexpr std::size_t kEventReservedBytes = 10;
static_assert(offsetof(IntervalRecord, comment) + kIntervalCommentBytes + 2 ==
              kIntervalReservedOffset);
static_assert(kIntervalReservedOffset + kEventReservedBytes == sizeof(IntervalRecord));
static_assert(sizeof(TriggerRecord::sheet_name) == kTriggerSheetNameBytes + 1);
static_assert(offsetof(TriggerRecord, comment) + kTriggerCommentBytes + 2 ==
              kTriggerReservedOffset);
static_assert(kTriggerReservedOffset + kEventReservedBytes == sizeof(TriggerRecord));

static_assert(sizeof(WinExecRecord) == 586);
static_assert(offsetof(WinExecRecord, event_number) == 18);
static_assert(offsetof(WinExecRecord, program) == 20);
static_assert(offsetof(WinExecRecord, arguments) == 278);
static_assert(offsetof(WinExecRecord, comment) == 536);
static_assert(sizeof(WinExecFile) == 58624);

}  // namespace settingsfiles
