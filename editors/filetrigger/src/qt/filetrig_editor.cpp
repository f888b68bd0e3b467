/*
 * Assembles evfiletrig from the shared trigger editor. texts() names the FileTrigger list without
 * adding records, with an export menu and both title rows, plus the FileTriggerIn page with its
 * message label and length. run opens the editor and, when that works, enters the Qt event loop.
 */
#include "qt/filetrig_editor.h"

#include <QApplication>

#include "editorshared/startup.h"
#include "records/filetrig_texts.h"

namespace evfiletrig {
namespace {

editorshared::TriggerEditorTexts texts() {
  editorshared::TriggerEditorTexts t;
  t.list.window_name = "FileTrigger";
  t.list.add_records = false;
  // Replaces the text of menu entry 7 only.
  t.list.menus[7] = "ｴｸｽﾎﾟｰﾄ(&T)...";
  t.list.titles_with_station = kTitlesWithStation;
  t.list.titles_without_station = kTitlesWithoutStation;
  t.page = {"FileTriggerIn", kMessageLabel, settingsfiles::kFileTriggerMessageBytes};
  t.device_section = kDeviceSection;
  t.no_device_info = msg::kNoDeviceInfo;
  return t;
}

}  // namespace

// Members are built in declaration order: codec_, then guard_, then editor_. The codec and the
// guard therefore exist before editor_ receives them.
FileTriggerEditor::FileTriggerEditor(editorshared::EditorSession& session,
                                     std::uint32_t lock_wait_ms)
    : guard_(session, session.caption(kCaption), lock_wait_ms),
      editor_(session, codec_, list_setup(), texts(), &guard_) {}

int run(editorshared::EditorSession& session) {
  FileTriggerEditor editor(session);
  // A window that fails to open ends with kExitNotStarted, and the event loop is never entered.
  if (!editor.open()) return editorshared::kExitNotStarted;
  return QApplication::exec();
}

}  // namespace evfiletrig
