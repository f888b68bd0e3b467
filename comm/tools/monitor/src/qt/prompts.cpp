/*
 * The Qt side of Prompts: a message box, a Save As file dialog and a folder chooser, where the two
 * choosers return nullopt on cancel. prompts() returns whatever set_prompts last put in place, or
 * else a function-local QtPrompts that is built on the first call. g_prompts is the state the two
 * functions share.
 */
#include "qt/prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include "texts/monitor_texts.h"

namespace commmonitor {
namespace {

// Builds from the view's pointer and size, so the text need not end in a NUL.
QString text_of(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class QtPrompts final : public Prompts {
 public:
  void show_message(QWidget* parent, std::string_view text) override {
    QMessageBox::information(parent, QStringLiteral("commmonitor"), text_of(text));
  }

  std::optional<std::filesystem::path> save_file_name(QWidget* parent) override {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(text_of(kSaveExtension));
    dialog.setNameFilter(text_of(kSaveFilter));
    // A cancelled dialog, or one accepted with no selected file, gives nullopt; otherwise the
    // first selected file is used, and Qt adds the txt suffix when the name has none.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
  }

  std::optional<std::filesystem::path> choose_folder(
      QWidget* parent, const std::filesystem::path& initial) override {
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, text_of(kFolderDialogTitle), QString::fromStdString(initial.string()));
    // getExistingDirectory returns an empty string on cancel, so empty maps to nullopt.
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
  }
};

// Not owned; nullptr means the built-in Qt prompts are used.
Prompts* g_prompts = nullptr;

}  // namespace

Prompts& prompts() {
  static QtPrompts qt_prompts;
  return g_prompts != nullptr ? *g_prompts : qt_prompts;
}

void set_prompts(Prompts* prompts) {
  g_prompts = prompts;
}

}  // namespace commmonitor
