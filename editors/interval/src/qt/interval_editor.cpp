#include "qt/interval_editor.h"

#include <QApplication>

#include "editorshared/startup.h"
#include "qt/interval_in_window.h"
#include "records/interval_texts.h"
#include "windows/interval_page.h"

namespace velmo {

IntervalEditor::IntervalEditor(editorshared::EditorSession& session)
    : codec_(form_names(session)), list_(codec_, list_setup(), session) {
  editorshared::ListWindowTexts texts;
  texts.window_name = "Interval";
  texts.add_records = false;
  texts.menus[7] = "ｴｸｽﾎﾟｰﾄ(&T)...";
  texts.title_lines = {kTitles};
  window_ = std::make_unique<editorshared::ListWindow>(
      list_, texts, [this](std::size_t line) { open_page(line); });
}

IntervalEditor::~IntervalEditor() = default;

bool IntervalEditor::open() {
  if (!window_->load()) return false;
  devices_ = output_devices();
  devices_known();
  window_->show();
  return true;
}

bool IntervalEditor::devices_known() {
  if (!devices_.empty()) return true;
  list_.show_status(list_.text(editorshared::Table::exclamation, msg::kNoDeviceInfo),
                    editorshared::StatusColour::red);
  return false;
}

void IntervalEditor::open_page(std::size_t line) {
  if (!devices_known()) return;
  IntervalPage page(list_, line, codec_, devices_);
  IntervalInWindow input(page, window_->editor_font(), window_.get());
  input.load();
  input.exec();
  list_.clear_status();
}

int run(editorshared::EditorSession& session) {
  IntervalEditor editor(session);
  if (!editor.open()) return editorshared::kExitNotStarted;
  return QApplication::exec();
}

}  // namespace velmo
