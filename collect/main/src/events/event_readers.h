// The event objects' settings files as tables: pure parsers of the files'
// bytes (nullopt: the file could not be opened). Each gives a result code,
// the entries read so far and, for a version error, the file's version.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settingsfiles/event_files.h"

namespace tavro {

inline constexpr int kEventsRead = 0;
inline constexpr int kEventsMissing = -1;
inline constexpr int kEventsShort = -2;
inline constexpr int kEventsVersion = -3;

inline constexpr std::int16_t kTriggerRelay = 18;  // "M"
inline constexpr std::int16_t kTriggerEvent = 22;  // "V"
inline constexpr int kEventNumbers = 1600;

// A trigger (a relay of the own station's link words, or an event) and the
// informing outputs of the entries that answer the PLC.
struct InformingEntry {
  std::int16_t record = 0;        // position in the file
  std::int16_t station = 0;       // matched only with a modem connection
  std::int16_t trigger_kind = 0;  // kTriggerRelay or kTriggerEvent
  std::int16_t word = 0;          // relay word, or the event number
  std::uint16_t mask = 0;         // relay bit; 0 for an event
  std::int16_t relay_flag = 0;
  std::int16_t relay_station = 0;
  std::int16_t relay_kind = 0;
  std::int32_t relay_number = 0;
  std::int16_t event_flag = 0;
  std::int16_t event_number = -1;
};

// The word and mask of a relay number (word x 16 + bit).
std::pair<std::int16_t, std::uint16_t> relay_bit(std::int16_t relay_number);
void set_relay_trigger(InformingEntry& entry, std::int16_t relay_number);

template <typename Entry>
struct EventTableRead {
  int code = kEventsRead;
  std::vector<Entry> entries;
  std::string file_version;
};

// W_TIMSET.PLC: the records whose enabled word is 1, packed.
EventTableRead<settingsfiles::WeeklyRecord> parse_weekly_timers(
    const std::optional<std::string>& file);
// W_CYCSET.PLC: all 100 records at their positions (fewer on a failure).
EventTableRead<settingsfiles::IntervalRecord> parse_interval_timers(
    const std::optional<std::string>& file);

struct TriggerEntry {
  std::int16_t word = 0;
  std::uint16_t mask = 0;
  std::int16_t station = 0;
  std::int16_t condition = 0;  // 0 off to on, other on to off
  std::int16_t event = 0;
  std::int16_t sheet_flag = 0;
  std::string sheet_name;  // at most 31 characters
};
// VELMO.PLC, whole blocks of 100 records, at most 10.
EventTableRead<TriggerEntry> parse_event_triggers(const std::optional<std::string>& file,
                                                  bool modem);

// W_MACRO.PLC: records whose enabled word is exactly 1. A missing file is
// kEventsMissing; records stop at the first short one.
EventTableRead<InformingEntry> parse_macros(const std::optional<std::string>& file, bool modem);

struct SoundEntry {
  std::int16_t kind = 0;
  std::int16_t word = 0;
  std::uint16_t mask = 0;
  std::int16_t station = 0;
  std::string path;
};
// W_SOUND.PLC: 100 to 1000 records.
EventTableRead<SoundEntry> parse_sounds(const std::optional<std::string>& file, bool modem);

struct AppStartEntry : InformingEntry {
  std::string program;
  std::string arguments;
};
// W_WINEXE.PLC, read whole (exactly its size); `stations` keeps the record's
// station (a modem connection without the 65-site mode).
EventTableRead<AppStartEntry> parse_app_starts(const std::optional<std::string>& file,
                                               bool stations);

struct FileTriggerEntry : InformingEntry {
  std::string message;  // the processing message
};
// W_FLTRIG.PLC: 2000 records; a short file fails with the entries read.
EventTableRead<FileTriggerEntry> parse_file_triggers(const std::optional<std::string>& file,
                                                     bool modem);

}  // namespace tavro
