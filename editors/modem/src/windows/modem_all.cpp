/*
 * Backs the ModemAll form of overall settings. load reads the lowest allowed waits from the work
 * INI and shows the general record in the fields. The base form then calls taken to build a
 * general from the fields, changed to compare it with the one shown, check to validate it and
 * general_bytes to produce its bytes. shown_ holds the general as loaded, and taken starts from
 * it, so bytes that no field covers are kept.
 */
#include "windows/modem_all.h"

#include <cerrno>
#include <cstring>

#include "editorshared/box_values.h"
#include "editorshared/byte_text.h"
#include "platform/profile.h"
#include "records/modem_texts.h"
#include "settingsfiles/file_names.h"

namespace dialevents {
namespace {

using editorshared::StatusColour;
using editorshared::Table;

constexpr const char* kTelephone = "Telephone";
constexpr const char* kResendKey = "ReWaitTime";
constexpr const char* kNextKey = "NextWaitTime";
constexpr const char* kRegisterDevice = "DT";
constexpr const char* kTriggerBoxes[] = {"txtDevice0", "txtDevice1", "txtDevice2"};

// For example, 90 gives "(90 - 999)".
std::string range_text(int lowest) {
  return "(" + std::to_string(lowest) + " - 999)";
}

}  // namespace

ModemAllModel::ModemAllModel(editorshared::ListModel& list)
    : GeneralFormModel(list, msg::kWait, msg::kDiscard) {}

void ModemAllModel::load() {
  // load runs between begin and end, and does nothing when begin fails.
  if (!begin()) return;
  read_lowest_waits();
  shown_ = general_of(list_.general());
  show(shown_);
  end();
}

void ModemAllModel::read_lowest_waits() {
  const std::filesystem::path folder = list_.environment().work_folder;
  // Without a work folder, the lowest waits keep their built-in values and the INI is left
  // untouched.
  if (folder.empty()) {
    show_status(text(Table::exclamation, 1), StatusColour::red);
    return;
  }
  const std::filesystem::path ini = folder / settingsfiles::names::kWorkIni;
  std::vector<platform::profile::Value> missing;
  const auto lowest = [&](const char* key, int fallback, int& out) {
    platform::Result<std::optional<std::string>> value =
        platform::profile::read_value(ini, kTelephone, key);
    // A read failure is reported and leaves `out` unchanged.
    if (!value) {
      show_failure("subGetEnviron", value.error());
      return;
    }
    // A missing or blank key takes the fallback and is queued to be written back; for example, no
    // ReWaitTime gives 90 and writes "90".
    if (!*value || editorshared::trim_blanks(**value).empty()) {
      out = fallback;
      missing.push_back({kTelephone, key, std::to_string(fallback)});
      return;
    }
    const std::string_view text = editorshared::trim_blanks(**value);
    const editorshared::WholeNumber number = editorshared::leading_number(text);
    // Text with no digit at all, or a number out of range, is reported, and `out` stays unchanged.
    if (text.find_first_of("0123456789") == std::string_view::npos || !number.in_range) {
      show_failure("subGetEnviron",
                   platform::make_error("[" + std::string(kTelephone) + "] " + key +
                                            " is not a number: " + std::string(text),
                                        EINVAL));
      return;
    }
    out = number.value;
  };
  lowest(kResendKey, kResendLowest, resend_lowest_);
  lowest(kNextKey, kNextLowest, next_lowest_);
  // All missing keys are written in one call, and only when there are any.
  if (missing.empty()) return;
  if (platform::Status written = platform::profile::write_values(ini, missing); !written) {
    show_failure("subGetEnviron", written.error());
  }
}

std::string ModemAllModel::resend_range() const {
  return range_text(resend_lowest_);
}
std::string ModemAllModel::next_range() const {
  return range_text(next_lowest_);
}

void ModemAllModel::show(const ModemGeneral& g) {
  const ModemGeneralRecord& r = g.record;
  // Only flag 1 checks a box. The trigger texts lose their one-character "V" and the register text
  // its two-character "DT".
  fields.trigger_on = {r.connect_all.flag == 1, r.interrupt.flag == 1, r.end.flag == 1};
  fields.trigger = {editorshared::text_after(g.all_text, 1),
                    editorshared::text_after(g.abort_text, 1),
                    editorshared::text_after(g.end_text, 1)};
  fields.read_register = editorshared::text_after(g.register_text, 2);
  fields.retry = std::to_string(r.retry_count);
  fields.resend = std::to_string(r.resend_wait);
  fields.next = std::to_string(r.call_gap);
}

ModemGeneral ModemAllModel::taken() {
  // Starting from shown_ keeps the unused bytes and the pairs' kinds and numbers until check fills
  // them in from the texts.
  ModemGeneral g = shown_;
  ModemAllFields& f = fields;
  settingsfiles::SettingTrigger* triggers[] = {&g.record.connect_all, &g.record.interrupt,
                                               &g.record.end};
  std::string* texts[] = {&g.all_text, &g.abort_text, &g.end_text};
  // Each trigger's flag follows its check box, and its text is the box's content with "V" put back
  // in front.
  for (std::size_t i = 0; i < 3; ++i) {
    triggers[i]->flag = f.trigger_on[i] ? 1 : 0;
    *texts[i] = "V" + editorshared::zero_when_blank(f.trigger[i]);
  }
  g.register_text = "DT" + editorshared::zero_when_blank(f.read_register);
  // The boxes show the numbers as they are taken.
  g.record.retry_count = editorshared::take_number(f.retry);
  g.record.resend_wait = editorshared::take_number(f.resend);
  g.record.call_gap = editorshared::take_number(f.next);
  return g;
}

// Compares only what the form can alter; the kinds and numbers are left out because check derives
// them from the texts.
bool ModemAllModel::changed(const ModemGeneral& g) const {
  const ModemGeneralRecord& a = g.record;
  const ModemGeneralRecord& b = shown_.record;
  return std::memcmp(a.unused, b.unused, sizeof a.unused) != 0 || g.all_text != shown_.all_text ||
         g.abort_text != shown_.abort_text || g.end_text != shown_.end_text ||
         g.register_text != shown_.register_text || a.connect_all.flag != b.connect_all.flag ||
         a.interrupt.flag != b.interrupt.flag || a.end.flag != b.end.flag ||
         a.retry_count != b.retry_count || a.resend_wait != b.resend_wait ||
         a.call_gap != b.call_gap;
}

// Shows the out-of-range message in red and moves the focus to the refused control, selecting its
// text when asked.
void ModemAllModel::refuse(const char* control, bool select_all) {
  show_status(text(Table::exclamation, msg::kOutOfRange), StatusColour::red);
  request_focus(control, select_all);
}

int ModemAllModel::check(ModemGeneral& g) {
  settingsfiles::SettingTrigger* triggers[] = {&g.record.connect_all, &g.record.interrupt,
                                               &g.record.end};
  const std::string* texts[] = {&g.all_text, &g.abort_text, &g.end_text};
  // Every trigger must name an event, switched on or not.
  for (std::size_t i = 0; i < 3; ++i) {
    // bit_device parses the text and writes its kind and number into the trigger; the first
    // failure ends the check.
    if (!editorshared::bit_device(*texts[i], triggers[i]->kind, triggers[i]->number)) {
      refuse(kTriggerBoxes[i], true);
      return -1;
    }
  }
  const std::string register_number = editorshared::text_after(g.register_text, 2);
  if (!editorshared::register_device(kRegisterDevice, register_number, g.record.request_kind,
                                     g.record.request_number)) {
    // The register box gets the focus without its text being selected.
    refuse("txtDetail0", false);
    return -1;
  }
  // Here the waits are bounded only from below, by the lowest values read from the INI; for
  // example, with ReWaitTime 90 a resend wait of 60 is refused.
  if (g.record.resend_wait < resend_lowest_) {
    refuse("txtDetail2", true);
    return -1;
  }
  if (g.record.call_gap < next_lowest_) {
    refuse("txtDetail3", true);
    return -1;
  }
  return 0;
}

std::string ModemAllModel::general_bytes(const ModemGeneral& general) const {
  return bytes_of(general.record);
}

void ModemAllModel::help() {
  session().neighbours.help(kHelpContext);
}

}  // namespace dialevents
