// Dialog 1004: the whole destination book, from which the user picks the
// destination of a port. Changes are saved when the dialog is left with
// Select or Close.
#pragma once

#include <functional>
#include <optional>

#include "book/book_file.h"
#include "book/destination_list.h"
#include "dialogs/destination_entry_dialog.h"
#include "plclink/records.h"
#include "ui/prompts.h"

namespace modemlink {

inline constexpr int kListView = 30070;
inline constexpr int kListSelect = 35112;
inline constexpr int kListAdd = 1004;
inline constexpr int kListDelete = 1005;
inline constexpr int kListChange = 1008;
inline constexpr int kListClose = 1006;

inline constexpr int kListEndSelect = 12;
inline constexpr int kListEndClose = 14;
inline constexpr int kListEndFailed = 2;  // no book, or Escape and the close box

class DestListDialog {
 public:
  using EntryRunner = std::function<void(modem::DestinationEntryDialog&)>;

  DestListDialog(const plclink::OpenRecord& caller, modem::Prompts& prompts, EntryRunner run_entry);

  // Loads the book and fills the list; false (the message shown, end code
  // 2) when it cannot be shown.
  bool open();

  const modem::DestinationList& list() const { return list_; }
  bool enabled(int control) const;
  bool changed() const { return changed_; }
  void select_row(int i) { list_.select(i); }
  // A click that left no row selected: the last row is selected.
  void select_nothing();
  // The selection cleared by hand (Ctrl and a click).
  void deselect() { list_.clear_selection(); }
  void sort_by(modem::ListColumn column) { list_.sort_by(column); }
  std::optional<int> take_scroll_top();

  void press(int control);
  void close_box();

  std::optional<int> end_code() const { return end_; }
  const modem::DestinationEntry& chosen() const { return chosen_; }

 private:
  modem::EntryTexts entry_texts() const;
  bool save_if_changed();
  void bring_into_view(int i) { scroll_top_ = list_.top_row_for(i); }

  plclink::OpenRecord caller_;
  modem::Prompts& prompts_;
  EntryRunner run_entry_;
  modem::BookHeader header_{};
  modem::DestinationList list_;
  bool changed_ = false;
  modem::DestinationEntry chosen_{};
  std::optional<int> scroll_top_;
  std::optional<int> end_;
};

// Messages of the library's book handling.
int book_message(modem::BookStatus status);
void show_count_notice(modem::Prompts& prompts, std::int32_t given, std::int32_t read);
// The core's text of `code` in the language of `record`.
std::string core_text(const plclink::OpenRecord& record, int code);

}  // namespace modemlink
