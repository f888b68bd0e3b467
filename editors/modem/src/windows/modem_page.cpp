#include "windows/modem_page.h"

#include <cstring>

#include "commonlib/device_address.h"
#include "commonlib/device_info.h"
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

ModemPage::ModemPage(editorshared::ListModel& list, std::size_t item, const ModemCodec& codec,
                     std::vector<std::string> devices)
    : InputPageModel(list, item), codec_(codec), devices_(std::move(devices)) {}

void ModemPage::show_record(std::size_t line) {
  shown_ = codec_.entry_of(list().line_text(line), list().selected(line));
  if (line < codec_.table().rows.size()) {
    std::memcpy(shown_.record.station_flags, codec_.table().rows[line].data(),
                sizeof shown_.record.station_flags);
  }
  kept_ = shown_;
  show_entry(shown_);
}

void ModemPage::show_entry(const ModemEntry& entry) {
  const ModemEntryRecord& r = entry.record;
  ModemFields& f = fields;
  f.used = r.used == 1;
  f.network = std::to_string(r.network);
  f.connection = std::to_string(r.connection);
  f.trigger_on = {r.once.flag == 1, r.always.flag == 1};
  f.trigger = {editorshared::text_after(entry.once_text, 1),
               editorshared::text_after(entry.always_text, 1)};
  f.time_limit = std::to_string(r.time_limit);
  f.no_limit = r.time_limit == 0;
  f.telephone = std::string(editorshared::cut_at_nul(std::string_view(r.phone, kTelephoneChars)));
  std::memcpy(f.stations.data(), r.station_flags, sizeof r.station_flags);
  f.contact_on = r.notify_contact.flag == 1;
  f.contact_device = r.notify_contact.kind;
  f.event_on = r.notify_event.flag == 1;
  f.contact_number = editorshared::text_after(entry.contact_text, 1);
  f.event_number = editorshared::text_after(entry.event_text, 1);
  f.comment = std::string(editorshared::cut_at_nul(std::string_view(r.comment, kCommentChars)));
}

void ModemPage::set_no_limit(bool on) {
  fields.no_limit = on;
  if (on) fields.time_limit.assign(1, '0');
  notify();
}

void ModemPage::take_page() {
  ModemEntryRecord& r = shown_.record;
  ModemFields& f = fields;
  r.used = f.used ? 1 : 0;
  r.network = editorshared::take_number(f.network);
  r.connection = editorshared::take_number(f.connection);
  r.once.flag = f.trigger_on[0] ? 1 : 0;
  shown_.once_text = "V" + editorshared::zero_when_blank(f.trigger[0]);
  r.always.flag = f.trigger_on[1] ? 1 : 0;
  shown_.always_text = "V" + editorshared::zero_when_blank(f.trigger[1]);
  r.time_limit = static_cast<std::int16_t>(editorshared::leading_number(f.time_limit).value);
  const std::string phone = editorshared::nul_padded(f.telephone, sizeof r.phone);
  std::memcpy(r.phone, phone.data(), phone.size());
  std::memcpy(r.station_flags, f.stations.data(), sizeof r.station_flags);
  r.notify_contact.flag = f.contact_on ? 1 : 0;
  const std::string device =
      f.contact_device >= 0 && static_cast<std::size_t>(f.contact_device) < devices_.size()
          ? devices_[f.contact_device]
          : std::string();
  shown_.contact_text = device + editorshared::zero_when_blank(f.contact_number);
  r.notify_event.flag = f.event_on ? 1 : 0;
  shown_.event_text = "V" + editorshared::zero_when_blank(f.event_number);
  const std::string comment = editorshared::nul_padded(f.comment, sizeof r.comment);
  std::memcpy(r.comment, comment.data(), comment.size());
}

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

void ModemPage::refuse(const char* control) {
  show_status(text(Table::exclamation, msg::kOutOfRange), StatusColour::red);
  request_focus(control, true);
}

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
  // Every device must be valid, switched on or not.
  if (!editorshared::bit_device(shown_.once_text, r.once.kind, r.once.number)) {
    refuse("txtDevice0");
    return editorshared::kPageInvalid;
  }
  if (!editorshared::bit_device(shown_.always_text, r.always.kind, r.always.number)) {
    refuse("txtDevice1");
    return editorshared::kPageInvalid;
  }
  const std::size_t device_chars = shown_.contact_text.size() - fields.contact_number.size();
  const std::string device = shown_.contact_text.substr(0, device_chars);
  if (device.empty() ||
      commonlib_T_DeviceCheck(device.c_str(), fields.contact_number.c_str(), 1) != 1) {
    refuse("txtDevice2");
    return editorshared::kPageInvalid;
  }
  r.notify_contact.kind = commonlib_T_GetDeviceCode(device.c_str(), 1);
  r.notify_contact.number =
      static_cast<std::int16_t>(commonlib_K_get_num16(fields.contact_number.c_str()));
  if (!editorshared::bit_device(shown_.event_text, r.notify_event.kind, r.notify_event.number)) {
    refuse("txtDevice3");
    return editorshared::kPageInvalid;
  }
  return editorshared::kPageValid;
}

void ModemPage::drop_page() {
  shown_ = kept_;
  show_entry(shown_);
}

void ModemPage::open_relay_settings() {
  if (!begin()) return;
  const editorshared::WholeNumber number = editorshared::leading_number(fields.network);
  const short network = static_cast<short>(number.in_range && number.value > 0 ? number.value : 1);
  platform::Result<int> done =
      session().neighbours.station_picker(network, kRelayEditorMode, caption());
  if (done) {
    clear_status();
  } else {
    show_failure("cmdDetail_Click", done.error());
  }
  end();
}

void ModemPage::start_station_tool() {
  if (!begin()) return;
  const std::string argument = "-" + std::string(editorshared::trim_blanks(fields.connection));
  platform::StartOptions options;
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
