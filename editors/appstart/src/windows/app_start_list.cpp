/*
 * Holds the main window's logic apart from any widget: the column layout and cell texts of each
 * entry, where the list scrolls after the entry dialog, the click rule for the execute boxes, and
 * loading, saving and exiting over WinExecDocument. start() loads the working copy and checks its
 * version. save() writes the working copy and copies it back. exit_path() asks about unsaved
 * changes, then copies back with the document's saved flag. Failures are reported through prompts_
 * using the string numbers the document returns.
 */
#include "windows/app_start_list.h"

#include <cstdio>

#include "settingsfiles/plc_file_header.h"

namespace appstart {

using editorshared::Answer;
using editorshared::Buttons;
using editorshared::Icon;
using editorshared::Prompt;

namespace {

// snprintf truncates anything longer than 599 characters.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char text[600];
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

}  // namespace

// The VOLKA column's 48 is taken from the comment column, so both layouts total 630:
// 44+62+48+68+54+170+100+84 and 44+62+68+54+170+100+132.
std::vector<ListColumn> list_columns(bool volka) {
  std::vector<ListColumn> columns{{strings::kNumberCaption, 44, true},
                                  {strings::kTriggerCaption, 62}};
  if (volka) columns.push_back({strings::kVolkaCaption, 48});
  columns.insert(columns.end(), {{strings::kRelayCaption, 68},
                                 {strings::kEventCaption, 54},
                                 {strings::kFileNameCaption, 170},
                                 {strings::kArgumentCaption, 100},
                                 {strings::kCommentCaption, volka ? 84 : 132}});
  return columns;
}

// The relay cell shows station then device only when relay_flag is 1, otherwise it is empty. The
// event device is always shown with the V kind.
std::vector<std::string> row_cells(const settingsfiles::WinExecRecord& entry, int index, bool volka) {
  std::vector<std::string> cells{
      format("%3d", index + 1),
      format(" %-5s", device_text(entry.trigger_kind, entry.trigger_number).c_str())};
  if (volka) cells.push_back(format("%2d", entry.station));
  cells.push_back(entry.relay_flag == 1
                      ? format("%2d %-5s", entry.relay_station,
                               device_text(entry.relay_kind, entry.relay_number).c_str())
                      : std::string());
  cells.push_back(entry.event_flag == 1
                      ? format(" %-5s", device_text(kTriggerV, entry.event_number).c_str())
                      : std::string());
  cells.push_back(field_text(entry.program));
  cells.push_back(field_text(entry.arguments));
  cells.push_back(field_text(entry.comment));
  return cells;
}

// Scrolls by one row only when the moved-from entry sat at the visible edge. For example, forward
// from index 19 with top 0 gives top 1 and selects 20, and back from index 5 with top 5 gives top
// 4 and selects 4. closed keeps the selection and puts index-1 at the top. A selection outside the
// entries, such as back from index 0, becomes 0.
ListPosition follow_list(FollowMode mode, int index, int top_row) {
  constexpr int kLastTop = kEntryCount - kVisibleRows;
  ListPosition position{top_row, index};
  switch (mode) {
    case FollowMode::forward:
      if (index >= kVisibleRows - 1 && index == top_row + kVisibleRows - 1 && top_row < kLastTop) {
        ++position.top_row;
      }
      position.selected = index + 1;
      break;
    case FollowMode::back:
      if (index <= kLastTop && index == top_row && top_row > 0) --position.top_row;
      position.selected = index - 1;
      break;
    case FollowMode::closed:
      if (index <= kLastTop) position.top_row = std::max(0, index - 1);
      break;
  }
  if (position.selected < 0 || position.selected >= kEntryCount) position.selected = 0;
  return position;
}

AppStartList::AppStartList(WinExecDocument& document, editorshared::Prompts& prompts)
    : document_(document), prompts_(prompts) {}

void AppStartList::say_error(int code, Icon icon) {
  prompts_.show(app_string(code), app_string(strings::kTitle), icon);
}

// Both flags are cleared before loading. A read failure shows the error code the document filled
// in, and a version mismatch shows the expected and found versions.
StartResult AppStartList::start() {
  document_.modified = false;
  document_.saved = false;
  int error = 0;
  if (!document_.PrepareWorkingCopy(error) || !document_.ReadWorkingCopy(error)) {
    say_error(error);
    return StartResult::not_loaded;
  }
  if (!document_.CheckVersion()) {
    prompts_.show(format(app_string(strings::kVersionMismatch), settingsfiles::kFileVersion,
                         document_.file_version().c_str()),
                  app_string(strings::kTitle), Icon::exclamation);
    return StartResult::version_mismatch;
  }
  return StartResult::running;
}

// A click on a different row first selects it and toggles only in column 0. A second click on the
// selected row toggles from any column: row 5, column 2 selects it, and the same click again
// toggles its box.
bool AppStartList::click(int row, int column) {
  if (row < 0 || row >= kEntryCount || !shows_rows()) return false;
  if (row != current_) {
    current_ = row;
    if (column != 0) return false;
  }
  auto& execute = document_.entry(row).execute;
  execute = execute != 0 ? 0 : 1;
  document_.modified = true;
  return true;
}

void AppStartList::take_boxes() {
  if (!shows_rows()) return;
  for (int row = 0; row < kEntryCount; ++row) {
    auto& execute = document_.entry(row).execute;
    // Any nonzero value becomes 1.
    execute = execute != 0 ? 1 : 0;
  }
}

// A failed write leaves both flags unchanged. A failed copy back is reported but still returns
// true, because the write itself succeeded.
bool AppStartList::write_and_copy_back() {
  int error = 0;
  if (!document_.WriteWorkingCopy(error)) {
    say_error(error);
    return false;
  }
  document_.modified = false;
  document_.saved = true;
  if (!document_.CopyBack(true, false, error)) say_error(error);
  return true;
}

void AppStartList::save() {
  take_boxes();
  write_and_copy_back();
}

// take_boxes is not called here. If the write fails, modified stays set, so exit_path asks again.
bool AppStartList::save_and_exit() {
  write_and_copy_back();
  return exit_path();
}

bool AppStartList::exit_path() {
  if (document_.modified) {
    const Answer answer = prompts_.ask(Prompt{app_string(strings::kSaveChanges),
                                              app_string(strings::kTitle), Icon::question,
                                              Buttons::yes_no_cancel});
    if (answer == Answer::cancel) return false;
    // No skips the write and leaves saved as it was, so the copy back uses the last saved state.
    if (answer == Answer::yes) {
      int error = 0;
      if (!document_.WriteWorkingCopy(error)) {
        say_error(error);
        return false;
      }
      document_.modified = false;
      document_.saved = true;
    }
  }
  int error = 0;
  if (!document_.CopyBack(document_.saved, true, error)) {
    say_error(error);
    return false;
  }
  return true;
}

}  // namespace appstart
