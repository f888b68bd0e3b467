/*
 * Holds one modem site while its page is open. show_record decodes the list line into shown_, lays
 * the site's notify-station row from the codec's table over it, keeps a snapshot in kept_ and
 * fills the public fields. take_page copies the fields back into shown_.record, check_page
 * validates that record, page_changed compares it with kept_, and drop_page returns to kept_. Each
 * of the two tool buttons runs between begin() and end() and reports through the status line.
 */
#include "windows/modem_page.h"

#include <cstring>

#include "editorshared/box_values.h"
#include "editorshared/byte_text.h"
#include "editorshared/device_names.h"
#include "platform/process.h"
#include "records/modem_texts.h"

namespace dialevents {
namespace {

using editorshared::StatusColour;
using editorshared::Table;

}  // namespace

std::vector<std::string> contact_devices() {
  return editorshared::device_names(kDeviceSection, true);
}

// The codec is held by reference, so it must outlive the page; the device list is moved in and
// later handed to take_switched.
ModemPage::ModemPage(editorshared::ListModel& list, std::size_t item, const ModemCodec& codec,
                     std::vector<std::string> devices)
    : InputPageModel(list, item), codec_(codec), devices_(std::move(devices)) {}

void ModemPage::show_record(std::size_t line) {
  // entry_of decodes every field but the notify stations, which sit in the codec's table beside
  // the line rather than in its text.
  shown_ = codec_.entry_of(list().line_text(line), list().selected(line));
  // A line with no table row keeps the flags entry_of produced; a row that exists must hold at
  // least sizeof station_flags bytes for the copy.
  if (line < codec_.table().rows.size()) {
    std::memcpy(shown_.record.station_flags, codec_.table().rows[line].data(),
                sizeof shown_.record.station_flags);
  }
  // kept_ is the baseline that page_changed compares against and drop_page returns to.
  kept_ = shown_;
  show_entry(shown_);
}

void ModemPage::show_entry(const ModemEntry& entry) {
  const ModemEntryRecord& r = entry.record;
  ModemFields& f = fields;
  // Only the value 1 shows ticked; take_page writes back exactly 0 or 1.
  f.used = r.used == 1;
  f.network = std::to_string(r.network);
  f.connection = std::to_string(r.connection);
  editorshared::show_switched({&r.once, &r.always, &r.notify_contact, &r.notify_event},
                              r.time_limit, entry, f);
  // The view spans kTelephoneChars bytes, so a phone that fills them with no NUL still ends there.
  f.telephone = std::string(editorshared::cut_at_nul(std::string_view(r.phone, kTelephoneChars)));
  std::memcpy(f.stations.data(), r.station_flags, sizeof r.station_flags);
  f.comment = std::string(editorshared::cut_at_nul(std::string_view(r.comment, kCommentChars)));
}

editorshared::SwitchedTriggers ModemPage::triggers() {
  // The pointers aim into shown_.record, so take_switched and check_switched read and write the
  // record being edited.
  ModemEntryRecord& r = shown_.record;
  return {&r.once, &r.always, &r.notify_contact, &r.notify_event};
}

void ModemPage::set_no_limit(bool on) {
  editorshared::set_no_limit(fields, on);
  notify();
}

void ModemPage::take_page() {
  ModemEntryRecord& r = shown_.record;
  ModemFields& f = fields;
  r.used = f.used ? 1 : 0;
  r.network = editorshared::take_number(f.network);
  r.connection = editorshared::take_number(f.connection);
  editorshared::take_switched(f, devices_, triggers(), r.time_limit, shown_);
  // Padding to the array's full size makes the copy overwrite every byte, so what a longer earlier
  // number left behind becomes NULs.
  const std::string phone = editorshared::nul_padded(f.telephone, sizeof r.phone);
  std::memcpy(r.phone, phone.data(), phone.size());
  std::memcpy(r.station_flags, f.stations.data(), sizeof r.station_flags);
  const std::string comment = editorshared::nul_padded(f.comment, sizeof r.comment);
  std::memcpy(r.comment, comment.data(), comment.size());
}

// Trigger numbers are not compared as numbers; their box texts stand in for them, next to the
// flags, the time limit and the raw byte arrays.
bool ModemPage::page_changed() const {
  const ModemEntryRecord& a = shown_.record;
  const ModemEntryRecord& b = kept_.record;
  return std::memcmp(a.comment, b.comment, sizeof a.comment) != 0 ||
         std::memcmp(a.phone, b.phone, sizeof a.phone) != 0 ||
         std::memcmp(a.station_flags, b.station_flags, sizeof a.station_flags) != 0 ||
         shown_.once_text != kept_.once_text || shown_.always_text != kept_.always_text ||
         shown_.contact_text != kept_.contact_text || shown_.event_text != kept_.event_text ||
         a.used != b.used || a.network != b.network || a.connection != b.connection ||
         a.once.flag != b.once.flag || a.always.flag != b.always.flag ||
         a.time_limit != b.time_limit || a.notify_contact.flag != b.notify_contact.flag ||
         a.notify_event.flag != b.notify_event.flag;
}

// Puts the out-of-range message up in red and asks for focus on the named control.
void ModemPage::refuse(const char* control) {
  show_status(text(Table::exclamation, msg::kOutOfRange), StatusColour::red);
  request_focus(control, true);
}

// Reads shown_.record, so typed values count only after take_page. The first failing check wins:
// network, then connection, each within 1 to 64 (0 or 65 refuses txtNumber0 or txtNumber1), then
// the switched boxes, where any index below kSwitchedDevices names the box to focus.
int ModemPage::check_page() {
  ModemEntryRecord& r = shown_.record;
  if (r.network < kSiteLowest || r.network > kSiteHighest) {
    refuse("txtNumber0");
    return editorshared::kPageInvalid;
  }
  if (r.connection < kSiteLowest || r.connection > kSiteHighest) {
    refuse("txtNumber1");
    return editorshared::kPageInvalid;
  }
  const std::size_t refused = editorshared::check_switched(fields, shown_, triggers());
  if (refused < editorshared::kSwitchedDevices) {
    refuse(editorshared::kSwitchedBoxes[refused]);
    return editorshared::kPageInvalid;
  }
  return editorshared::kPageValid;
}

void ModemPage::drop_page() {
  // The station flags come back with the record, since they are part of it.
  shown_ = kept_;
  show_entry(shown_);
}

void ModemPage::open_relay_settings() {
  // When begin() refuses nothing runs; past it every path reaches end().
  if (!begin()) return;
  const editorshared::WholeNumber number = editorshared::leading_number(fields.network);
  // The network box's leading number is used only when in range and above 0, so "5" gives 5 and
  // "0" gives 1.
  const short network = static_cast<short>(number.in_range && number.value > 0 ? number.value : 1);
  // The picker's returned value is not used; only success or failure matters.
  platform::Result<int> done =
      session().neighbours.station_picker(network, kRelayEditorMode, caption());
  if (done) {
    clear_status();
  } else {
    // The handler name goes into the message together with the error.
    show_failure("cmdDetail_Click", done.error());
  }
  end();
}

void ModemPage::start_station_tool() {
  if (!begin()) return;
  // Blanks around the connection are dropped, so " 5 " gives "-5" and an empty box gives "-"
  // alone.
  const std::string argument = "-" + std::string(editorshared::trim_blanks(fields.connection));
  platform::StartOptions options;
  // The tool is started and not waited for, so a successful start clears the status at once.
  options.detached = true;
  platform::Result<platform::Process> started =
      platform::Process::start_installed(kStationTool, {argument}, options);
  if (started) {
    clear_status();
  } else {
    show_failure("cmdLocal_Click", started.error());
  }
  end();
}

}  // namespace dialevents
