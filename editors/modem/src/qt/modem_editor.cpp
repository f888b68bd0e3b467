/*
 * Assembles dialevents: a ListModel over the modem codec, a ListWindow whose lines open the
 * ModemIn page, and an extra button that opens the ModemAll form. open loads the list, then
 * fetches the contact devices and shows a red warning when there are none. Pages check for devices
 * again and refuse to open without them. The overall form does not need them.
 */
#include "qt/modem_editor.h"

#include <QApplication>

#include "editorshared/startup.h"
#include "qt/modem_all_window.h"
#include "qt/modem_in_window.h"
#include "records/modem_texts.h"
#include "windows/modem_all.h"
#include "windows/modem_page.h"

namespace dialevents {

ModemEditor::ModemEditor(editorshared::EditorSession& session)
    : codec_(stations_, switch_captions(session)[1]), list_(codec_, list_setup(), session) {
  editorshared::ListWindowTexts texts;
  texts.window_name = "Modem";
  texts.add_records = false;
  texts.menus[7] = "ｴｸｽﾎﾟｰﾄ(&T)...";
  texts.title_lines = {kTitle0, kTitle1};
  window_ = std::make_unique<editorshared::ListWindow>(
      list_, texts, [this](std::size_t line) { open_page(line); });
  window_->add_button("cmdOption", "Option", "全体設定(&A)", [this] { open_overall(); });
}

ModemEditor::~ModemEditor() = default;

bool ModemEditor::open() {
  if (!window_->load()) return false;
  devices_ = contact_devices();
  // The result is ignored: with no devices the warning is shown, but the window still opens.
  devices_known();
  window_->show();
  return true;
}

bool ModemEditor::devices_known() {
  if (!devices_.empty()) return true;
  list_.show_status(list_.text(editorshared::Table::exclamation, msg::kNoDeviceInfo),
                    editorshared::StatusColour::red);
  return false;
}

void ModemEditor::open_page(std::size_t line) {
  if (!devices_known()) return;
  ModemPage page(list_, line, codec_, devices_);
  ModemInWindow input(page, window_->editor_font(), window_.get());
  input.load();
  input.exec();
  // The status line is cleared after the page closes, so a message from the page does not stay on
  // the list.
  list_.clear_status();
}

void ModemEditor::open_overall() {
  ModemAllModel model(list_);
  ModemAllWindow form(model, window_->editor_font(), window_.get());
  form.load();
  form.exec();
}

int run(editorshared::EditorSession& session) {
  ModemEditor editor(session);
  if (!editor.open()) return editorshared::kExitNotStarted;
  return QApplication::exec();
}

}  // namespace dialevents
