/*
 * Builds the modeless Configuration dialog over a LogConfigModel loaded at construction. Each
 * check box writes its state into the model as it is toggled, and Browse replaces the model's
 * folder, but nothing is stored until OK calls save. A failed save leaves the dialog open with a
 * message naming what failed. The dialog deletes itself when closed.
 */
#include "qt/log_config_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt/prompts.h"
#include "texts/monitor_texts.h"
#include "window_fit.h"

namespace commmonitor {
namespace {

QString text_of(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LogConfigDialog::LogConfigDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(kConfigDialog));
  setWindowTitle(text_of(kConfigCaption));
  plcresources::fit_caption(this);
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  // The model is loaded before the widgets are built, because each box and the folder line take
  // their initial values from it.
  model_.load();

  auto* mode = new QGroupBox(text_of(kModeGroup));
  auto* boxes = new QGridLayout(mode);
  auto* header = new QLabel(text_of(kColumnHeader));
  boxes->addWidget(header, 0, 0, 1, 2);
  // The ports with their file names in the first column, COM6 to COM15 by
  // name in the second.
  int left_row = 1;
  int right_row = 1;
  // Each column keeps its own row counter, starting below the header at row 1, so boxes stack in
  // kSwitchBoxes order within their column.
  for (const SwitchBox& box : kSwitchBoxes) {
    auto* check = new QCheckBox(text_of(box.label));
    check->setObjectName(QString::number(box.control));
    check->setChecked(model_.checked(box.control));
    const int control = box.control;
    connect(check, &QCheckBox::toggled, this,
            [this, control](bool on) { model_.set_checked(control, on); });
    boxes->addWidget(check, box.column == 0 ? left_row++ : right_row++, box.column);
  }

  auto* current = new QGroupBox(text_of(kFolderGroup));
  auto* folder_row = new QHBoxLayout(current);
  folder_ = new QLineEdit(QString::fromStdString(model_.folder()));
  folder_->setObjectName(QString::number(kFolderBox));
  // The folder box is read-only, so the folder changes only through Browse and the box stays in
  // step with the model.
  folder_->setReadOnly(true);
  auto* browse = new QPushButton(tr("Browse..."));
  browse->setObjectName(QString::number(kBrowseButton));
  connect(browse, &QPushButton::clicked, this, &LogConfigDialog::browse);
  folder_row->addWidget(folder_, 1);
  folder_row->addWidget(browse);

  auto* ok = new QPushButton(tr("&OK"));
  ok->setObjectName(QString::number(kControlOk));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &LogConfigDialog::ok);
  auto* cancel = new QPushButton(tr("&Cancel"));
  cancel->setObjectName(QString::number(kControlCancel));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mode);
  layout->addWidget(current);
  layout->addLayout(buttons);
}

void LogConfigDialog::browse() {
  const auto chosen = prompts().choose_folder(this, model_.folder());
  // A cancelled choice leaves both model and box unchanged. After a choice, the box shows the
  // model's folder rather than the raw choice.
  if (!chosen) return;
  model_.choose_folder(*chosen);
  folder_->setText(QString::fromStdString(model_.folder()));
}

void LogConfigDialog::ok() {
  const auto failed = model_.save();
  if (!failed.empty()) {
    prompts().show_message(this, unwritten_message(failed));
    return;
  }
  accept();
}

}  // namespace commmonitor
