/*
 * Keeps two dialog models. The first is the remote Ethernet dialog, which holds one address,
 * either typed or taken from this computer when automatic addressing is on. The second is its
 * detail dialog, which holds a per-station switch and a module count on a slider. The remote
 * dialog opens the detail dialog from press_detail and writes the detail dialog's choice straight
 * into the working record. Its own address is written only into a copy of the record that press_ok
 * hands to finish_ok.
 */
#include "ethernet/ether_remote_dialog.h"

#include <algorithm>

#include "dialogs/dialog_values.h"
#include "ethernet/ether_entry.h"
#include "ethernet/ether_list_file.h"
#include "ethernet/ethernet_ids.h"
#include "plclink/codes.h"

namespace commsetup {

// ---- dialog 174 ----

EtherDetailDialog::EtherDetailDialog(bool per_station, int count, std::string help_file, int help_context,
                                     int language)
    : per_station_(per_station), help_file_(std::move(help_file)), help_context_(help_context), language_(language) {
  // The slider position is the count minus 16, clamped to 0 to 48. A count of 40 gives position
  // 24, and a count of 0 gives position 0, which shows 16. When the switch is off, the position
  // stays 0.
  if (per_station_) position_ = std::clamp(count - kFewestModules, kSliderLowest, kSliderHighest);
}

int EtherDetailDialog::dialog_id() const { return kDialogEtherDetail; }

void EtherDetailDialog::move_slider(int position) {
  position_ = std::clamp(position, kSliderLowest, kSliderHighest);
}

void EtherDetailDialog::press_help() {
  // Does nothing when no help file is given; in that case visible() also hides the Help button.
  if (!help_file_.empty()) settings_ui().open_help_file(help_file_, help_context_);
}

bool EtherDetailDialog::enabled(int control) const {
  switch (control) {
    case kIdDetailCount:
    case kIdDetailCountLabel:
    case kIdDetailSlider:
    case kIdDetailLowMemory:
    case kIdDetailLowSpeed:
    case kIdDetailHighMemory:
    case kIdDetailHighSpeed:
      // The count, the slider and their labels are usable only while the per-station switch is on.
      return per_station_;
    default:
      return true;
  }
}

bool EtherDetailDialog::visible(int control) const {
  return control != kIdDetailHelp || !help_file_.empty();
}

// ---- dialog 169 ----

EtherRemoteDialog::EtherRemoteDialog(int kind, RunContext& run, int help_context, std::uint32_t flags)
    : ParamDialog(kDialogEthernetRemote, kind, run, help_context, flags) {}

void EtherRemoteDialog::on_open() {
  // The computer's address is read on every open, so automatic mode always shows the current
  // value.
  computer_address_ = address_text(own_address());
  // Values are taken only when the settings have not been read yet. The working record is used
  // when the kind is unchanged; otherwise a fresh record is used, set to the Ethernet port kind,
  // with its port settings read.
  if (!settings_read()) {
    plclink::OpenRecord source{};
    if (kind_unchanged()) {
      source = record();
    } else {
      source = fresh_record();
      source.port_kind = plclink::kPortEthernet17;
      read_port_settings(source);
    }
    auto_address = source.ip_auto != 0;
    address = field_text(source.text1);
    // An empty stored address shows the computer's address instead.
    if (address.empty()) address = computer_address_;
  }
  if (auto_address) address = computer_address_;
}

void EtherRemoteDialog::toggle_auto_address() {
  auto_address = !auto_address;
  if (auto_address) address = computer_address_;
}

void EtherRemoteDialog::press_detail() {
  plclink::OpenRecord& working = record();
  EtherDetailDialog detail(working.ether_thread != 0, working.thread_count, run_.help_file, help_context(),
                           working.language);
  // Cancel keeps the record unchanged. OK stores the switch and the count, and chosen_count() is 0
  // when the switch is off.
  if (settings_ui().run_sub_dialog(detail) != kIdOk) return;
  working.ether_thread = detail.per_station() ? 1 : 0;
  working.thread_count = static_cast<std::uint16_t>(detail.chosen_count());
}

void EtherRemoteDialog::press_ok() {
  // A copy is filled in, so the working record itself changes only through finish_ok.
  plclink::OpenRecord copy = record();
  copy.port_kind = plclink::kPortEthernet17;
  copy.ip_auto = auto_address ? 1 : 0;
  if (auto_address) address = computer_address_;
  set_field(copy.text1, address);
  finish_ok(copy, false);
}

bool EtherRemoteDialog::enabled(int control) const {
  if (control == kIdRemoteAddress) return !auto_address;
  return ParamDialog::enabled(control);
}

bool EtherRemoteDialog::visible(int control) const {
  // The Detail button appears only when the run mask includes kKindEthernetRemote2.
  if (control == kIdRemoteDetail) return has_kind(run_.mask, kKindEthernetRemote2);
  return ParamDialog::visible(control);
}

std::vector<int> EtherRemoteDialog::font_kept_controls() const { return {kIdNetworkType, kIdRemoteAddress}; }

}  // namespace commsetup
