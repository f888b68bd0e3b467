// macroevents assembled: the list window Macro over W_Macro.plc and the
// input window MacroIn.
#pragma once

#include "editorshared/qt/trigger_window.h"
#include "records/macro_codec.h"

namespace macroevents {

class MacroEditor {
 public:
  explicit MacroEditor(editorshared::EditorSession& session);

  bool open() { return editor_.open(); }
  editorshared::ListWindow& window() { return editor_.window(); }
  editorshared::ListModel& list() { return editor_.list(); }

 private:
  MacroCodec codec_;
  editorshared::TriggerEditor editor_;
};

int run(editorshared::EditorSession& session);

}  // namespace macroevents
