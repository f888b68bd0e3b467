// TriggerIn without its widgets: the page of one event-startup entry.
#pragma once

#include <string>

#include "editorshared/input_page.h"
#include "records/trigger_codec.h"

namespace trigevents {

// The controls' values, in the code page.
struct TriggerFields {
  bool event = false;          // chkEvent
  std::string station;         // txtNumber
  std::string trigger_number;  // txtDevice(0), after the fixed "M"
  int condition = 0;           // optTrigger(0) for 0, optTrigger(1) for any other value
  std::string event_number;    // txtDevice(2), after the fixed "V"
  bool sheet_check = false;    // chkTrigger
  std::string sheet_name;      // txtDetail(0)
  std::string comment;         // txtDetail(1)
};

class TriggerPage final : public editorshared::InputPageModel {
 public:
  TriggerPage(editorshared::ListModel& list, std::size_t item, const TriggerCodec& codec);

  TriggerFields fields;

  // An option chosen: 0 (off to on) or 1 (on to off). A stored value
  // beyond them is kept until one is chosen.
  void choose_condition(int condition) {
    fields.condition = condition;
    notify();
  }
  // The sheet check: the sheet-name box is editable only while it is on.
  void set_sheet_check(bool on) {
    fields.sheet_check = on;
    notify();
  }

  const TriggerEntry& shown() const { return shown_; }

 protected:
  void show_record(std::size_t line) override;
  void take_page() override;
  bool page_changed() const override;
  int check_page() override;
  std::string page_record() const override;
  void drop_page() override;
  std::string& station_text() override { return fields.station; }

 private:
  void show_entry(const TriggerEntry& entry);
  int refuse(const char* control, bool select_all);

  const TriggerCodec& codec_;
  TriggerEntry shown_;
  TriggerEntry kept_;
};

}  // namespace trigevents
