/*
 * Backs a timer output page of an input form: it shows one stored output (station, device kind and
 * number, form, comment) in editable fields and turns the fields back into stored values.
 * show_output loads a record and remembers its station and form, so taken_station and taken_form
 * can hand a stored value back unchanged when the field holds no item in range. The taken_*
 * readers and check_device write the page back. check_device turns the device name and number into
 * a kind code and a 16-bit number. Choosing the device named "V" switches station and form off and
 * forces the form to kLevel.
 */
#include "editorshared/timer_page.h"

#include "commonlib/device_address.h"
#include "commonlib/device_info.h"
#include "editorshared/box_values.h"
#include "editorshared/key_rules.h"
#include "editorshared/ui_texts.h"

namespace editorshared {
namespace {

constexpr int kStationItems = 255;  // "0" to "254"
// The form item forced whenever the device is "V" and station and form are off.
constexpr int kLevel = 1;

}  // namespace

TimerPageModel::TimerPageModel(ListModel& list, std::size_t item, std::vector<std::string> devices,
                               const std::vector<std::string>& forms, std::size_t comment_bytes,
                               std::size_t out_of_range)
    : InputPageModel(list, item),
      devices_(std::move(devices)),
      forms_(forms),
      comment_bytes_(comment_bytes),
      out_of_range_(out_of_range) {}

bool TimerPageModel::station_and_form_enabled() const {
  return devices_.name(output_fields().device) != "V";
}

void TimerPageModel::choose_device(int item) {
  TimerFields& f = output_fields();
  f.device = item;
  // Keeps the form at kLevel while its box is off, so taken_form stores that item.
  if (!station_and_form_enabled()) f.form = kLevel;
  notify();
}

std::vector<std::string> TimerPageModel::station_items() const {
  return kept_items(timer_stations(), kept_station_);
}

std::vector<std::string> TimerPageModel::device_items() const {
  std::vector<std::string> items = devices_.names();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (devices_.extra(static_cast<int>(i))) items[i] = marked_item(items[i]);
  }
  return items;
}

std::vector<std::string> TimerPageModel::form_items() const {
  return kept_items(forms_, kept_form_);
}

void TimerPageModel::show_output(std::int16_t station, std::int16_t kind,
                                 const std::string& device_text, std::int16_t form,
                                 std::string_view comment) {
  // Kept before the fields change, so a value without an item survives a save that does not touch
  // it.
  kept_station_ = station;
  kept_form_ = form;
  TimerFields& f = output_fields();
  f.station = kept_item(kStationItems, station);
  f.device = devices_.item_of(kind);
  f.device_number = text_after(device_text, 1);
  f.form = kept_item(forms_.size(), form);
  f.comment = std::string(comment);
  // Applies choose_device's rule to a loaded record as well.
  if (!station_and_form_enabled()) f.form = kLevel;
}

std::int16_t TimerPageModel::taken_station() const {
  const int station = output_fields().station;
  // A field of -1, or of 255 and up, has no item, so the stored station is returned; a field of 12
  // gives 12.
  return station >= 0 && station < kStationItems ? static_cast<std::int16_t>(station)
                                                 : kept_station_;
}

std::string TimerPageModel::taken_device_text() {
  TimerFields& f = output_fields();
  // Writes the field itself, which is why this reader is not const.
  zero_when_blank(f.device_number);
  return devices_.name(f.device) + f.device_number;
}

std::int16_t TimerPageModel::taken_form() const {
  const int form = output_fields().form;
  return form >= 0 && static_cast<std::size_t>(form) < forms_.size()
             ? static_cast<std::int16_t>(form)
             : kept_form_;
}

std::string TimerPageModel::taken_comment() const {
  return nul_padded(output_fields().comment, comment_bytes_);
}

// On failure it shows the out-of-range text in red, focuses txtDevice with its text selected and
// leaves kind and number untouched. On success it fills both and returns kPageValid.
int TimerPageModel::check_device(std::int16_t& kind, std::int16_t& number) {
  const TimerFields& f = output_fields();
  const std::string name = devices_.name(f.device);
  if (name.empty() || commonlib_T_DeviceCheck(name.c_str(), f.device_number.c_str(), 1) != 1) {
    show_status(text(Table::exclamation, out_of_range_), StatusColour::red);
    request_focus("txtDevice", true);
    return kPageInvalid;
  }
  kind = commonlib_T_GetDeviceCode(name.c_str(), 1);
  number = static_cast<std::int16_t>(commonlib_K_get_num16(f.device_number.c_str()));
  return kPageValid;
}

}  // namespace editorshared
