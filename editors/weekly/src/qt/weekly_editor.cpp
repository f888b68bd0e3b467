#include "qt/weekly_editor.h"

#include <QApplication>

#include "editorshared/startup.h"
#include "qt/weekly_in_window.h"
#include "records/weekly_texts.h"
#include "windows/weekly_page.h"

namespace weektimer {

WeeklyEditor::WeeklyEditor(editorshared::EditorSession& session)
    : codec_(names(session)), list_(codec_, list_setup(), session) {
  editorshared::ListWindowTexts texts;
  texts.window_name = "Weekly";
  texts.add_records = false;
  texts.menus[7] = "ｴｸｽﾎﾟｰﾄ(&T)...";
  texts.title_lines = {kTitles};
  window_ = std::make_unique<editorshared::ListWindow>(
      list_, texts, [this](std::size_t line) { open_page(line); });
}

WeeklyEditor::~WeeklyEditor() = default;

bool WeeklyEditor::open() {
  if (!window_->load()) return false;
  devices_ = output_devices();
  devices_known();
  window_->show();
  return true;
}

bool WeeklyEditor::devices_known() {
  if (!devices_.empty()) return true;
  list_.show_status(list_.text(editorshared::Table::exclamation, msg::kNoDeviceInfo),
                    editorshared::StatusColour::red);
  return false;
}

void WeeklyEditor::open_page(std::size_t line) {
  if (!devices_known()) return;
  WeeklyPage page(list_, line, codec_, devices_);
  WeeklyInWindow input(page, window_->editor_font(), window_.get());
  input.load();
  input.exec();
  list_.clear_status();
}

int run(editorshared::EditorSession& session) {
  WeeklyEditor editor(session);
  if (!editor.open()) return editorshared::kExitNotStarted;
  return QApplication::exec();
}

}  // namespace weektimer
