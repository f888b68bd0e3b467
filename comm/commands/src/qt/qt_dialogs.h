// Qt Widgets windows for the library's modal dialogs (131, 101, 132).
#pragma once

#include "plccmd/dialogs.h"

namespace plccmd {

// The Qt implementation, or nullptr when no QApplication exists.
DialogUi* qt_dialog_ui();

// The Qt windows with the messages left to a subclass (tests answer them).
class PLCCMD_CXX_API QtDialogUi : public DialogUi {
 public:
  void message(const std::string& title, const std::string& text) override;
  int run_task_selection(TaskSelectionDialog& dialog) override;
  int run_ether_tasks(EtherTaskDialog& dialog) override;
  int run_overwrite(WindowId parent, OverwriteDialog& dialog) override;
  int run_search(ConnectionSearchDialog& dialog) override;
};

}  // namespace plccmd
