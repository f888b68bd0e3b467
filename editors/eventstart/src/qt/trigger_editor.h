// trigevents assembled: the list window Trigger over velmo.plc and the input
// window TriggerIn.
#pragma once

#include <memory>

#include "editorshared/list_model.h"
#include "editorshared/qt/list_window.h"
#include "editorshared/session.h"
#include "records/trigger_codec.h"

namespace trigevents {

class TriggerEditor {
 public:
  explicit TriggerEditor(editorshared::EditorSession& session);
  ~TriggerEditor();

  // Loads the file and shows the list window: false when the program is
  // to end instead (the file is of another version).
  bool open();

  editorshared::ListWindow& window() { return *window_; }
  editorshared::ListModel& list() { return list_; }

 private:
  void open_page(std::size_t line);

  TriggerCodec codec_;
  editorshared::ListModel list_;
  std::unique_ptr<editorshared::ListWindow> window_;
};

// The program after its start-up: the editor until its window closes.
int run(editorshared::EditorSession& session);

}  // namespace trigevents
