/*
 * Turns the raw bytes of the event settings files into entry tables without touching the disk.
 * Each parser first checks the head through head_ok, then copies fixed-size records out of the
 * bytes after it and keeps the enabled ones. Relay triggers become a link word and a bit mask
 * through relay_bit. The station is kept only when the caller says a modem (or station) connection
 * is in use. A short file still yields the entries read so far, together with a code the caller
 * can act on.
 */
#include "events/event_readers.h"

#include <cstring>
#include <string_view>
#include <tuple>

#include "app/texts.h"
#include "commonlib/device_address.h"

namespace tavro {

using namespace settingsfiles;

namespace {

// Every record offset starts after this head, so a file smaller than it is rejected before any
// record is read.
constexpr std::size_t kHead = sizeof(PlcFileHeader);

// The head of `file`: kEventsRead, or a code with the version noted.
template <typename Entry>
bool head_ok(const std::optional<std::string>& file, EventTableRead<Entry>& out) {
  if (!file) {
    out.code = kEventsMissing;
    return false;
  }
  if (file->size() < kHead) {
    out.code = kEventsShort;
    return false;
  }
  // On a version mismatch the head's own text goes into file_version so that the caller can show
  // it; out.code stays kEventsRead only when all three checks pass.
  if (!version_matches(std::span<const char>(file->data(), kHead))) {
    out.code = kEventsVersion;
    out.file_version = head_text(std::span<const char>(file->data(), kHead));
    return false;
  }
  return true;
}

// How many whole records of `T` follow the head.
template <typename T>
std::size_t whole_records(const std::string& file) {
  // Called only after head_ok, so the size is at least kHead; a trailing partial record is
  // dropped, e.g. 2.5 records' worth of bytes after the head count as 2.
  return (file.size() - kHead) / sizeof(T);
}

// Copies the bytes into a local record instead of casting the pointer, so no alignment is needed
// in the string; index must stay below the number of whole records for the copy to stay inside the
// bytes.
template <typename T>
T record_at(const std::string& file, std::size_t index) {
  T record;
  std::memcpy(&record, file.data() + kHead + index * sizeof(T), sizeof record);
  return record;
}

// With a modem the file's station is lowered by one (station 3 gives 2), the form compared with
// own_station - 1 in the checks; otherwise every entry gets station 0.
std::int16_t modem_station(bool modem, std::int16_t station) {
  return modem ? static_cast<std::int16_t>(station - 1) : std::int16_t{0};
}

}  // namespace

// The number is taken as unsigned 16 bits before dividing: relay 37 gives word 2 and mask 1 << 5 =
// 0x0020, while relay -1 becomes 65535, word 4095 and mask 0x8000.
std::pair<std::int16_t, std::uint16_t> relay_bit(std::int16_t relay_number) {
  const auto number = static_cast<std::uint16_t>(relay_number);
  return {static_cast<std::int16_t>(number / 16), static_cast<std::uint16_t>(1u << (number % 16))};
}

// Fills word and mask in place; the entry's trigger_kind is left to the caller.
void set_relay_trigger(InformingEntry& entry, std::int16_t relay_number) {
  std::tie(entry.word, entry.mask) = relay_bit(relay_number);
}

EventTableRead<WeeklyRecord> parse_weekly_timers(const std::optional<std::string>& file) {
  EventTableRead<WeeklyRecord> out;
  if (!head_ok(file, out)) return out;
  // Reading stops at kWeeklyCount even if the file holds more; only records whose enabled word is
  // exactly 1 are kept, so entry positions no longer match file positions.
  const std::size_t records =
      std::min<std::size_t>(whole_records<WeeklyRecord>(*file), kWeeklyCount);
  for (std::size_t i = 0; i < records; ++i) {
    const auto record = record_at<WeeklyRecord>(*file, i);
    if (record.enabled == 1) out.entries.push_back(record);
  }
  // A file with fewer than kWeeklyCount records still returns the enabled ones it holds, but
  // flagged kEventsShort.
  if (records < static_cast<std::size_t>(kWeeklyCount)) out.code = kEventsShort;
  return out;
}

EventTableRead<IntervalRecord> parse_interval_timers(const std::optional<std::string>& file) {
  EventTableRead<IntervalRecord> out;
  if (!head_ok(file, out)) return out;
  const std::size_t records =
      std::min<std::size_t>(whole_records<IntervalRecord>(*file), kIntervalCount);
  // Every record is kept whatever its contents, so entry i is file record i.
  for (std::size_t i = 0; i < records; ++i)
    out.entries.push_back(record_at<IntervalRecord>(*file, i));
  if (records < static_cast<std::size_t>(kIntervalCount)) out.code = kEventsShort;
  return out;
}

EventTableRead<TriggerEntry> parse_event_triggers(const std::optional<std::string>& file,
                                                  bool modem) {
  EventTableRead<TriggerEntry> out;
  if (!head_ok(file, out)) return out;
  // Only whole blocks count: were kEventTriggerBlock 100, 250 whole records would give 2 blocks,
  // so 200 records are read and the last 50 are ignored without an error code.
  const std::size_t blocks =
      std::min<std::size_t>(whole_records<TriggerRecord>(*file) / kEventTriggerBlock,
                            kEventTriggerMax / kEventTriggerBlock);
  // Fewer records than one block yields no entries and kEventsShort.
  if (blocks == 0) {
    out.code = kEventsShort;
    return out;
  }
  for (std::size_t i = 0; i < blocks * kEventTriggerBlock; ++i) {
    const auto record = record_at<TriggerRecord>(*file, i);
    // Any nonzero enabled word counts here, unlike the macros, which need exactly 1.
    if (record.enabled == 0) continue;
    TriggerEntry entry;
    std::tie(entry.word, entry.mask) = relay_bit(record.relay_number);
    entry.station = modem ? record.station : std::int16_t{0};
    entry.condition = record.condition;
    entry.event = record.event_number;
    entry.sheet_flag = record.sheet_flag;
    // The name field is cut at its first zero byte or at 31 characters, whichever comes first, so
    // an unterminated field does not run past it.
    if (record.sheet_flag != 0)
      entry.sheet_name = std::string(record.sheet_name, strnlen(record.sheet_name, 31));
    out.entries.push_back(std::move(entry));
  }
  return out;
}

namespace {

// The informing outputs of a macro or application-start record.
template <typename Record>
void take_informing(InformingEntry& entry, const Record& record) {
  // Relay outputs are copied only when relay_flag is 1, otherwise they keep the entry's defaults;
  // event_number likewise stays -1 unless event_flag is 1.
  entry.relay_flag = record.relay_flag;
  if (record.relay_flag == 1) {
    entry.relay_station = record.relay_station;
    entry.relay_kind = record.relay_kind;
    entry.relay_number = record.relay_number;
  }
  entry.event_flag = record.event_flag;
  if (record.event_flag == 1) entry.event_number = record.event_number;
}

template <typename Record>
void take_trigger(InformingEntry& entry, const Record& record) {
  entry.trigger_kind = record.trigger_kind;
  // A relay trigger becomes word and mask; any other kind stores its number in word and leaves
  // mask at 0.
  if (record.trigger_kind == kTriggerRelay) {
    set_relay_trigger(entry, record.trigger_number);
  } else {
    entry.word = record.trigger_number;
  }
}

}  // namespace

EventTableRead<InformingEntry> parse_macros(const std::optional<std::string>& file, bool modem) {
  EventTableRead<InformingEntry> out;
  if (!head_ok(file, out)) return out;
  // Fewer records than kMacroMax is not an error here: the code stays kEventsRead.
  const std::size_t records = std::min<std::size_t>(whole_records<MacroRecord>(*file), kMacroMax);
  for (std::size_t i = 0; i < records; ++i) {
    const auto record = record_at<MacroRecord>(*file, i);
    if (record.enabled != 1) continue;
    InformingEntry entry;
    // record keeps the file position i even though disabled records are skipped, so it still
    // addresses the record in the file.
    entry.record = static_cast<std::int16_t>(i);
    entry.station = modem_station(modem, record.station);
    take_trigger(entry, record);
    take_informing(entry, record);
    out.entries.push_back(entry);
  }
  return out;
}

EventTableRead<SoundEntry> parse_sounds(const std::optional<std::string>& file, bool modem) {
  EventTableRead<SoundEntry> out;
  if (!head_ok(file, out)) return out;
  const std::size_t records = std::min<std::size_t>(whole_records<SoundRecord>(*file), kSoundMax);
  // Fewer than kSoundMin whole records returns no entries at all, unlike the timers, which keep
  // what they read.
  if (records < static_cast<std::size_t>(kSoundMin)) {
    out.code = kEventsShort;
    return out;
  }
  for (std::size_t i = 0; i < records; ++i) {
    const auto record = record_at<SoundRecord>(*file, i);
    if (record.enabled == 0) continue;
    SoundEntry entry;
    entry.kind = record.trigger_kind;
    if (record.trigger_kind == kTriggerRelay) {
      std::tie(entry.word, entry.mask) = relay_bit(record.trigger_number);
    } else {
      entry.word = record.trigger_number;
    }
    entry.station = modem ? record.station : std::int16_t{0};
    entry.path = field_text(record.wave_file);
    out.entries.push_back(std::move(entry));
  }
  return out;
}

EventTableRead<AppStartEntry> parse_app_starts(const std::optional<std::string>& file,
                                               bool stations) {
  EventTableRead<AppStartEntry> out;
  // The size is checked against the whole WinExecFile first, so all kAppStartCount records read
  // below lie inside the bytes; a nullopt file passes on to head_ok, which reports it missing.
  if (file && file->size() < sizeof(WinExecFile)) {
    out.code = kEventsShort;
    return out;
  }
  if (!head_ok(file, out)) return out;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kAppStartCount); ++i) {
    const auto record = record_at<WinExecRecord>(*file, i);
    // A record with a zero execute word is skipped; program and arguments are taken from the fixed
    // fields as text.
    if (record.execute == 0) continue;
    AppStartEntry entry;
    entry.record = static_cast<std::int16_t>(i);
    entry.station = modem_station(stations, record.station);
    take_trigger(entry, record);
    take_informing(entry, record);
    entry.program = field_text(record.program);
    entry.arguments = field_text(record.arguments);
    out.entries.push_back(std::move(entry));
  }
  return out;
}

EventTableRead<FileTriggerEntry> parse_file_triggers(const std::optional<std::string>& file,
                                                     bool modem) {
  EventTableRead<FileTriggerEntry> out;
  if (!head_ok(file, out)) return out;
  const std::size_t records =
      std::min<std::size_t>(whole_records<FileTriggerRecord>(*file), kFileTriggerCount);
  for (std::size_t i = 0; i < records; ++i) {
    const auto record = record_at<FileTriggerRecord>(*file, i);
    if (record.enabled != 1) continue;
    FileTriggerEntry entry;
    entry.message = field_text(record.message);
    entry.record = static_cast<std::int16_t>(i);
    entry.station = modem_station(modem, record.station);
    // The trigger is stored as device text and parsed by commonlib_W_spGetBitDev, whose zero
    // result is taken as success.
    const std::string trigger = field_text(record.trigger_device);
    std::int16_t kind = 0;
    std::int32_t number = 0;
    const bool parsed = commonlib_W_spGetBitDev(trigger.c_str(), &kind, &number) == 0;
    // An event trigger whose text does not parse to an event device gets word -1; for a relay
    // trigger a failed parse leaves word and mask at 0.
    if (record.trigger_kind == kFileTriggerEvent) {
      entry.trigger_kind = kTriggerEvent;
      entry.word =
          parsed && kind == kTriggerEvent ? static_cast<std::int16_t>(number) : std::int16_t{-1};
    } else {
      entry.trigger_kind = kTriggerRelay;
      if (parsed) set_relay_trigger(entry, static_cast<std::int16_t>(number));
    }
    entry.relay_flag = record.relay_flag;
    if (record.relay_flag == 1) {
      entry.relay_station = record.relay_station;
      const std::string relay = field_text(record.relay_device);
      // A relay device that does not parse leaves relay_kind and relay_number at 0 while
      // relay_flag stays 1.
      if (commonlib_W_spGetBitDev(relay.c_str(), &kind, &number) == 0) {
        entry.relay_kind = kind;
        entry.relay_number = number;
      }
    }
    entry.event_flag = record.event_flag;
    if (record.event_flag == 1) {
      // The event field holds a bare number, so "V" is put in front to parse it as an event
      // device: "12" becomes "V12"; anything that is not an event gives -1.
      const std::string event = "V" + field_text(record.event_number);
      entry.event_number =
          commonlib_W_spGetBitDev(event.c_str(), &kind, &number) == 0 && kind == kTriggerEvent
              ? static_cast<std::int16_t>(number)
              : std::int16_t{-1};
    }
    out.entries.push_back(std::move(entry));
  }
  // As with the timers, a short file keeps its parsed entries and reports kEventsShort.
  if (records < static_cast<std::size_t>(kFileTriggerCount)) out.code = kEventsShort;
  return out;
}

}  // namespace tavro
