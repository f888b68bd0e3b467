#include "windows/weekly_page.h"

#include <cstring>

#include "commonlib/device_address.h"
#include "commonlib/device_info.h"
#include "editorshared/box_values.h"
#include "editorshared/byte_text.h"
#include "editorshared/device_names.h"
#include "editorshared/device_texts.h"
#include "editorshared/key_rules.h"
#include "records/weekly_texts.h"

namespace weektimer {
namespace {

using editorshared::StatusColour;
using editorshared::Table;

using editorshared::kept_item;
using editorshared::kept_items;

constexpr int kStationItems = kStationHighest + 1;
constexpr int kLevel = 1;

bool same_bytes(const void* a, const void* b, std::size_t size) {
  return std::memcmp(a, b, size) == 0;
}

}  // namespace

std::vector<std::string> output_devices() {
  return editorshared::device_names(kDeviceSection, true);
}

WeeklyPage::WeeklyPage(editorshared::ListModel& list, std::size_t item, const WeeklyCodec& codec,
                       std::vector<std::string> devices)
    : InputPageModel(list, item), codec_(codec), devices_(std::move(devices)) {}

void WeeklyPage::show_record(std::size_t line) {
  shown_ = codec_.entry_of(list().line_text(line), list().selected(line));
  kept_ = shown_;
  show_entry(shown_);
}

void WeeklyPage::show_entry(const WeeklyEntry& entry) {
  const WeeklyRecord& r = entry.record;
  WeeklyFields& f = fields;
  f.event = r.enabled == 1;
  f.time = entry.time_text;
  for (std::size_t day = 0; day < kWeekdays; ++day) f.weekdays[day] = r.weekdays[day] == 1;
  f.station = kept_item(kStationItems, r.station);
  f.device = devices_.item_of(r.kind);
  f.device_number = editorshared::text_after(entry.device_text, 1);
  f.form = kept_item(codec_.names().forms.size(), r.output_form);
  f.comment =
      std::string(editorshared::cut_at_nul(std::string_view(r.comment, kCommentMax)));
  if (!station_and_form_enabled()) f.form = kLevel;
}

void WeeklyPage::choose_device(int item) {
  fields.device = item;
  if (!station_and_form_enabled()) fields.form = kLevel;
  notify();
}

std::vector<std::string> WeeklyPage::station_items() const {
  return kept_items(editorshared::timer_stations(), kept_.record.station);
}

std::vector<std::string> WeeklyPage::device_items() const {
  std::vector<std::string> items = devices_.names();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (devices_.extra(static_cast<int>(i))) items[i] = editorshared::marked_item(items[i]);
  }
  return items;
}

std::vector<std::string> WeeklyPage::form_items() const {
  return kept_items(codec_.names().forms, kept_.record.output_form);
}

void WeeklyPage::take_page() {
  WeeklyRecord& r = shown_.record;
  const WeeklyFields& f = fields;
  r.enabled = f.event ? 1 : 0;
  const editorshared::TimeOfDay time = editorshared::time_of_digits(f.time);
  shown_.time_text = time.text;
  r.hour = static_cast<std::int16_t>(time.hour);
  r.minute = static_cast<std::int16_t>(time.minute);
  for (std::size_t day = 0; day < kWeekdays; ++day) r.weekdays[day] = f.weekdays[day] ? 1 : 0;
  // An extra item keeps the stored value.
  r.station = f.station < kStationItems ? static_cast<std::int16_t>(f.station) : kept_.record.station;
  editorshared::zero_when_blank(fields.device_number);
  shown_.device_text = devices_.name(f.device) + fields.device_number;
  const std::size_t known = codec_.names().forms.size();
  r.output_form = f.form >= 0 && static_cast<std::size_t>(f.form) < known
                      ? static_cast<std::int16_t>(f.form)
                      : kept_.record.output_form;
  const std::string comment = editorshared::nul_padded(f.comment, kCommentMax);
  std::memcpy(r.comment, comment.data(), kCommentMax);
}

bool WeeklyPage::page_changed() const {
  const WeeklyRecord& a = shown_.record;
  const WeeklyRecord& b = kept_.record;
  return a.enabled != b.enabled || shown_.time_text != kept_.time_text ||
         !same_bytes(a.weekdays, b.weekdays, sizeof a.weekdays) || a.station != b.station ||
         shown_.device_text != kept_.device_text || a.output_form != b.output_form ||
         !same_bytes(a.comment, b.comment, sizeof a.comment);
}

int WeeklyPage::check_page() {
  const std::string& out_of_range = text(Table::exclamation, msg::kOutOfRange);
  WeeklyRecord& r = shown_.record;
  if (editorshared::check_time(r.hour, r.minute, 0) != 0) {
    show_status(out_of_range, StatusColour::red);
    request_focus("txtTime", true);
    return editorshared::kPageInvalid;
  }
  const std::string name = devices_.name(fields.device);
  if (name.empty() ||
      commonlib_T_DeviceCheck(name.c_str(), fields.device_number.c_str(), 1) != 1) {
    show_status(out_of_range, StatusColour::red);
    request_focus("txtDevice", true);
    return editorshared::kPageInvalid;
  }
  r.kind = commonlib_T_GetDeviceCode(name.c_str(), 1);
  r.number = static_cast<std::int16_t>(commonlib_K_get_num16(fields.device_number.c_str()));
  return editorshared::kPageValid;
}

std::string WeeklyPage::page_record() const {
  return editorshared::record_bytes(shown_.record);
}

void WeeklyPage::drop_page() {
  shown_ = kept_;
  show_entry(shown_);
}

}  // namespace weektimer
