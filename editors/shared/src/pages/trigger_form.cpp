/*
 * Lays out one trigger entry as a fixed-width text line for a list and reads it back. A visible
 * part (number, trigger device, station, contact, event, detail) is followed by a hidden block of
 * ten right-aligned numbers and the contact and event texts, which trigger_entry_of takes from the
 * line's end. TriggerPage edits one such entry: show_record reads a list line into shown_ and a
 * kept_ copy, take_page writes the fields into shown_, and check_page validates them and derives
 * kinds and numbers. page_changed compares shown_ with kept_, and drop_page restores kept_. The
 * contact device is looked up by kind in the list from contact_devices, falling back to the stored
 * text's letters.
 */
#include "editorshared/trigger_form.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "commonlib/device_address.h"
#include "commonlib/device_info.h"
#include "editorshared/box_values.h"
#include "editorshared/byte_text.h"
#include "editorshared/device_names.h"

namespace editorshared {
namespace {

// Columns of the line, from 0.
constexpr std::size_t kNumberWidth = 4;
// Visible layout: number 0-5, trigger device 6-10, two blanks, station 13-18, contact 19-32, event
// 33-42, detail from 43; the *Column widths are what fixed_column pads each part to.
constexpr std::size_t kTriggerAt = 6;
constexpr std::size_t kDeviceWidth = 5;
constexpr std::size_t kStationWidth = 2;
constexpr std::size_t kStationColumn = 6;
constexpr std::size_t kContactStationWidth = 3;
constexpr std::size_t kContactColumn = 14;
constexpr std::size_t kEventColumn = 10;
constexpr std::size_t kDetailAt = 43;
constexpr std::size_t kDetailColumn = 80;
constexpr std::size_t kHiddenNumbers = 10;
constexpr std::size_t kHiddenWidth = 6;
// The hidden block: ten numbers of 6 bytes plus a blank each (70), then two device texts of 5 with
// a blank between, 81 bytes in all.
constexpr std::size_t kHiddenBytes = kHiddenNumbers * (kHiddenWidth + 1) + kDeviceWidth * 2 + 1;

constexpr std::size_t kStationLowest = 1;
constexpr std::size_t kStationHighest = 254;
// Indexed by take_page: 0 for an M trigger, 1 for V.
constexpr const char* kTriggerLetters[] = {"M", "V"};

// A number right-aligned in `width`, never cut.
std::string whole_number(long value, std::size_t width) {
  std::string text = std::to_string(value);
  // 7 at width 4 gives "   7"; 12345 at width 4 stays "12345".
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// A visible column of `width` bytes: blanks added, or, where a wide number
// made it longer, taken from its end.
std::string fixed_column(std::string text, std::size_t width) {
  while (text.size() > width && text.back() == ' ') text.pop_back();
  // "   7" at width 6 becomes "   7  "; a 7-byte text with no trailing blank stays 7 bytes and
  // pushes later columns right.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string_view column(std::string_view line, std::size_t at, std::size_t width) {
  // Past the end gives an empty view; a column cut by the line's end is shorter than width.
  if (at >= line.size()) return {};
  return line.substr(at, width);
}

std::int16_t number_at(std::string_view text) {
  const WholeNumber number = leading_number(trim_blanks(text));
  // Blanks are trimmed first; a number out of range reads as 0.
  return static_cast<std::int16_t>(number.in_range ? number.value : 0);
}

// The device letters of a device text ("R" of "R10F").
std::string letters_of(std::string_view text) {
  // Stops at the first non-letter, so "10" gives an empty string.
  std::size_t n = 0;
  while (n < text.size() && std::isalpha(static_cast<unsigned char>(text[n])) != 0) ++n;
  return std::string(text.substr(0, n));
}

}  // namespace

std::string trigger_line(const TriggerEntry& e, std::size_t index, int network_type) {
  std::string line;
  line.reserve(kTriggerLineBytes);
  // Entry numbers count from 1: index 9 shows "  10" followed by two blanks.
  line += fixed_column(whole_number(static_cast<long>(index) + 1, kNumberWidth), kNumberWidth + 2);
  line += fix_byte_len(e.trigger_text, kDeviceWidth);
  line += "  ";
  // Only a Volka network shows the station; others get six blanks.
  line += fixed_column(
      network_type == kVolkaNetworkType ? whole_number(e.station, kStationWidth) : std::string(),
      kStationColumn);
  // A set contact flag shows the station (3 wide), two blanks and the device text, 10 bytes within
  // the 14-byte column.
  line += fixed_column(e.contact_flag != 0 ? whole_number(e.contact_station, kContactStationWidth) +
                                                 "  " + fix_byte_len(e.contact_text, kDeviceWidth)
                                           : std::string(),
                       kContactColumn);
  line += fixed_column(e.event_flag != 0 ? fix_byte_len(e.event_text, kDeviceWidth) : std::string(),
                       kEventColumn);
  line += fix_byte_len(e.detail, kDetailColumn);
  line += ' ';
  // This order must match the pointer array in trigger_entry_of, which reads number i at byte i*7
  // of the hidden block.
  for (const std::int16_t value :
       {e.trigger_kind, e.trigger_number, e.station, e.contact_flag, e.contact_station,
        e.contact_kind, e.contact_number, e.event_flag, e.event_kind, e.event_number}) {
    line += right_aligned(value, kHiddenWidth);
    line += ' ';
  }
  // The contact and event texts are written here even when their flags leave them out above, so
  // trigger_entry_of can always read them back.
  line += fix_byte_len(e.contact_text, kDeviceWidth);
  line += ' ';
  line += fix_byte_len(e.event_text, kDeviceWidth);
  return line;
}

std::size_t TriggerCodec::visible_columns() const {
  // The hidden block always ends the line, so what is left is what the list shows.
  return kTriggerLineBytes - kHiddenBytes;
}

TriggerEntry trigger_entry_of(std::string_view line, bool selected, std::size_t detail_bytes) {
  TriggerEntry e;
  // Enabled comes from the list's selection, not from the line text.
  e.enabled = selected ? 1 : 0;
  e.trigger_text = column_text(column(line, kTriggerAt, kDeviceWidth));
  e.detail = column_text(column(line, kDetailAt, detail_bytes));
  // Hidden fields are taken from the line's end; a line shorter than the block is read whole.
  const std::string_view hidden =
      line.size() >= kHiddenBytes ? line.substr(line.size() - kHiddenBytes) : line;
  std::int16_t* numbers[kHiddenNumbers] = {
      &e.trigger_kind, &e.trigger_number, &e.station,    &e.contact_flag, &e.contact_station,
      &e.contact_kind, &e.contact_number, &e.event_flag, &e.event_kind,   &e.event_number};
  for (std::size_t i = 0; i < kHiddenNumbers; ++i)
    *numbers[i] = number_at(column(hidden, i * (kHiddenWidth + 1), kHiddenWidth));
  const std::size_t texts_at = kHiddenNumbers * (kHiddenWidth + 1);
  e.contact_text = column_text(column(hidden, texts_at, kDeviceWidth));
  e.event_text = column_text(column(hidden, texts_at + kDeviceWidth + 1, kDeviceWidth));
  return e;
}

std::vector<ContactDevice> contact_devices(const std::string& section) {
  std::vector<ContactDevice> devices;
  // Each name gets its kind from commonlib_T_GetDeviceCode, the same lookup check_page uses.
  for (std::string& name : device_names(section, true)) {
    const std::int16_t kind = commonlib_T_GetDeviceCode(name.c_str(), 1);
    devices.push_back(ContactDevice{std::move(name), kind});
  }
  return devices;
}

TriggerPage::TriggerPage(ListModel& list, std::size_t item, const TriggerCodec& codec,
                         std::vector<ContactDevice> devices)
    : InputPageModel(list, item), codec_(codec), devices_(std::move(devices)) {}

void TriggerPage::show_record(std::size_t line) {
  // kept_ holds the record as loaded, for page_changed, drop_page and the stored-contact fallback.
  shown_ = codec_.entry_of(list().line_text(line), list().selected(line));
  kept_ = shown_;
  show_entry(shown_);
}

void TriggerPage::show_entry(const TriggerEntry& e) {
  TriggerFields& f = fields;
  f.enabled = e.enabled == 1;
  f.station = std::to_string(e.station);
  // Any trigger kind other than kEventKindV shows as an M trigger.
  f.trigger_device = e.trigger_kind == kEventKindV ? kTriggerV : kTriggerM;
  f.trigger_number = text_after(e.trigger_text, 1);
  f.contact_station = e.contact_station;
  f.contact_on = e.contact_flag != 0;
  f.contact_kind = e.contact_kind;
  f.contact_number = text_after(e.contact_text, 1);
  f.event_on = e.event_flag != 0;
  f.event_number = text_after(e.event_text, 1);
  f.detail = e.detail;
}

// Empty when fields.contact_kind is in the device list. Otherwise it gives the loaded text's
// letters while the kind is the loaded one, else the kind number as text. A loaded kind with no
// item and contact text "X5" gives "X".
std::string TriggerPage::unlisted_contact_device() const {
  const bool listed = std::any_of(devices_.begin(), devices_.end(), [&](const ContactDevice& d) {
    return d.kind == fields.contact_kind;
  });
  if (listed) return {};
  return fields.contact_kind == kept_.contact_kind ? letters_of(kept_.contact_text)
                                                   : std::to_string(fields.contact_kind);
}

std::string TriggerPage::contact_device_name() const {
  for (const ContactDevice& d : devices_) {
    if (d.kind == fields.contact_kind) return d.name;
  }
  // A kind without an item falls back to the letters of the loaded contact text.
  return letters_of(kept_.contact_text);
}

void TriggerPage::choose_trigger_device(int device) {
  // Any value other than kTriggerV selects M.
  fields.trigger_device = device == kTriggerV ? kTriggerV : kTriggerM;
  // An M trigger always reports through its contact.
  if (fields.trigger_device == kTriggerM) fields.contact_on = true;
  notify();
}

void TriggerPage::set_contact_on(bool on) {
  // The switch is ignored while contact_switch_locked() holds.
  if (contact_switch_locked()) return;
  fields.contact_on = on;
  notify();
}

void TriggerPage::set_event_on(bool on) {
  fields.event_on = on;
  notify();
}

void TriggerPage::trigger_number_left() {
  // While the contact is off, its number follows the trigger number.
  if (fields.contact_on) return;
  fields.contact_number = fields.trigger_number;
  notify();
}

void TriggerPage::take_page() {
  // Writes into shown_ only; kinds and numbers are left to check_page, which derives them from the
  // texts built here.
  TriggerEntry& e = shown_;
  TriggerFields& f = fields;
  e.enabled = f.enabled ? 1 : 0;
  e.station = take_number(f.station);
  // zero_when_blank writes the fields too, so the page then shows what will be stored.
  zero_when_blank(f.trigger_number);
  zero_when_blank(f.contact_number);
  zero_when_blank(f.event_number);
  e.trigger_text = kTriggerLetters[f.trigger_device == kTriggerV ? 1 : 0] + f.trigger_number;
  e.contact_station = static_cast<std::int16_t>(f.contact_station);
  e.contact_flag = f.contact_on ? 1 : 0;
  e.contact_text = contact_device_name() + f.contact_number;
  e.event_flag = f.event_on ? 1 : 0;
  e.event_text = "V" + f.event_number;
  // The detail is cut to the codec's byte width, then at its first NUL.
  e.detail = std::string(cut_at_nul(cut_bytes(f.detail, codec_.detail_bytes())));
}

bool TriggerPage::page_changed() const {
  const TriggerEntry& a = shown_;
  const TriggerEntry& b = kept_;
  // Kinds and numbers are not compared: they are derived from the texts, which are.
  return a.detail != b.detail || a.trigger_text != b.trigger_text || a.enabled != b.enabled ||
         a.station != b.station || a.contact_flag != b.contact_flag ||
         a.contact_station != b.contact_station || a.event_flag != b.event_flag ||
         a.contact_text != b.contact_text || a.event_text != b.event_text;
}

void TriggerPage::refuse(const char* control, bool select_all) {
  show_status(text(Table::exclamation, indexes().out_of_range), StatusColour::red);
  request_focus(control, select_all);
}

int TriggerPage::check_page() {
  // Checks run in on-screen order and stop at the first refusal, which focuses the failing box.
  TriggerEntry& e = shown_;
  // A station that is not shown is kept as stored, whatever it holds.
  if (station_shown()) {
    const WholeNumber station = leading_number(fields.station);
    // "0" or "255" is refused; "1" to "254" pass.
    if (!station.in_range || station.value < static_cast<int>(kStationLowest) ||
        station.value > static_cast<int>(kStationHighest)) {
      refuse("txtNumber", false);
      return kPageInvalid;
    }
  }
  if (!bit_device(e.trigger_text, e.trigger_kind, e.trigger_number)) {
    refuse("txtDevice0", true);
    return kPageInvalid;
  }
  // A stored contact kind without an item is kept while its text is.
  const bool kept_contact = fields.contact_kind == kept_.contact_kind &&
                            e.contact_text == kept_.contact_text &&
                            !unlisted_contact_device().empty();
  // An unchanged contact of a kind with no item skips the device check and keeps its stored kind
  // and number.
  if (!kept_contact) {
    const std::string device = contact_device_name();
    if (device.empty() ||
        commonlib_T_DeviceCheck(device.c_str(), fields.contact_number.c_str(), 1) != 1) {
      refuse("txtDevice1", true);
      return kPageInvalid;
    }
    // Kind and number are written only after the check passes.
    e.contact_kind = commonlib_T_GetDeviceCode(device.c_str(), 1);
    e.contact_number =
        static_cast<std::int16_t>(commonlib_K_get_num16(fields.contact_number.c_str()));
  }
  if (!bit_device(e.event_text, e.event_kind, e.event_number)) {
    refuse("txtDevice2", true);
    return kPageInvalid;
  }
  return kPageValid;
}

void TriggerPage::drop_page() {
  // Discards edits by copying the loaded record back and showing it again.
  shown_ = kept_;
  show_entry(shown_);
}

}  // namespace editorshared
