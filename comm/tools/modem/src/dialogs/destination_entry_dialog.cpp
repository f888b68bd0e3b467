/*
 * Runs the destination edit dialog in a library form or a manager form, over an entry the caller
 * owns. The controls keep their own copies of title, number, baud position and radio choices. When
 * in_place() holds, each change is also written straight into entry_; otherwise the library's
 * Register builds a fresh entry from the controls. press sets end_ at most once, and any later
 * press or close box is ignored.
 */
#include "dialogs/destination_entry_dialog.h"

#include "book/properties_text.h"
#include "port/dial_text.h"

namespace modem {

DestinationEntryDialog::DestinationEntryDialog(EntryVariant variant, DestinationEntry& entry,
                                               bool read_only, Prompts& prompts, EntryTexts texts)
    : variant_(variant),
      entry_(entry),
      read_only_(read_only && variant == EntryVariant::manager),
      prompts_(prompts),
      texts_(std::move(texts)) {
  show_entry(entry_);
}

void DestinationEntryDialog::show_entry(const DestinationEntry& entry) {
  title_ = field_text(entry.title, sizeof entry.title);
  number_ = field_text(entry.number, sizeof entry.number);
  baud_ = entry.baud_index;
  // The data radio is the reverse of the code: code 0 (8 bits) shows radio 1, and code 1 shows
  // radio 0.
  data_radio_ = entry.data_length_code == 0 ? 1 : 0;
  stop_radio_ = entry.stop_bit_code;
  parity_radio_ = entry.parity;
}

bool DestinationEntryDialog::enabled(int control) const {
  // A read-only dialog enables only Connect, Close and Help, so every edit method below returns
  // early.
  if (!read_only_) return true;
  switch (control) {
    case kEntryConnect:
    case kEntryClose:
    case kEntryHelp:
      return true;
    default:
      return false;
  }
}

bool DestinationEntryDialog::type_title(std::string_view text) {
  // Rejected text returns false and leaves the stored title as it was.
  if (read_only_ || !fits_field(text, kTitleChars)) return false;
  title_ = text;
  return true;
}

bool DestinationEntryDialog::type_number(std::string_view text) {
  // A number must also fit its field and pass is_dial_number before it is kept.
  if (read_only_ || !fits_field(text, kNumberChars) || !is_dial_number(text)) return false;
  number_ = text;
  return true;
}

void DestinationEntryDialog::leave_title() {
  // The edit reaches the entry only when in_place() holds, and store_field cuts it to the field.
  if (in_place() && !read_only_) store_field(entry_.title, sizeof entry_.title, title_);
}

void DestinationEntryDialog::leave_number() {
  if (in_place() && !read_only_) store_field(entry_.number, sizeof entry_.number, number_);
}

void DestinationEntryDialog::choose_baud(int position) {
  if (read_only_ || position < 0 || position >= kBaudCount) return;
  baud_ = position;
  if (in_place()) entry_.baud_index = static_cast<std::int16_t>(position);
}

void DestinationEntryDialog::choose_data_radio(int radio) {
  if (read_only_ || (radio != 0 && radio != 1)) return;
  data_radio_ = radio;
  // Radio 1 stores code 0 and radio 0 stores code 1, undoing the mapping in show_entry.
  if (in_place()) entry_.data_length_code = static_cast<std::int16_t>(1 - radio);
}

void DestinationEntryDialog::choose_stop_radio(int radio) {
  if (read_only_ || (radio != 0 && radio != 1)) return;
  stop_radio_ = radio;
  if (in_place()) entry_.stop_bit_code = static_cast<std::int16_t>(radio);
}

void DestinationEntryDialog::choose_parity_radio(int radio) {
  if (read_only_ || radio < 0 || radio > 2) return;
  parity_radio_ = radio;
  if (in_place()) entry_.parity = static_cast<std::int16_t>(radio);
}

DestinationEntry DestinationEntryDialog::entry_from_controls() const {
  // Built from the control values alone, with reserved bytes zero; entry_ is untouched until
  // Register accepts the result.
  DestinationEntry entry{};
  store_field(entry.title, sizeof entry.title, title_);
  store_field(entry.number, sizeof entry.number, number_);
  entry.baud_index = static_cast<std::int16_t>(baud_);
  entry.data_length_code = static_cast<std::int16_t>(1 - data_radio_);
  entry.stop_bit_code = static_cast<std::int16_t>(stop_radio_);
  entry.parity = static_cast<std::int16_t>(parity_radio_);
  return entry;
}

void DestinationEntryDialog::take_edits() {
  leave_title();
  leave_number();
}

void DestinationEntryDialog::press(int control) {
  if (end_ || !enabled(control)) return;
  if (variant_ == EntryVariant::library) {
    if (control == kEntryRegister) {
      const DestinationEntry chosen = entry_from_controls();
      // An empty number keeps the dialog open with a stop box, and entry_ keeps its old value.
      if (field_text(chosen.number, sizeof chosen.number).empty()) {
        prompts_.show(texts_.empty_number, texts_.box_caption, Icon::stop);
        return;
      }
      entry_ = chosen;
      end_ = kEntryEndOk;
    } else if (control == kEntryClose) {
      end_ = kEntryEndCancel;
    }
    return;
  }
  switch (control) {
    case kEntryInitialise: {
      const Answer answer = prompts_.ask(Prompt{texts_.initialise_question, texts_.caption,
                                                Icon::question, Buttons::ok_cancel, Answer::ok});
      // Only an OK answer resets the entry to 9600 bit/s, 8 data bits, no parity and 1 stop bit,
      // and then redisplays it.
      if (answer == Answer::ok) {
        entry_ = new_destination();
        show_entry(entry_);
      }
      return;
    }
    case kEntryRegister:
      // Register and Connect first pass the typed title and number to the entry through
      // leave_title and leave_number.
      take_edits();
      end_ = kEntryEndRegister;
      return;
    case kEntryConnect:
      take_edits();
      // The check reads entry_ after the edits are taken; an empty number shows an exclamation box
      // and the dialog stays open.
      if (field_text(entry_.number, sizeof entry_.number).empty()) {
        prompts_.show(texts_.empty_number, texts_.box_caption, Icon::exclamation);
        return;
      }
      end_ = kEntryEndConnect;
      return;
    case kEntryHelp:
      if (help_) help_();
      return;
    case kEntryClose:
      end_ = kEntryEndClose;
      return;
    default:
      return;
  }
}

void DestinationEntryDialog::close_box() {
  // The close box ends as Cancel in the library form and as Close in the manager form, unless the
  // dialog has already ended.
  if (!end_) end_ = variant_ == EntryVariant::library ? kEntryEndCancel : kEntryEndClose;
}

}  // namespace modem
