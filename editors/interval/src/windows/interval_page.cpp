#include "windows/interval_page.h"

#include <cstring>

#include "commonlib/device_address.h"
#include "commonlib/device_info.h"
#include "editorshared/box_values.h"
#include "editorshared/byte_text.h"
#include "editorshared/device_names.h"
#include "editorshared/device_texts.h"
#include "records/interval_texts.h"

namespace velmo {
namespace {

using editorshared::kept_item;
using editorshared::kept_items;
using editorshared::StatusColour;
using editorshared::Table;

constexpr int kStationItems = 255;
constexpr int kLevel = 1;

}  // namespace

std::vector<std::string> output_devices() {
  return editorshared::device_names(kDeviceSection, true);
}

IntervalPage::IntervalPage(editorshared::ListModel& list, std::size_t item,
                           const IntervalCodec& codec, std::vector<std::string> devices)
    : InputPageModel(list, item), codec_(codec), devices_(std::move(devices)) {}

void IntervalPage::show_record(std::size_t line) {
  shown_ = codec_.entry_of(list().line_text(line), list().selected(line));
  kept_ = shown_;
  show_entry(shown_);
}

void IntervalPage::show_entry(const IntervalEntry& entry) {
  const IntervalRecord& r = entry.record;
  IntervalFields& f = fields;
  f.event = r.running == 1;
  f.interval = static_cast<int>(interval_index(r.interval_seconds));
  f.station = kept_item(kStationItems, r.station);
  f.device = devices_.item_of(r.kind);
  f.device_number = editorshared::text_after(entry.device_text, 1);
  f.form = kept_item(codec_.form_names().size(), r.output_form);
  f.comment = std::string(editorshared::cut_at_nul(std::string_view(r.comment, kCommentMax)));
  if (!station_and_form_enabled()) f.form = kLevel;
}

void IntervalPage::choose_device(int item) {
  fields.device = item;
  if (!station_and_form_enabled()) fields.form = kLevel;
  notify();
}

std::vector<std::string> IntervalPage::interval_items() const {
  std::vector<std::string> items(kIntervalNames.begin(), kIntervalNames.end());
  if (interval_index(kept_.record.interval_seconds) == kIntervals)
    items.push_back(interval_name(kept_.record.interval_seconds));
  return items;
}

std::vector<std::string> IntervalPage::station_items() const {
  return kept_items(editorshared::timer_stations(), kept_.record.station);
}

std::vector<std::string> IntervalPage::device_items() const {
  std::vector<std::string> items = devices_.names();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (devices_.extra(static_cast<int>(i))) items[i] = editorshared::marked_item(items[i]);
  }
  return items;
}

std::vector<std::string> IntervalPage::form_items() const {
  return kept_items(codec_.form_names(), kept_.record.output_form);
}

void IntervalPage::take_page() {
  IntervalRecord& r = shown_.record;
  const IntervalFields& f = fields;
  r.running = f.event ? 1 : 0;
  // An extra item keeps the stored value.
  r.interval_seconds = f.interval >= 0 && static_cast<std::size_t>(f.interval) < kIntervals
                           ? kIntervalSeconds[f.interval]
                           : std::int32_t{kept_.record.interval_seconds};
  r.station = f.station >= 0 && f.station < kStationItems ? static_cast<std::int16_t>(f.station)
                                                          : kept_.record.station;
  editorshared::zero_when_blank(fields.device_number);
  shown_.device_text = devices_.name(f.device) + fields.device_number;
  r.output_form = f.form >= 0 && static_cast<std::size_t>(f.form) < codec_.form_names().size()
                      ? static_cast<std::int16_t>(f.form)
                      : kept_.record.output_form;
  const std::string comment = editorshared::nul_padded(f.comment, kCommentMax);
  std::memcpy(r.comment, comment.data(), kCommentMax);
}

bool IntervalPage::page_changed() const {
  const IntervalRecord& a = shown_.record;
  const IntervalRecord& b = kept_.record;
  return a.running != b.running || a.interval_seconds != b.interval_seconds ||
         a.station != b.station || shown_.device_text != kept_.device_text ||
         a.output_form != b.output_form || std::memcmp(a.comment, b.comment, sizeof a.comment) != 0;
}

int IntervalPage::check_page() {
  const std::string name = devices_.name(fields.device);
  if (name.empty() ||
      commonlib_T_DeviceCheck(name.c_str(), fields.device_number.c_str(), 1) != 1) {
    show_status(text(Table::exclamation, msg::kOutOfRange), StatusColour::red);
    request_focus("txtDevice", true);
    return editorshared::kPageInvalid;
  }
  shown_.record.kind = commonlib_T_GetDeviceCode(name.c_str(), 1);
  shown_.record.number =
      static_cast<std::int16_t>(commonlib_K_get_num16(fields.device_number.c_str()));
  return editorshared::kPageValid;
}

std::string IntervalPage::page_record() const {
  return editorshared::record_bytes(shown_.record);
}

void IntervalPage::drop_page() {
  shown_ = kept_;
  show_entry(shown_);
}

}  // namespace velmo
