// evfiletrig assembled: the list window FileTrigger over W_FlTrig.plc (2000
// lines, read and saved under the shared file lock with the change check)
// and the input window FileTriggerIn.
#pragma once

#include <cstdint>

#include "editorshared/qt/trigger_window.h"
#include "records/filetrig_codec.h"
#include "windows/change_guard.h"

namespace evfiletrig {

class FileTriggerEditor {
 public:
  explicit FileTriggerEditor(editorshared::EditorSession& session,
                             std::uint32_t lock_wait_ms = filelock::kDefaultWaitMs);

  bool open() { return editor_.open(); }
  editorshared::ListWindow& window() { return editor_.window(); }
  editorshared::ListModel& list() { return editor_.list(); }
  ChangeGuard& guard() { return guard_; }

 private:
  FileTriggerCodec codec_;
  ChangeGuard guard_;
  editorshared::TriggerEditor editor_;
};

int run(editorshared::EditorSession& session);

}  // namespace evfiletrig
