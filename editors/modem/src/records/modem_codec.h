// W_Zeror.plc's sites and the list line of dialevents (255 bytes of the
// code page):
//
//   1-3     line number, right-aligned      5-6   network number
//   9-10    connection number               13-18 once trigger
//   19-24   always trigger                  25-27 time limit ("無" for none)
//   28-47   telephone                       49-54 notify contact
//   55-60   notify event                    61-140 comment (80 bytes)
//   142-255 the hidden tail: thirteen numbers of six characters, each with
//           a blank after it (the triggers', the time limit's, the notify
//           contact's and event's flag, kind and number), then the four
//           device texts in five characters each, blank-separated.
//
// The notify stations do not fit a line: they ride beside the lines in
// the editor's NotifyStationTable, one row per line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editorshared/list_model.h"
#include "editorshared/switched_devices.h"
#include "settingsfiles/modem_file.h"

namespace dialevents {

using settingsfiles::ModemEntryRecord;
using settingsfiles::ModemGeneralRecord;

inline constexpr std::size_t kLineBytes = 255;
inline constexpr std::size_t kTailBytes = 114;
// A site in memory: its bytes and its four device texts, which the file
// does not hold.
struct ModemEntry : editorshared::SwitchedTexts {
  ModemEntryRecord record{};
};

// The general record with its texts.
struct ModemGeneral {
  ModemGeneralRecord record{};
  std::string all_text = "V0";
  std::string abort_text = "V0";
  std::string end_text = "V0";
  std::string register_text = "DT0";
};
// The general record as read, its pairs put right (V0, DT0) where they
// name no device.
ModemGeneral general_of(std::string_view bytes);

// The notify stations 0 to 64 of every line.
using StationFlags = std::array<std::int16_t, settingsfiles::kModemNotifyStations>;
struct NotifyStationTable {
  std::array<StationFlags, settingsfiles::kModemSites> rows{};
};

class ModemCodec final : public editorshared::LineCodec {
 public:
  // `none_caption` is SwitchCaptions entry 1, shown for no time limit (code
  // page); `table` the editor's notify stations.
  ModemCodec(NotifyStationTable& table, std::string none_caption);

  void set_none_caption(std::string caption) { none_caption_ = std::move(caption); }
  NotifyStationTable& table() const { return table_; }

  std::size_t record_size() const override { return sizeof(ModemEntryRecord); }
  std::string blank_record() const override;
  std::string blank_record_at(std::size_t index) const override;
  std::string line_of(std::string_view record, std::size_t index, int network_type) const override;
  std::string record_of(std::string_view line, bool selected) const override;
  std::size_t visible_columns() const override { return kLineBytes - kTailBytes; }
  std::string record_at(std::string_view line, bool selected, std::size_t index) const override;
  bool settle_read(std::string& record, std::size_t index) const override;
  void record_put(std::string_view record, std::size_t index) const override;
  std::string default_general() const override;
  std::string general_as_read(std::string_view general) const override;

  // The site of a line: its fields (the reserved bytes zero, the stations
  // not set) and its texts.
  ModemEntry entry_of(std::string_view line, bool selected) const;
  std::string line_of(ModemEntry entry, std::size_t index) const;

 private:
  NotifyStationTable& table_;
  std::string none_caption_;
};

ModemEntryRecord entry_record(std::string_view bytes);
std::string bytes_of(const ModemEntryRecord& record);
std::string bytes_of(const ModemGeneralRecord& record);

}  // namespace dialevents
