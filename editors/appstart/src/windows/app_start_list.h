// The main window's logic without widgets: the list's columns and cells,
// the click rule, the list following the entry dialog, the start, Save and
// the exit path. Boxes go through the prompt interface.
#pragma once

#include <string>
#include <vector>

#include "document/win_exec_document.h"
#include "editorshared/prompts.h"

namespace appstart {

inline constexpr int kVisibleRows = 20;

struct ListColumn {
  int caption;  // string number
  int width;
  bool right_aligned = false;
};
std::vector<ListColumn> list_columns(bool volka);
// The texts of row `index` in the order of list_columns.
std::vector<std::string> row_cells(const settingsfiles::WinExecRecord& entry, int index,
                                   bool volka);

// Where the list goes after the entry dialog moved: the new top row (the
// same when it does not scroll) and the row to select.
enum class FollowMode { closed = 0, back = 1, forward = 2 };
struct ListPosition {
  int top_row = 0;
  int selected = 0;
};
ListPosition follow_list(FollowMode mode, int index, int top_row);

enum class StartResult { running, not_loaded, version_mismatch };

class AppStartList {
 public:
  AppStartList(WinExecDocument& document, editorshared::Prompts& prompts);

  // The view's first update: the working copy and the image; a failure is
  // said and leaves the list empty. A version mismatch says both versions
  // (the program then ends, leaving the working copy).
  StartResult start();
  bool shows_rows() const { return document_.loaded() && document_.version_ok(); }

  int current() const { return current_; }
  void set_current(int index) { current_ = index; }
  // A click on `row` in `column` (row -1: on no row). True when the row's
  // box and its execute field changed.
  bool click(int row, int column);
  // What a row's box shows: the list changes it only through click().
  bool checked(int row) const { return document_.entry(row).execute != 0; }
  // The boxes as they stand become the execute fields (1 or 0).
  void take_boxes();

  void save();
  // True when the program may end: nothing to save, or saved and copied
  // back. False keeps it open (Cancel, or a failed write or copy back).
  bool exit_path();
  bool save_and_exit();

  void say_error(int code, editorshared::Icon icon = editorshared::Icon::exclamation);

  WinExecDocument& document() { return document_; }

 private:
  bool write_and_copy_back();

  WinExecDocument& document_;
  editorshared::Prompts& prompts_;
  int current_ = 0;
};

}  // namespace appstart
