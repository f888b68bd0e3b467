/*
 * Builds the sound editor from a codec, a list model over that codec and the session, a player and
 * a list window whose line callback opens a modal input page for that line. run() builds the
 * editor, loads and shows it, and enters the Qt event loop, or returns the not-started exit code
 * when loading fails.
 */
#include "qt/sound_editor.h"

#include <QApplication>

#include "editorshared/startup.h"
#include "qt/sound_in_window.h"
#include "records/sound_texts.h"
#include "windows/sound_page.h"

namespace soundevents {

SoundEditor::SoundEditor(editorshared::EditorSession& session)
    : list_(codec_, list_setup(), session) {
  editorshared::ListWindowTexts texts;
  texts.window_name = "Sound";
  texts.titles_with_station = kTitlesWithStation;
  texts.titles_without_station = kTitlesWithoutStation;
  window_ = std::make_unique<editorshared::ListWindow>(
      list_, texts, [this](std::size_t line) { open_page(line); });
}

SoundEditor::~SoundEditor() = default;

bool SoundEditor::open() {
  if (!window_->load()) return false;
  window_->show();
  return true;
}

// The page and its window exist only for this call, so no edit state outlives the input window.
void SoundEditor::open_page(std::size_t line) {
  SoundPage page(list_, line, codec_, player_);
  SoundInWindow input(page, window_->editor_font(), window_.get());
  input.load();
  input.exec();
}

int run(editorshared::EditorSession& session) {
  SoundEditor editor(session);
  if (!editor.open()) return editorshared::kExitNotStarted;
  return QApplication::exec();
}

}  // namespace soundevents
