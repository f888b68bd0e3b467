// WeeklyIn without its widgets: the page of one weekly timer.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "editorshared/device_items.h"
#include "editorshared/input_page.h"
#include "records/weekly_codec.h"

namespace weektimer {

// The bit devices a weekly timer may drive: section "Weekly" of the device
// information file; empty when the file or the section lists none.
std::vector<std::string> output_devices();

// The controls' values, in the code page. A list box's item past its fixed
// items stands for a stored value none of them is (kept until another is
// chosen).
struct WeeklyFields {
  bool event = false;                    // chkEvent
  std::string time;                      // txtTime
  std::array<bool, kWeekdays> weekdays{};  // chkWeekly(0..6)
  int station = 0;                       // cmbLocal
  int device = -1;                       // cmbDevice
  std::string device_number;             // txtDevice
  int form = 0;                          // cmbEvent
  std::string comment;                   // txtDetail
};

class WeeklyPage final : public editorshared::InputPageModel {
 public:
  WeeklyPage(editorshared::ListModel& list, std::size_t item, const WeeklyCodec& codec,
             std::vector<std::string> devices);

  WeeklyFields fields;

  // The device chosen: "V" drives a level on the spreadsheet side, so the
  // output form becomes level and it and the station lock.
  void choose_device(int item);
  bool station_and_form_enabled() const { return devices_.name(fields.device) != "V"; }

  // The items of the list boxes (code page); an extra item is marked.
  std::vector<std::string> station_items() const;
  std::vector<std::string> device_items() const;
  std::vector<std::string> form_items() const;

  const WeeklyEntry& shown() const { return shown_; }

 protected:
  void show_record(std::size_t line) override;
  void take_page() override;
  bool page_changed() const override;
  int check_page() override;
  std::string page_record() const override;
  void drop_page() override;
  std::string& station_text() override { return unused_station_; }

 private:
  void show_entry(const WeeklyEntry& entry);

  const WeeklyCodec& codec_;
  editorshared::DeviceItems devices_;
  WeeklyEntry shown_;
  WeeklyEntry kept_;
  std::string unused_station_;
};

}  // namespace weektimer
