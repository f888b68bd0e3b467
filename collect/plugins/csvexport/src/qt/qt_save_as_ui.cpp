/*
 * Supplies the SaveAsUi used when a widget QApplication is running. choose_file runs a modal save
 * dialog built from the request's filter, default extension and default name, and show_message
 * raises a warning box. Both are parented to the active window and pass their text through a
 * CP932-to-UTF-8 conversion first. qt_save_as_ui hands out one function-local static instance, or
 * nullptr when no widget application exists.
 */
#include "qt/qt_save_as_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/text.h"
#include "window_fit.h"

namespace csvexport {
namespace {

QString display_text(std::string_view text) {
  return QString::fromStdString(platform::cp932_to_utf8_lossy(text));
}

class QtSaveAsUi final : public SaveAsUi {
 public:
  std::optional<std::filesystem::path> choose_file(std::uint32_t,
                                                   const SaveAsRequest& request) override {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("CsvSaveAs");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A new name is allowed, but only in a folder that exists.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(display_text(request.filter));
    dialog.setDefaultSuffix(display_text(request.default_extension));
    dialog.selectFile(display_text(request.default_name));
    // Turning DontConfirmOverwrite off makes the dialog ask before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    plcresources::fit_file_dialog(&dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    // Only the first selected path is returned; toStdString hands it over as UTF-8.
    return std::filesystem::path(files.front().toStdString());
  }

  void show_message(std::uint32_t, std::string_view text) override {
    QMessageBox::warning(QApplication::activeWindow(), QString(), display_text(text));
  }
};

}  // namespace

SaveAsUi* qt_save_as_ui() {
  // A bare QCoreApplication fails this cast, so no dialog object is ever built without widgets.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  static QtSaveAsUi ui;
  return &ui;
}

}  // namespace csvexport
