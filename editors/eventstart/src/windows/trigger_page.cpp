/*
 * Models the input page for one event-trigger entry without its widgets. show_record decodes a
 * list line through the codec into shown_, keeps a copy in kept_ and copies the entry into fields.
 * take_page writes fields back into shown_. check_page validates shown_, so it only sees the
 * user's edits after take_page has run. page_changed compares shown_ with kept_, page_record hands
 * back shown_'s bytes, and drop_page restores kept_.
 */
#include "windows/trigger_page.h"

#include <cstring>

#include "editorshared/box_values.h"
#include "editorshared/byte_text.h"
#include "editorshared/device_texts.h"
#include "records/trigger_texts.h"

namespace trigevents {
namespace {

using editorshared::StatusColour;
using editorshared::Table;

// Compares the fixed char arrays whole, so bytes after a NUL also count as a change.
bool same_bytes(const void* a, const void* b, std::size_t size) {
  return std::memcmp(a, b, size) == 0;
}

}  // namespace

TriggerPage::TriggerPage(editorshared::ListModel& list, std::size_t item, const TriggerCodec& codec)
    : InputPageModel(list, item), codec_(codec) {}

void TriggerPage::show_record(std::size_t line) {
  shown_ = codec_.entry_of(list().line_text(line), list().selected(line));
  kept_ = shown_;
  show_entry(shown_);
}

void TriggerPage::show_entry(const TriggerEntry& entry) {
  const TriggerRecord& r = entry.record;
  TriggerFields& f = fields;
  // Only a stored 1 shows as checked. Any other value shows the box off.
  f.event = r.enabled == 1;
  // The fixed device letter is dropped, so "M10F" shows as "10F".
  f.trigger_number = editorshared::text_after(entry.trigger_text, 1);
  f.station = std::to_string(r.station);
  // The value is copied as stored, so a condition such as 5 stays in the field until an option is
  // chosen.
  f.condition = r.condition;
  f.event_number = editorshared::text_after(entry.event_text, 1);
  f.sheet_check = r.sheet_flag == 1;
  // The read stops at the first NUL, or at kSheetNameBytes when the array holds none.
  f.sheet_name = std::string(editorshared::cut_at_nul(std::string_view(r.sheet_name, kSheetNameBytes)));
  f.comment = std::string(editorshared::cut_at_nul(std::string_view(r.comment, kCommentBytes)));
}

void TriggerPage::take_page() {
  TriggerRecord& r = shown_.record;
  TriggerFields& f = fields;
  r.enabled = f.event ? 1 : 0;
  // A blank box becomes "M0" rather than a bare "M", so an emptied number still names a device.
  shown_.trigger_text = "M" + editorshared::zero_when_blank(f.trigger_number);
  r.station = editorshared::take_number(f.station);
  r.condition = static_cast<std::int16_t>(f.condition);
  shown_.event_text = "V" + editorshared::zero_when_blank(f.event_number);
  // A stored sheet check other than 0 and 1 stays while the box is on.
  if (!f.sheet_check) {
    r.sheet_flag = 0;
  } else if (r.sheet_flag == 0) {
    r.sheet_flag = 1;
  }
  set_sheet_name(r, f.sheet_name);
  // The comment is NUL-padded or cut to kCommentBytes and copied whole, so no earlier bytes
  // survive past the new text.
  const std::string comment = editorshared::nul_padded(f.comment, kCommentBytes);
  std::memcpy(r.comment, comment.data(), kCommentBytes);
}

// Device codes and numbers are not compared directly because check_page derives them from the
// texts, which are compared instead.
bool TriggerPage::page_changed() const {
  const TriggerRecord& a = shown_.record;
  const TriggerRecord& b = kept_.record;
  return !same_bytes(a.sheet_name, b.sheet_name, sizeof a.sheet_name) ||
         !same_bytes(a.comment, b.comment, sizeof a.comment) ||
         shown_.trigger_text != kept_.trigger_text || shown_.event_text != kept_.event_text ||
         a.enabled != b.enabled || a.station != b.station || a.condition != b.condition ||
         a.sheet_flag != b.sheet_flag;
}

// The page stays where it is. The tests expect the item index unchanged and the red out-of-range
// text shown.
int TriggerPage::refuse(const char* control, bool select_all) {
  show_status(text(Table::exclamation, msg::kOutOfRange), StatusColour::red);
  request_focus(control, select_all);
  return editorshared::kPageInvalid;
}

int TriggerPage::check_page() {
  TriggerRecord& r = shown_.record;
  // A station that is not shown is kept as stored, whatever it holds.
  if (station_shown() && (r.station < kStationLowest || r.station > kStationHighest))
    return refuse("txtNumber", false);
  // As the tests expect, "10F" parses as word 10, bit F, that is 10*16+15 = 175, while "FFFF" is
  // refused.
  if (!editorshared::bit_device(shown_.trigger_text, r.device_code, r.relay_number))
    return refuse("txtDevice0", true);
  // "15" gives 1*16+5 = 21, and "100F" would give 1615, beyond the accepted 1599.
  if (!editorshared::bit_device(shown_.event_text, r.event_kind, r.event_number))
    return refuse("txtDevice2", true);
  // A name made only of blanks counts as empty.
  if (fields.sheet_check && editorshared::trim_blanks(fields.sheet_name).empty())
    return refuse("txtDetail0", false);
  return editorshared::kPageValid;
}

std::string TriggerPage::page_record() const {
  return editorshared::record_bytes(shown_.record);
}

void TriggerPage::drop_page() {
  // The user's edits are discarded by going back to the copy made in show_record, and the page is
  // shown again.
  shown_ = kept_;
  show_entry(shown_);
}

}  // namespace trigevents
