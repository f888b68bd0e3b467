/*
 * Holds the logic of the destination book list without its widgets. open loads the book into a
 * DestinationList, and press acts on each button; entry edits run through the runner given at
 * construction. Changes are marked in changed_ and written to the book only when Select or Close
 * ends the dialog. Once end_ holds a value the dialog is over, and press ignores any further
 * input. Also holds the library's helpers that map book statuses and core codes to texts.
 */
#include "list/dest_list_dialog.h"

#include "plclink/codes.h"
#include "plclink/result_texts.h"
#include "texts/link_texts.h"

namespace modemlink {
namespace {

// Size of the buffer that the core writes a message text into.
constexpr std::size_t kMessageSize = 512;

}  // namespace

// Write and create failures have their own texts. Every other status, ok included, maps to the
// read-failure text.
int book_message(modem::BookStatus status) {
  switch (status) {
    case modem::BookStatus::write_failed: return kStrBookWriteFailed;
    case modem::BookStatus::create_failed: return kStrBookCreateFailed;
    default: return kStrBookReadFailed;
  }
}

void show_count_notice(modem::Prompts& prompts, std::int32_t given, std::int32_t read) {
  prompts.show(modem::format_text(text(kStrBookCountOutOfRange), given, read), text(kStrTitle),
               modem::Icon::exclamation);
}

std::string core_text(const plclink::OpenRecord& record, int code) {
  char message[kMessageSize] = {};
  // The buffer starts zeroed, so a code the core writes nothing for gives an empty string.
  QorNewGetErrMsg(&record, code, message);
  return message;
}

// The caller's record is copied into caller_. The prompts are held by reference and must outlive
// the dialog.
DestListDialog::DestListDialog(const plclink::OpenRecord& caller, modem::Prompts& prompts,
                               EntryRunner run_entry)
    : caller_(caller), prompts_(prompts), run_entry_(std::move(run_entry)) {}

bool DestListDialog::open() {
  // The list is cleared first, so a failed load leaves it empty.
  list_.clear();
  const modem::LoadedBook loaded = modem::load_book(modem::book_path(), modem::BookForm::library);
  if (loaded.status != modem::BookStatus::ok) {
    prompts_.show(text(book_message(loaded.status)), text(kStrTitle), modem::Icon::stop);
    // With end code 2 set, press ignores every control from here on.
    end_ = kListEndFailed;
    return false;
  }
  // A count mismatch is only reported; the entries that were read are still shown.
  if (loaded.count_out_of_range) {
    show_count_notice(prompts_, *loaded.count_out_of_range, loaded.book.header.count);
  }
  // The header is kept so that save_if_changed writes it back unchanged.
  header_ = loaded.book.header;
  list_.fill(loaded.book.entries);
  list_.select(0);
  return true;
}

bool DestListDialog::enabled(int control) const {
  switch (control) {
    case kListSelect:
    case kListChange:
    case kListDelete:
      // Select, Change and Delete need at least one row; every other control is always enabled.
      return !list_.empty();
    default:
      return true;
  }
}

void DestListDialog::select_nothing() {
  if (!list_.empty()) list_.select(list_.count() - 1);
}

std::optional<int> DestListDialog::take_scroll_top() {
  // The scroll target is handed out once and then cleared, so the view scrolls only after an
  // action asked for it.
  std::optional<int> top = scroll_top_;
  scroll_top_.reset();
  return top;
}

modem::EntryTexts DestListDialog::entry_texts() const {
  return {text(kStrTitle) + " - " + text(kStrDetails), text(kStrTitle),
          core_text(caller_, plclink::kErrNoPhoneNumber), {}};
}

bool DestListDialog::save_if_changed() {
  // Nothing is written when the list was not changed.
  if (!changed_) return true;
  const std::vector<modem::DestinationEntry> entries = list_.entries();
  if (modem::save_book(modem::book_path(), header_, entries) != modem::BookStatus::ok) {
    prompts_.show(text(kStrBookWriteFailed), text(kStrTitle), modem::Icon::stop);
    return false;
  }
  // changed_ is cleared only after a successful write, so a failed save is tried again on the next
  // Select or Close.
  changed_ = false;
  return true;
}

void DestListDialog::press(int control) {
  // Input after the end, or on a disabled control, is ignored.
  if (end_ || !enabled(control)) return;
  switch (control) {
    case kListAdd: {
      // This holds when count >= kMaxDestinations, so at a full book the notice shows and the
      // entry dialog never opens.
      if (list_.count() > modem::kMaxDestinations - 1) {
        prompts_.show(text(kStrBookFull), text(kStrTitle), modem::Icon::stop);
        return;
      }
      // The new entry is edited in place by the entry dialog and added only when that dialog ends
      // with OK.
      modem::DestinationEntry entry = modem::new_destination();
      modem::DestinationEntryDialog dialog(modem::EntryVariant::library, entry, false, prompts_,
                                           entry_texts());
      run_entry_(dialog);
      if (dialog.end_code() != modem::kEntryEndOk) return;
      if (!list_.append(modem::row_of(entry))) {
        prompts_.show(text(kStrListFailed), text(kStrTitle), modem::Icon::stop);
        return;
      }
      list_.select(list_.count() - 1);
      bring_into_view(list_.count() - 1);
      changed_ = true;
      return;
    }
    case kListChange: {
      const std::optional<int> row = list_.selected();
      if (!row) return;
      // Change edits a copy of the row, which replaces the row only when the dialog ends with OK.
      modem::DestinationEntry entry = modem::entry_of(list_.row(*row));
      modem::DestinationEntryDialog dialog(modem::EntryVariant::library, entry, false, prompts_,
                                           entry_texts());
      run_entry_(dialog);
      if (dialog.end_code() != modem::kEntryEndOk) return;
      changed_ = true;
      list_.replace(*row, modem::row_of(entry));
      list_.select(*row);
      return;
    }
    case kListDelete: {
      if (list_.empty()) {
        prompts_.show(text(kStrNothingToDelete), text(kStrTitle), modem::Icon::stop);
        return;
      }
      const std::optional<int> row = list_.selected();
      if (!row) return;
      list_.remove(*row);
      changed_ = true;
      if (!list_.empty()) {
        // After deleting row r, row r-1 is selected; deleting row 0 selects the new row 0.
        const int next = *row > 0 ? *row - 1 : 0;
        list_.select(next);
        bring_into_view(next);
      }
      return;
    }
    case kListClose:
      // A book that could not be saved keeps the dialog open: the changes
      // are not lost behind the user's back.
      if (save_if_changed()) end_ = kListEndClose;
      return;
    case kListSelect: {
      const std::optional<int> row = list_.selected();
      if (!row) return;  // nothing to choose yet
      // chosen_ is set before saving, so a failed save leaves it set while the dialog stays open.
      chosen_ = modem::entry_of(list_.row(*row));
      if (save_if_changed()) end_ = kListEndSelect;
      return;
    }
    default:
      return;
  }
}

void DestListDialog::close_box() {
  // The close box ends with code 2 only if no end was set before.
  if (!end_) end_ = kListEndFailed;
}

}  // namespace modemlink
