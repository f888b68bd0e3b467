// IntervalIn without its widgets: the page of one interval timer.
#pragma once

#include <string>
#include <vector>

#include "editorshared/timer_page.h"
#include "records/interval_codec.h"

namespace velmo {

// The bit devices an interval timer may drive: section "Interval" of the
// device information file; empty when the file or the section lists none.
std::vector<std::string> output_devices();

// The controls' values, in the code page, besides the output's. An item
// past the fixed intervals stands for a stored interval none of them is.
struct IntervalFields : editorshared::TimerFields {
  int interval = 0;  // cmbInterval
};

class IntervalPage final : public editorshared::TimerPage<IntervalEntry, IntervalFields> {
 public:
  IntervalPage(editorshared::ListModel& list, std::size_t item, const IntervalCodec& codec,
               std::vector<std::string> devices);

  std::vector<std::string> interval_items() const;

 protected:
  IntervalEntry entry_of(std::string_view line, bool selected) const override;
  void show_timer(const IntervalEntry& entry) override;
  void take_timer(IntervalEntry& entry) override;
  bool timer_changed(const IntervalEntry& shown, const IntervalEntry& kept) const override;

 private:
  const IntervalCodec& codec_;
};

}  // namespace velmo
