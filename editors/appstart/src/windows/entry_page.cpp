/*
 * Edits one application-start record at a time. open() loads the relay device names, and show()
 * copies the stored record into `fields`, keeping a byte copy in `shown_`. Every page step, exit
 * and close first runs check_page(). It validates the trigger, relay and event fields in that
 * order, writes them into the document's record, and marks the document modified only when the
 * record's bytes differ from `shown_`. The follow-up callback runs after a successful check and
 * before the page moves. The file choosers write straight into the record and update `shown_`
 * themselves.
 */
#include "windows/entry_page.h"

#include <cctype>
#include <cstring>
#include <climits>
#include <filesystem>
#include <optional>

#include "commonlib/device_address.h"
#include "commonlib/device_info.h"
#include "commonlib/list_control.h"
#include "commonlib/messages.h"

namespace appstart {

namespace fs = std::filesystem;
using editorshared::Answer;
using editorshared::Buttons;
using editorshared::Icon;
using editorshared::Prompt;

namespace {

// Section name passed to the device listing that fills the relay names.
constexpr const char* kRelaySection = "AppStart";
constexpr std::int16_t kMissingDevicesLine = 281;
constexpr std::int16_t kEnglish = 1;
constexpr short kPickerMode = 0;

// Collects names in the order the listing adds them; open() moves them into relay_names_.
class NameList final : public commonlib::ListControl {
 public:
  void clear() override { names.clear(); }
  void add_item(std::string_view text) override { names.emplace_back(text); }
  std::vector<std::string> names;
};

// The number part of a device text: without its device letter; "0" when
// the device has no text.
std::string number_part(std::int16_t kind, std::int16_t number) {
  // Zero-filled, with room beyond the device text size; the last byte is forced to NUL below, so
  // the text always ends inside the buffer.
  char text[COMMONLIB_DEVICE_TEXT_SIZE + 8] = {};
  if (commonlib_W_spPutBitDev(text, kind, number) != 0) return "0";
  text[sizeof text - 1] = '\0';
  // text + 1 skips the single device letter; an empty text also gives "0".
  return text[0] == '\0' ? "0" : text + 1;
}

// check_page uses this as the range test for trigger and event numbers: a number the device kind
// cannot write as text is refused.
bool has_text(std::int16_t kind, std::int16_t number) {
  char text[COMMONLIB_DEVICE_TEXT_SIZE + 8] = {};
  return commonlib_W_spPutBitDev(text, kind, number) == 0;
}

// A number field's value in the relay form; nullopt for a text the form
// refuses (the key filter lets "10F0" through, which is no device number).
std::optional<std::int16_t> field_number(const std::string& text) {
  // Values below 0 or above INT16_MAX are refused, so the cast below cannot wrap.
  const std::int32_t value = commonlib_K_get_num16(text.c_str());
  if (value < 0 || value > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

}  // namespace

std::optional<char> number_field_char(char typed) {
  // toupper gets the byte as unsigned char, so bytes above 127 never reach it as negative values.
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) return c;
  return std::nullopt;
}

// Until open() loads relay names, show() finds no relay device and check_page() always fails on
// the relay field.
EntryPage::EntryPage(WinExecDocument& document, editorshared::Prompts& prompts,
                     editorshared::Neighbours& neighbours, FollowUp follow_up, int index)
    : document_(document),
      prompts_(prompts),
      neighbours_(neighbours),
      follow_up_(std::move(follow_up)),
      index_(index) {}

bool EntryPage::open() {
  NameList list;
  // A listing that returns 0 and one that adds no name both end the dialog, since no relay index
  // could ever be chosen.
  if (commonlib_T_DeviceSet(&list, kRelaySection, 1) == 0 || list.names.empty()) {
    char text[COMMONLIB_MESSAGE_SIZE] = {};
    commonlib_K_ErrMsgFileSearch(COMMONLIB_MSG_GENERAL, kMissingDevicesLine, kEnglish, text);
    prompts_.show(text, app_string(strings::kTitle), Icon::none);
    result = no_devices;
    return false;
  }
  relay_names_ = std::move(list.names);
  // The first page shown is the index given to the constructor.
  show(index_);
  return true;
}

EntryEnables EntryPage::enables() const {
  // Station controls are on for an M trigger and the relay check box only for V; the relay and
  // event fields follow their own check boxes.
  return EntryEnables{fields.trigger_m, !fields.trigger_m, fields.relay_flag, fields.event_flag};
}

void EntryPage::show(int index) {
  index_ = index;
  const auto& entry = document_.entry(index);
  // check_page and the choosers compare the record against this copy to decide whether the
  // document changed.
  shown_ = entry;
  fields.execute = entry.execute != 0;
  // Any stored kind other than kTriggerM is shown as V.
  fields.trigger_m = entry.trigger_kind == kTriggerM;
  fields.trigger_number = number_part(entry.trigger_kind, entry.trigger_number);
  // A station or node outside the lists is shown as none chosen and kept
  // as stored until one is chosen.
  fields.station_index =
      entry.station >= 1 && entry.station <= kStationCount ? entry.station - 1 : -1;
  // Only a stored value of exactly 1 ticks the box; the same holds for the event flag below.
  fields.relay_flag = entry.relay_flag == 1;
  fields.node_index =
      entry.relay_station >= 0 && entry.relay_station < kNodeCount ? entry.relay_station : -1;
  // The relay device by its code, not by its place in the list.
  fields.relay_index = -1;
  // A stored relay kind that matches no listed name leaves relay_index at -1, and the relay check
  // then fails until one is picked.
  for (std::size_t k = 0; k < relay_names_.size(); ++k) {
    if (commonlib_T_GetDeviceCode(relay_names_[k].c_str(), 1) == entry.relay_kind) {
      fields.relay_index = static_cast<int>(k);
      break;
    }
  }
  fields.relay_number = number_part(entry.relay_kind, entry.relay_number);
  fields.event_flag = entry.event_flag == 1;
  // Event numbers are always formatted as V devices.
  fields.event_number = number_part(kTriggerV, entry.event_number);
  fields.file_name = field_text(entry.program);
  fields.argument = field_text(entry.arguments);
  fields.comment = field_text(entry.comment);
}

void EntryPage::trigger_changed() {
  // Choosing M ticks the relay flag; going back to V leaves it as it is.
  if (fields.trigger_m) fields.relay_flag = true;
}

bool EntryPage::check_page() {
  const std::int16_t trigger_kind = fields.trigger_m ? kTriggerM : kTriggerV;
  const std::optional<std::int16_t> trigger_number = field_number(fields.trigger_number);
  const std::string relay_name =
      fields.relay_index >= 0 && fields.relay_index < static_cast<int>(relay_names_.size())
          ? relay_names_[fields.relay_index]
          : std::string();
  const std::optional<std::int16_t> event_number = field_number(fields.event_number);

  // Only the first failing field, in the order trigger, relay, event, gets the focus.
  focus = EntryField::none;
  if (!trigger_number || !has_text(trigger_kind, *trigger_number)) {
    focus = EntryField::trigger;
  } else if (relay_name.empty() ||
             commonlib_T_DeviceCheck(relay_name.c_str(), fields.relay_number.c_str(), 1) != 1) {
    focus = EntryField::relay;
  } else if (!event_number || !has_text(kTriggerV, *event_number)) {
    focus = EntryField::event;
  }
  if (focus != EntryField::none) {
    status = app_string(strings::kOutOfRange);
    // Yes returns true without touching the record, so the caller's step goes ahead and the typed
    // values are dropped. No returns false and the page stays.
    const Answer answer = prompts_.ask(Prompt{app_string(strings::kCancelChanges),
                                              app_string(strings::kTitle), Icon::question,
                                              Buttons::yes_no});
    return answer == Answer::yes;
  }

  auto& entry = document_.entry(index_);
  entry.execute = fields.execute ? 1 : 0;
  entry.trigger_kind = trigger_kind;
  // Both optionals hold values here: an empty one would have set the focus and returned above.
  entry.trigger_number = *trigger_number;
  entry.relay_flag = fields.relay_flag ? 1 : 0;
  // A node left at -1 keeps the stored relay_station.
  if (fields.node_index >= 0) entry.relay_station = static_cast<std::int16_t>(fields.node_index);
  entry.relay_kind = commonlib_T_GetDeviceCode(relay_name.c_str(), 1);
  // The device check already accepted this text; if field_number still refuses it, 0 is stored.
  entry.relay_number = field_number(fields.relay_number).value_or(0);
  entry.event_flag = fields.event_flag ? 1 : 0;
  entry.event_number = *event_number;
  // The station is written only for a volka location, and only when one is chosen.
  if (volka() && fields.station_index >= 0) {
    entry.station = static_cast<std::int16_t>(fields.station_index + 1);
  }
  set_field_text(entry.program, fields.file_name, kFileNameChars);
  set_field_text(entry.arguments, fields.argument, kArgumentChars);
  set_field_text(entry.comment, fields.comment, kCommentChars);
  // An unchanged page leaves document_.modified as it was.
  if (std::memcmp(&entry, &shown_, sizeof entry) != 0) document_.modified = true;
  // Reloads the fields from the stored record, so they show what was saved.
  show(index_);
  return true;
}

void EntryPage::page_up() {
  if (!check_page()) return;
  // The callback runs after the record is saved and before the index moves, still with the old
  // index.
  follow_up_(FollowMode::back, index_);
  if (index_ > 0) {
    show(index_ - 1);
    status.clear();
  } else {
    // At the first page, the same page is reloaded and the status says there is none before.
    show(index_);
    status = app_string(strings::kNoPreviousPage);
  }
}

void EntryPage::page_down() {
  if (!check_page()) return;
  follow_up_(FollowMode::forward, index_);
  // kEntryCount - 1 is the last page.
  if (index_ < kEntryCount - 1) {
    show(index_ + 1);
    status.clear();
  } else {
    show(index_);
    status = app_string(strings::kNoNextPage);
  }
}

void EntryPage::exit() {
  if (!check_page()) return;
  // Exit and close both report a forward follow-up and differ only in the result they set.
  follow_up_(FollowMode::forward, index_);
  result = exited;
}

void EntryPage::close() {
  if (!check_page()) return;
  follow_up_(FollowMode::forward, index_);
  result = closed;
}

void EntryPage::pick_station() {
  // With no station chosen, the picker starts from the stored one.
  const int station = fields.station_index >= 0 ? fields.station_index + 1
                                                : document_.entry(index_).station;
  const auto picked = neighbours_.station_picker(static_cast<short>(station), kPickerMode,
                                                 app_string(strings::kTitle));
  if (!picked.ok()) {
    status = picked.error().message;
    return;
  }
  // A picked value outside 1..kStationCount is ignored.
  if (*picked >= 1 && *picked <= kStationCount) fields.station_index = *picked - 1;
}

std::string EntryPage::start_folder(const std::string& field) const {
  const fs::path path(field);
  const fs::path folder = path.parent_path();
  std::error_code ignored;
  // The field's folder is used only when the field names a file and the folder exists and is
  // longer than one character. So "/x" and "x" fall back to the install folder, while
  // "/opt/a/b.exe" gives "/opt/a/" when that folder exists. The error code keeps is_directory from
  // throwing.
  if (path.has_filename() && folder.string().size() > 1 && fs::is_directory(folder, ignored)) {
    return folder.string() + "/";
  }
  return document_.location().install_folder.string() + "/";
}

void EntryPage::choose_file_name() {
  const auto chosen =
      prompts_.choose_file({start_folder(fields.file_name), "*.*", "Execute Program", "", ""});
  if (!chosen) return;
  auto& entry = document_.entry(index_);
  set_field_text(entry.program, *chosen, kFileNameChars);
  // The entry changed without a page check: it must still be saved.
  if (std::memcmp(entry.program, shown_.program, sizeof entry.program) != 0) document_.modified = true;
  // shown_ takes the new name, so check_page's later comparison only counts changes made after
  // this.
  std::memcpy(shown_.program, entry.program, sizeof entry.program);
  fields.file_name = field_text(entry.program);
}

void EntryPage::choose_argument() {
  const auto chosen =
      prompts_.choose_file({start_folder(fields.argument), "*.*", "Program Arguments", "", ""});
  if (!chosen) return;
  auto& entry = document_.entry(index_);
  set_field_text(entry.arguments, *chosen, kArgumentChars);
  if (std::memcmp(entry.arguments, shown_.arguments, sizeof entry.arguments) != 0) {
    document_.modified = true;
  }
  // Same as for the file name: the chosen text counts as shown.
  std::memcpy(shown_.arguments, entry.arguments, sizeof entry.arguments);
  fields.argument = field_text(entry.arguments);
}

}  // namespace appstart
