/*
 * Starts the editor: it claims the single-instance name, loads the start data, builds the main
 * window with its actions and runs it modally. default_actions supplies help, CSV export and the
 * configurator launch when the caller gives none.
 */
#include "qt/editor_app.h"

#include <QTimer>
#include <cstdio>
#include <vector>

#include "commonlib/ui_helpers.h"
#include "csvexport/csv_file_out.h"
#include "mailui/qt/qt_prompts.h"
#include "mailui/qt/single_instance.h"
#include "model/edit_texts.h"
#include "model/editor_start.h"
#include "platform/process.h"

namespace mailedit {

EditorActions default_actions(QWidget* owner, const CMailDataArray* definitions, mailui::Prompts& prompts) {
  (void)owner;
  EditorActions actions;
  actions.help = [] { commonlib_K_HelpDisp(kHelpTopic); };
  actions.export_csv = [definitions, &prompts] {
    const int result =
        CSV_FileOut(0, csvexport::kind::kMailDefinitions, 0, const_cast<CMailDataArray*>(definitions), nullptr);
    if (result != kCsvFileOutFailed) return;
    // A failure the export has shown itself leaves no reason to show again.
    const std::string reason = csvexport::csv_file_out_reason(&CSV_FileOutError);
    if (reason.empty()) return;
    // The buffer holds the message template, the reason and a terminator, and snprintf truncates
    // rather than writing past it.
    std::vector<char> text(edit_text(kTextExportFailed).size() + reason.size() + 1);
    std::snprintf(text.data(), text.size(), edit_text(kTextExportFailed).c_str(), reason.c_str());
    prompts.notice(text.data(), true);
  };
  actions.start_configurator = [&prompts] {
    // From the install folder by its full path, never through a shell.
    platform::StartOptions options;
    options.detached = true;
    options.background = true;
    // Detached and in the background, so the editor does not wait for the program. A start failure
    // shows its error text, cut to fit the 512-byte buffer.
    auto started = platform::Process::start_installed("mailsetter", {}, options);
    if (!started) {
      char text[512];
      std::snprintf(text, sizeof text, edit_text(kTextCannotStart).c_str(), started.error().message.c_str());
      prompts.notice(text, true);
    }
  };
  return actions;
}

int run_editor(const EditorRunOptions& options) {
  auto instance = mailui::SingleInstance::take(kInstanceName);
  // Another copy already holds the name, so a second start ends quietly with 0.
  if (!instance) return 0;

  mailui::QtPrompts boxes(nullptr, edit_text(kTextTitle));
  mailui::Prompts& prompts = options.prompts != nullptr ? *options.prompts : boxes;
  EditorStart start = start_editor();
  if (start.message != 0) {
    prompts.notice(edit_text(start.message), true);
    return 1;
  }
  DefinitionList& list = *start.list;
  const auto actions_for = options.actions ? options.actions : default_actions;
  MainWindow window(list, start.folder, prompts, actions_for(nullptr, &list.array(), prompts));
  // Message boxes get the window as their owner once it exists, and the window is published for
  // the single-instance mechanism.
  boxes.set_owner(&window);
  instance->publish(&window, options.on_brought_forward);
  // A zero timer runs on_shown once exec's event loop is running. The reference captures stay
  // valid because exec blocks until the window closes.
  if (options.on_shown) QTimer::singleShot(0, &window, [&] { options.on_shown(window); });
  window.exec();
  return 0;
}

}  // namespace mailedit
