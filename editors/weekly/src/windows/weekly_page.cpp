/*
 * Fits weekly records into the shared timer page. The base page runs loading, paging and saving,
 * and calls these overrides for four jobs: decoding a list line, copying the enabled flag, time
 * and weekdays between record and controls, comparing two entries, and checking the time before
 * the page is left. The codec is held by reference, so it must outlive the page.
 */
#include "windows/weekly_page.h"

#include <cstring>

#include "editorshared/device_names.h"
#include "editorshared/key_rules.h"
#include "records/weekly_texts.h"

namespace weektimer {

std::vector<std::string> output_devices() {
  return editorshared::device_names(kDeviceSection, true);
}

WeeklyPage::WeeklyPage(editorshared::ListModel& list, std::size_t item, const WeeklyCodec& codec,
                       std::vector<std::string> devices)
    : TimerPage(list, item, std::move(devices), codec.names().forms, kCommentMax, msg::kOutOfRange),
      codec_(codec) {}

WeeklyEntry WeeklyPage::entry_of(std::string_view line, bool selected) const {
  return codec_.entry_of(line, selected);
}

void WeeklyPage::show_timer(const WeeklyEntry& entry) {
  const WeeklyRecord& r = entry.record;
  // Only a stored 1 shows as checked, and any other value shows unchecked.
  fields.event = r.enabled == 1;
  fields.time = entry.time_text;
  for (std::size_t day = 0; day < kWeekdays; ++day) fields.weekdays[day] = r.weekdays[day] == 1;
}

void WeeklyPage::take_timer(WeeklyEntry& entry) {
  WeeklyRecord& r = entry.record;
  r.enabled = fields.event ? 1 : 0;
  // The typed digits become an hour, a minute and formatted text, with no range check. For
  // example, "930" gives hour 93, minute 0 and text "93:00", and check_timer rejects that later.
  const editorshared::TimeOfDay time = editorshared::time_of_digits(fields.time);
  entry.time_text = time.text;
  r.hour = static_cast<std::int16_t>(time.hour);
  r.minute = static_cast<std::int16_t>(time.minute);
  for (std::size_t day = 0; day < kWeekdays; ++day) r.weekdays[day] = fields.weekdays[day] ? 1 : 0;
}

bool WeeklyPage::timer_changed(const WeeklyEntry& shown, const WeeklyEntry& kept) const {
  const WeeklyRecord& a = shown.record;
  const WeeklyRecord& b = kept.record;
  // Only the flag, the time text and the raw weekday bytes are compared here.
  return a.enabled != b.enabled || shown.time_text != kept.time_text ||
         std::memcmp(a.weekdays, b.weekdays, sizeof a.weekdays) != 0;
}

int WeeklyPage::check_timer(WeeklyEntry& entry) {
  // Any non-zero result keeps the page. The tests get -1 for 93:00 and -2 for 23:60. The red
  // message is shown and the focus goes back to txtTime with its text selected.
  if (editorshared::check_time(entry.record.hour, entry.record.minute, 0) != 0) {
    show_status(text(editorshared::Table::exclamation, msg::kOutOfRange),
                editorshared::StatusColour::red);
    request_focus("txtTime", true);
    return editorshared::kPageInvalid;
  }
  return editorshared::kPageValid;
}

}  // namespace weektimer
