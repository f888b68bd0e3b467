#include "qt/configurator_app.h"

#include <QTimer>

#include "mailfiles/mail_settings.h"
#include "mailui/qt/qt_prompts.h"
#include "mailui/qt/single_instance.h"
#include "platform/dialup.h"
#include "qt/settings_window.h"

namespace mailsetter {

int run_configurator(const RunOptions& options) {
  auto instance = mailui::SingleInstance::take(kInstanceName);
  if (!instance) return 0;

  mailui::QtPrompts boxes(nullptr, "");
  mailui::Prompts& prompts = options.prompts != nullptr ? *options.prompts : boxes;
  const auto file = mailfiles::MailSettingsFile();
  const mailfiles::MailSettings settings =
      file ? mailfiles::ReadMailSettings(*file, mailfiles::MailSettingsReader::configurator)
           : mailfiles::MailSettings{};
  auto texts = SetterTexts::load(options.resource_folder, settings.language);
  if (!texts) {
    prompts.notice(kNoResourceText);
    return 1;
  }
  boxes.set_caption(texts->caption(kDialogSettings));
  // The run speaks the language of the texts it found, whatever the
  // desktop's.
  boxes.set_language(texts->file().filename() == kResourceJapanese ? 0 : 1);
  if (!file) {
    prompts.notice(texts->text(kTextNoWorkFolder), true);
    return 1;
  }
  platform::DialUp& dial_up = options.dial_up != nullptr ? *options.dial_up : platform::system_dial_up();
  ConfiguratorModel model(settings, dial_up.entries(), *texts);
  SettingsWindow window(model, prompts);
  boxes.set_owner(&window);
  instance->publish(&window, options.on_brought_forward);
  if (options.on_shown) QTimer::singleShot(0, &window, [&] { options.on_shown(window); });
  // The mail manager reads its settings when it starts: a change counts
  // from its next start, and no running program needs telling. A save
  // that fails brings the dialog back with what was entered.
  while (window.exec() == QDialog::Accepted) {
    const auto written = mailfiles::WriteMailSettings(*file, model.settings());
    if (written) return 0;
    prompts.notice(texts->format(kTextNotSaved, written.error().message), true);
  }
  return 0;
}

}  // namespace mailsetter
