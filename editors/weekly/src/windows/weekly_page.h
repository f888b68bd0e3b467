// WeeklyIn without its widgets: the page of one weekly timer.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "editorshared/timer_page.h"
#include "records/weekly_codec.h"

namespace weektimer {

// The bit devices a weekly timer may drive: section "Weekly" of the device
// information file; empty when the file or the section lists none.
std::vector<std::string> output_devices();

// The controls' values, in the code page, besides the output's.
struct WeeklyFields : editorshared::TimerFields {
  std::string time;                        // txtTime
  std::array<bool, kWeekdays> weekdays{};  // chkWeekly(0..6)
};

class WeeklyPage final : public editorshared::TimerPage<WeeklyEntry, WeeklyFields> {
 public:
  WeeklyPage(editorshared::ListModel& list, std::size_t item, const WeeklyCodec& codec,
             std::vector<std::string> devices);

 protected:
  WeeklyEntry entry_of(std::string_view line, bool selected) const override;
  void show_timer(const WeeklyEntry& entry) override;
  void take_timer(WeeklyEntry& entry) override;
  bool timer_changed(const WeeklyEntry& shown, const WeeklyEntry& kept) const override;
  int check_timer(WeeklyEntry& entry) override;

 private:
  const WeeklyCodec& codec_;
};

}  // namespace weektimer
