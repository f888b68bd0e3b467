/*
 * IntervalPage adds the running flag and the interval to the shared timer page and reads lines
 * through the codec. show_timer and take_timer move those two values between a record and the
 * fields, and timer_changed compares only them.
 */
#include "windows/interval_page.h"

#include "editorshared/device_names.h"
#include "records/interval_texts.h"

namespace velmo {

std::vector<std::string> output_devices() {
  return editorshared::device_names(kDeviceSection, true);
}

IntervalPage::IntervalPage(editorshared::ListModel& list, std::size_t item,
                           const IntervalCodec& codec, std::vector<std::string> devices)
    : TimerPage(list, item, std::move(devices), codec.form_names(), kCommentMax, msg::kOutOfRange),
      codec_(codec) {}

IntervalEntry IntervalPage::entry_of(std::string_view line, bool selected) const {
  return codec_.entry_of(line, selected);
}

void IntervalPage::show_timer(const IntervalEntry& entry) {
  fields.event = entry.record.running == 1;
  // A stored interval not in the table gives index 25, which matches the extra item that
  // interval_items appends.
  fields.interval = static_cast<int>(interval_index(entry.record.interval_seconds));
}

std::vector<std::string> IntervalPage::interval_items() const {
  std::vector<std::string> items(kIntervalNames.begin(), kIntervalNames.end());
  if (interval_index(kept().record.interval_seconds) == kIntervals)
    items.push_back(interval_name(kept().record.interval_seconds));
  return items;
}

void IntervalPage::take_timer(IntervalEntry& entry) {
  IntervalRecord& r = entry.record;
  r.running = fields.event ? 1 : 0;
  // An index past the table keeps the kept record's seconds, so 7 seconds survives until an item
  // is chosen; choosing index 9, for example, stores 60.
  r.interval_seconds =
      fields.interval >= 0 && static_cast<std::size_t>(fields.interval) < kIntervals
          ? kIntervalSeconds[fields.interval]
          : std::int32_t{kept().record.interval_seconds};
}

bool IntervalPage::timer_changed(const IntervalEntry& shown, const IntervalEntry& kept) const {
  return shown.record.running != kept.record.running ||
         shown.record.interval_seconds != kept.record.interval_seconds;
}

}  // namespace velmo
