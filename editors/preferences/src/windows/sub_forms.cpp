/*
 * Models for the three modal forms. Each constructor copies the fields it edits from the target
 * PreferencesRecord into public members. check validates them in a fixed order and reports only
 * the first failure, as a red status plus a focus request. ok calls check between begin() and
 * end() and writes back into the record only when it passes. OptionModel pairs its nine values
 * with record fields through a member-pointer table, so the order of fields_ decides which box
 * edits which field.
 */
#include "windows/sub_forms.h"

#include <algorithm>

#include "commonlib/device_address.h"
#include "commonlib/device_info.h"
#include "editorshared/device_items.h"
#include "platform/process.h"
#include "records/prefedit_texts.h"

namespace prefedit {

namespace {

using editorshared::StatusColour;
using editorshared::Table;

constexpr std::int16_t kSpecialRelay = 7;

// The kind of a bit-device text; nullopt when it names none.
std::optional<std::int16_t> bit_kind(const std::string& text) {
  std::int16_t kind = 0;
  std::int32_t number = 0;
  // Any nonzero return means the text names no bit device; the device number is discarded because
  // callers only need the kind.
  if (commonlib_W_spGetBitDev(text.c_str(), &kind, &number) != 0) return std::nullopt;
  return kind;
}

}  // namespace

OptionModel::OptionModel(editorshared::EditorSession& session, std::string caption,
                         PreferencesRecord& target)
    : FormModel(session, std::move(caption)),
      fields_{&PreferencesRecord::dbl_click,       &PreferencesRecord::toggle_switch,
              &PreferencesRecord::menubar,         &PreferencesRecord::toolbar,
              &PreferencesRecord::sheet_change,    &PreferencesRecord::root_command,
              &PreferencesRecord::shift_jis_reverse, &PreferencesRecord::ether_unit_no,
              &PreferencesRecord::read_command},
      target_(target) {
  // values[i] and fields_[i] share one index, so reordering the fields_ list would move a setting
  // to another box.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = target_.*fields_[i];
}

void OptionModel::ok() {
  // When begin() returns false, nothing is written back and end() is not called.
  if (!begin()) return;
  for (std::size_t i = 0; i < values.size(); ++i) target_.*fields_[i] = values[i];
  end();
}

ModemModel::ModemModel(editorshared::EditorSession& session, std::string caption,
                       PreferencesRecord& target)
    : FormModel(session, std::move(caption)), target_(target) {
  // The list is built ascending (1..30, then 35, 40 .. 95: 43 items), which the upper_bound
  // insertion below relies on.
  for (int m = 1; m <= 30; ++m) items_.push_back(m);
  for (int m = 35; m <= 95; m += 5) items_.push_back(m);
  event = target.rec_event;
  // A stored rec_time of 0 means automatic; minutes then keeps its default of 5.
  automatic = target.rec_time == 0;
  if (!automatic) {
    if (std::find(items_.begin(), items_.end(), target.rec_time) == items_.end()) {
      // A stored 33, for example, goes after 30 and before 35, keeping the list sorted.
      items_.insert(std::upper_bound(items_.begin(), items_.end(), target.rec_time),
                    target.rec_time);
    }
    minutes = target.rec_time;
  }
}

int ModemModel::check() {
  auto refuse = [this](int code, std::size_t message, const char* focus) {
    show_status(text(Table::exclamation, message), StatusColour::red);
    request_focus(focus, true);
    return code;
  };
  // minutes must be in the list even when automatic is set; the default of 5 always is.
  if (std::find(items_.begin(), items_.end(), minutes) == items_.end()) {
    return refuse(-1, msg::kNoData, "cmbDB0");
  }
  if (event.empty()) return refuse(-2, msg::kNoData, "txtDB0");
  // The event is validated as a bit device with "V" prefixed, so "12" is checked as "V12".
  if (!bit_kind("V" + event)) return refuse(-3, msg::kOutOfRange, "txtDB0");
  return 0;
}

bool ModemModel::ok() {
  if (!begin()) return false;
  show_status(text(Table::information, msg::kWait), StatusColour::blue);
  const bool passed = check() == 0;
  if (passed) {
    target_.rec_event = event;
    // Automatic stores 0, the value the constructor reads back as automatic.
    target_.rec_time = static_cast<std::int16_t>(automatic ? 0 : minutes);
  }
  end();
  return passed;
}

Modem65Model::Modem65Model(editorshared::EditorSession& session, std::string caption,
                           PreferencesRecord& target)
    : FormModel(session, std::move(caption)), target_(target) {
  relay_on = target.relay_flag != 0;
  letter = "L";
  relay = "0";
  // An in_relay of length 0 or 1 keeps the defaults "L" and "0"; "X12" splits into letter "X" and
  // relay "12".
  if (target.in_relay.size() > 1) {
    letter = target.in_relay.substr(0, 1);
    relay = target.in_relay.substr(1);
    // A stored contact of another device shows as stored.
    if (std::find(letters_.begin(), letters_.end(), letter) == letters_.end()) {
      letters_.push_back(letter);
    }
  }
  event_on = target.event_flag != 0;
  event = target.in_event;
  register_ = target.in_device;
}

std::string Modem65Model::letter_item(std::size_t index) const {
  if (index >= letters_.size()) return {};
  // Items past the first three came from the record, so they get the marked text.
  return index < kListedLetters ? letters_[index] : editorshared::marked_item(letters_[index]);
}

int Modem65Model::check() {
  auto refuse = [this](int code, std::size_t message, const char* focus, bool enabled) {
    show_status(text(Table::exclamation, message), StatusColour::red);
    // The message always shows; the focus moves only when the box's own check flag is on.
    if (enabled) request_focus(focus, true);
    return code;
  };
  if (std::find(letters_.begin(), letters_.end(), letter) == letters_.end()) {
    return refuse(-1, msg::kNoData, "cmbDB0", relay_on);
  }
  if (relay.empty()) return refuse(-2, msg::kNoData, "txtDB0", relay_on);
  if (event.empty()) return refuse(-2, msg::kNoData, "txtDB1", event_on);
  if (register_.empty()) return refuse(-2, msg::kNoData, "txtDB2", true);
  const std::optional<std::int16_t> contact = bit_kind(letter + relay);
  // A contact whose kind is kSpecialRelay is refused like a text that names no device.
  if (!contact || *contact == kSpecialRelay) {
    return refuse(-3, msg::kOutOfRange, "txtDB0", relay_on);
  }
  if (!bit_kind("V" + event)) return refuse(-4, msg::kOutOfRange, "txtDB1", event_on);
  // Only a return of exactly 1 accepts the register against register_device, which is "DT" by
  // default.
  if (commonlib_T_DeviceCheck(register_device.c_str(), register_.c_str(), 0) != 1) {
    return refuse(-5, msg::kOutOfRange, "txtDB2", true);
  }
  return 0;
}

bool Modem65Model::ok() {
  if (!begin()) return false;
  show_status(text(Table::information, msg::kWait), StatusColour::blue);
  const bool passed = check() == 0;
  if (passed) {
    target_.relay_flag = relay_on ? 1 : 0;
    // Letter and relay are joined back into the single in_relay text the constructor split.
    target_.in_relay = letter + relay;
    target_.event_flag = event_on ? 1 : 0;
    target_.in_event = event;
    target_.in_device = register_;
  }
  end();
  return passed;
}

void Modem65Model::local() {
  platform::StartOptions options;
  options.detached = true;
  platform::Result<platform::Process> started =
      platform::Process::start_installed("unitreg", {"-65"}, options);
  // On success the status is cleared; on failure it is reported under the handler name
  // cmdLocal_Click.
  if (started) {
    clear_status();
  } else {
    show_failure("cmdLocal_Click", started.error());
  }
}

}  // namespace prefedit
