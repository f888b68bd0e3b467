// The trigger-and-notification entries of the file-trigger and macro
// editors: a trigger (an M relay on a station or a V event), a notify
// contact (a bit device on a station) and a notify event, each with its
// switch, and a text of the editor's own (the processing message, the
// macro name). Both editors share the list line, the page and its rules;
// each supplies its record.
//
// The list line (bytes of the code page, from 1):
//   1-4     entry number, right-aligned        7-11  trigger text
//   14-19   VOLKA station (network type 4 only), right-aligned in 2
//   20-33   contact switched on: station right-aligned in 3, two blanks,
//           the contact text in 5
//   34-43   event switched on: the event text in 5
//   44-123  the editor's text (up to its first NUL) in 80 bytes
//   125-205 ten numbers, each right-aligned in 6 and followed by a blank:
//           trigger kind and number, station, contact switch, station,
//           kind and number, event switch, kind and number; then the
//           contact text in 5, a blank and the event text in 5.
// A number wider than its visible column takes the blanks behind it, so
// the columns after it stay where they are; the hidden numbers carry
// every value whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editorshared/input_page.h"
#include "editorshared/list_model.h"

namespace editorshared {

inline constexpr std::int16_t kRelayKindM = 18;
inline constexpr std::int16_t kEventKindV = 22;
inline constexpr std::int16_t kContactKindR = 1;
inline constexpr std::size_t kTriggerLineBytes = 205;
inline constexpr int kContactStationItems = 255;  // "0" to "254"

struct TriggerEntry {
  std::int16_t enabled = 0;
  std::int16_t station = 1;
  std::string trigger_text = "M0";
  std::int16_t trigger_kind = kRelayKindM;
  std::int16_t trigger_number = 0;
  std::int16_t contact_flag = 1;
  std::int16_t contact_station = 1;
  std::string contact_text = "R0";
  std::int16_t contact_kind = kContactKindR;
  std::int16_t contact_number = 0;
  std::int16_t event_flag = 1;
  std::string event_text = "V0";
  std::int16_t event_kind = kEventKindV;
  std::int16_t event_number = 0;
  std::string detail;  // code page, up to its first NUL
};

// The line of entry `index` (from 0).
std::string trigger_line(const TriggerEntry& entry, std::size_t index, int network_type);
// The entry a line holds; `detail_bytes` of the text column are read.
TriggerEntry trigger_entry_of(std::string_view line, bool selected, std::size_t detail_bytes);

// An editor's record of such an entry.
class TriggerCodec : public LineCodec {
 public:
  // The record as the file holds it, its devices put right where they
  // name none (the editor's fallbacks).
  virtual TriggerEntry entry_of_record(std::string_view record) const = 0;
  virtual std::string record_of_entry(const TriggerEntry& entry) const = 0;
  // The bytes of the editor's text in the record (40, 80).
  virtual std::size_t detail_bytes() const = 0;
  // Fields of the record the page compares besides the entry's (reserved
  // bytes); the lines carry none, so they are the blank record's.
  std::string blank_record() const override { return record_of_entry(TriggerEntry{}); }
  std::string line_of(std::string_view record, std::size_t index,
                      int network_type) const override {
    return trigger_line(entry_of_record(record), index, network_type);
  }
  std::string record_of(std::string_view line, bool selected) const override {
    return record_of_entry(entry_of(line, selected));
  }
  std::size_t visible_columns() const override;
  TriggerEntry entry_of(std::string_view line, bool selected) const {
    return trigger_entry_of(line, selected, detail_bytes());
  }
};

// The notify contact's devices: the bit devices of a section of the device
// information file with their kinds ([DeviceCode]), in the section's order.
struct ContactDevice {
  std::string name;
  std::int16_t kind = -1;
};
std::vector<ContactDevice> contact_devices(const std::string& section);

inline constexpr int kTriggerM = 0;  // items of the trigger's letter box
inline constexpr int kTriggerV = 1;

// The controls' values, in the code page.
struct TriggerFields {
  bool enabled = false;               // chkEvent
  std::string station;                // txtNumber
  int trigger_device = kTriggerM;     // cmbDevice(0)
  std::string trigger_number;         // txtDevice(0)
  bool contact_on = false;            // chkTrigger(0)
  int contact_station = 0;            // cmbLocal: the value, as stored until chosen
  std::int16_t contact_kind = 0;      // cmbDevice(1): the kind, as stored until chosen
  std::string contact_number;         // txtDevice(1)
  bool event_on = false;              // chkTrigger(1)
  std::string event_number;           // txtDevice(2)
  std::string detail;                 // txtDetail
};

class TriggerPage final : public InputPageModel {
 public:
  TriggerPage(ListModel& list, std::size_t item, const TriggerCodec& codec,
              std::vector<ContactDevice> devices);

  TriggerFields fields;

  const std::vector<ContactDevice>& devices() const { return devices_; }
  // The device name shown for a contact kind without an item (the stored
  // text's letters); empty when the kind has an item.
  std::string unlisted_contact_device() const;

  // cmbDevice(0): M ticks and locks notify-by-contact, V unlocks it.
  void choose_trigger_device(int device);
  bool contact_switch_locked() const { return fields.trigger_device != kTriggerV; }
  bool station_enabled() const { return fields.trigger_device != kTriggerV; }
  void set_contact_on(bool on);
  void set_event_on(bool on);
  // txtDevice(0) left: with notify-by-contact off, the contact number
  // follows the trigger number.
  void trigger_number_left();

  const TriggerEntry& shown() const { return shown_; }

 protected:
  void show_record(std::size_t line) override;
  void take_page() override;
  bool page_changed() const override;
  int check_page() override;
  std::string page_record() const override { return codec_.record_of_entry(shown_); }
  void drop_page() override;
  std::string& station_text() override { return fields.station; }

 private:
  void show_entry(const TriggerEntry& entry);
  void refuse(const char* control, bool select_all);
  // The name of the chosen contact kind: its item's, else the stored one's.
  std::string contact_device_name() const;

  const TriggerCodec& codec_;
  std::vector<ContactDevice> devices_;
  TriggerEntry shown_;
  TriggerEntry kept_;
};

}  // namespace editorshared
