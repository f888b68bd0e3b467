/*
 * Assembles trigevents from three parts. A TriggerCodec is built from the session's condition
 * texts, a ListModel reads velmo.plc through that codec, and a ListWindow shows the list and opens
 * a TriggerIn page for a line. run builds the editor, loads and shows it, then stays in the Qt
 * event loop, or returns kExitNotStarted when the load fails.
 */
#include "qt/trigger_editor.h"

#include <QApplication>

#include "editorshared/startup.h"
#include "qt/trigger_in_window.h"
#include "records/trigger_texts.h"
#include "windows/trigger_page.h"

namespace trigevents {

TriggerEditor::TriggerEditor(editorshared::EditorSession& session)
    : codec_(condition_texts(session)), list_(codec_, list_setup(), session) {
  editorshared::ListWindowTexts texts;
  texts.window_name = "Trigger";
  texts.titles_with_station = kTitlesWithStation;
  texts.titles_without_station = kTitlesWithoutStation;
  window_ = std::make_unique<editorshared::ListWindow>(
      list_, texts, [this](std::size_t line) { open_page(line); });
}

TriggerEditor::~TriggerEditor() = default;

bool TriggerEditor::open() {
  if (!window_->load()) return false;
  window_->show();
  return true;
}

// The page is declared before the window, so it outlives the window that holds a reference to it;
// exec blocks until the input window closes.
void TriggerEditor::open_page(std::size_t line) {
  TriggerPage page(list_, line, codec_);
  TriggerInWindow input(page, window_->editor_font(), window_.get());
  input.load();
  input.exec();
}

int run(editorshared::EditorSession& session) {
  TriggerEditor editor(session);
  if (!editor.open()) return editorshared::kExitNotStarted;
  return QApplication::exec();
}

}  // namespace trigevents
