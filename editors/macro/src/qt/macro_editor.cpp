/*
 * Assembles macroevents: a TriggerEditor over MacroCodec with the macro list settings and the
 * texts built here. run opens it and hands control to Qt's event loop.
 */
#include "qt/macro_editor.h"

#include <QApplication>

#include "editorshared/startup.h"
#include "records/macro_texts.h"

namespace macroevents {
namespace {

editorshared::TriggerEditorTexts texts() {
  editorshared::TriggerEditorTexts t;
  t.list.window_name = "Macro";
  t.list.titles_with_station = kTitlesWithStation;
  t.list.titles_without_station = kTitlesWithoutStation;
  // The input form MacroIn takes its name field width from kMacroNameBytes.
  t.page = {"MacroIn", kNameLabel, settingsfiles::kMacroNameBytes};
  t.device_section = kDeviceSection;
  t.no_device_info = msg::kNoDeviceInfo;
  return t;
}

}  // namespace

MacroEditor::MacroEditor(editorshared::EditorSession& session)
    : editor_(session, codec_, list_setup(), texts()) {}

int run(editorshared::EditorSession& session) {
  MacroEditor editor(session);
  // If the list cannot load, run returns kExitNotStarted and never enters the event loop.
  if (!editor.open()) return editorshared::kExitNotStarted;
  return QApplication::exec();
}

}  // namespace macroevents
