/*
 * Builds the tray menu from the model's failure and start flags, and opens the error log with the
 * desktop viewer, showing a box when none opens.
 */
#include "tray/tray_model.h"

#include "platform/desktop_viewer.h"

namespace mailsender {

std::vector<TrayModel::Item> TrayModel::menu() const {
  return {{kCommandErrorLog, texts_.text(kCommandErrorLog), failed_},
          {kCommandExit, texts_.text(kCommandExit), !started_by_main_}};
}

void OpenErrorLog(const std::filesystem::path& log, const MailTexts& texts, MessageBoxes& boxes) {
  if (!platform::open_with_desktop_viewer(log)) boxes.show(texts.format(kTextNoViewer, log.string()));
}

}  // namespace mailsender
