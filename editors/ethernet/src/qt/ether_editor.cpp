/*
 * Wires the list window to the two modal forms. Opening a list line runs the station entry form
 * over a StationPage, and the overall command runs the EthernetAll form. The device names read at
 * open() gate the station form, and an empty list posts a red status in the list window.
 */
#include "qt/ether_editor.h"

#include <QApplication>

#include "editorshared/device_names.h"
#include "editorshared/startup.h"
#include "qt/ether_all_window.h"
#include "qt/ether_in_window.h"
#include "records/ether_texts.h"
#include "windows/ether_all.h"
#include "windows/ether_page.h"

namespace lanevents {

EtherEditor::EtherEditor(editorshared::EditorSession& session)
    : list_(codec_, list_setup(), session) {
  window_ = std::make_unique<EtherWindow>(
      list_, [this](std::size_t line) { open_page(line); }, [this] { open_overall(); });
}

EtherEditor::~EtherEditor() = default;

// An empty device list does not stop the window from showing; only a failed load does.
bool EtherEditor::open() {
  if (!window_->load()) return false;
  devices_ = editorshared::device_names(kDeviceSection, true);
  devices_known();
  window_->show();
  return true;
}

bool EtherEditor::devices_known() {
  if (!devices_.empty()) return true;
  list_.show_status(list_.text(editorshared::Table::exclamation, msg::kNoDeviceInfo),
                    editorshared::StatusColour::red);
  return false;
}

// The page and the form live only for this call; exec() blocks until the form closes, and the
// status is cleared afterwards.
void EtherEditor::open_page(std::size_t line) {
  if (!devices_known()) return;
  StationPage page(list_, line, devices_);
  EtherInWindow input(page, window_->editor_font(), window_.get());
  input.load();
  input.exec();
  list_.clear_status();
}

void EtherEditor::open_overall() {
  EtherAllModel model(list_);
  EtherAllWindow form(model, window_->editor_font(), window_.get());
  form.load();
  form.exec();
}

// Without a window there is no event loop; the not-started code ends the program.
int run(editorshared::EditorSession& session) {
  EtherEditor editor(session);
  if (!editor.open()) return editorshared::kExitNotStarted;
  return QApplication::exec();
}

}  // namespace lanevents
