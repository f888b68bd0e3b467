/*
 * Builds an About dialog: the window icon at 32 by 32 beside the caption and the version line,
 * with a default OK button that accepts the dialog. Font, caption and icon come from the caller.
 * Without a given font the dialog keeps the font it inherits.
 */
#include "editorshared/qt/about_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editorshared/version.h"
#include "window_fit.h"

namespace editorshared {

AboutBox::AboutBox(const QIcon& icon, const QString& caption, const std::optional<QFont>& font,
                   QWidget* parent)
    : QDialog(parent) {
  setObjectName("About");
  setWindowTitle(caption);
  setWindowIcon(icon);
  if (font) setFont(*font);
  auto* picture = new QLabel(this);
  picture->setObjectName("picIcon");
  picture->setPixmap(icon.pixmap(32, 32));
  // A program without an icon shows none.
  picture->setVisible(!icon.isNull());
  auto* title = new QLabel(caption, this);
  title->setObjectName("lblTitle");
  auto* version = new QLabel(QString::fromStdString(about_version_line()), this);
  version->setObjectName("lblVersion");
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("cmdOK");
  // Default button, so Enter closes the dialog.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->addWidget(title);
  texts->addWidget(version);
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  // Stretch factor 1 gives the texts the spare width beside the icon.
  top->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  plcresources::fit_caption(this);
}

}  // namespace editorshared
