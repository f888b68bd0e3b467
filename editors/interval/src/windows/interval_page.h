// IntervalIn without its widgets: the page of one interval timer.
#pragma once

#include <string>
#include <vector>

#include "editorshared/device_items.h"
#include "editorshared/input_page.h"
#include "records/interval_codec.h"

namespace velmo {

// The bit devices an interval timer may drive: section "Interval" of the
// device information file; empty when the file or the section lists none.
std::vector<std::string> output_devices();

// The controls' values, in the code page. A list box's item past its fixed
// items stands for a stored value none of them is (kept until another is
// chosen).
struct IntervalFields {
  bool event = false;          // chkEvent
  int interval = 0;            // cmbInterval
  int station = 0;             // cmbLocal
  int device = -1;             // cmbDevice
  std::string device_number;   // txtDevice
  int form = 0;                // cmbEvent
  std::string comment;         // txtDetail
};

class IntervalPage final : public editorshared::InputPageModel {
 public:
  IntervalPage(editorshared::ListModel& list, std::size_t item, const IntervalCodec& codec,
               std::vector<std::string> devices);

  IntervalFields fields;

  // The device chosen: "V" makes the output form level and locks it and
  // the station.
  void choose_device(int item);
  bool station_and_form_enabled() const { return devices_.name(fields.device) != "V"; }

  std::vector<std::string> interval_items() const;
  std::vector<std::string> station_items() const;
  std::vector<std::string> device_items() const;
  std::vector<std::string> form_items() const;

  const IntervalEntry& shown() const { return shown_; }

 protected:
  void show_record(std::size_t line) override;
  void take_page() override;
  bool page_changed() const override;
  int check_page() override;
  std::string page_record() const override;
  void drop_page() override;
  std::string& station_text() override { return unused_station_; }

 private:
  void show_entry(const IntervalEntry& entry);

  const IntervalCodec& codec_;
  editorshared::DeviceItems devices_;
  IntervalEntry shown_;
  IntervalEntry kept_;
  std::string unused_station_;
};

}  // namespace velmo
