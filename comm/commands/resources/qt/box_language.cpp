#include "box_language.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace plcresources {

namespace {

constexpr int kJapanese = 0;

}  // namespace

void use_toolkit_language(int language) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  // One translator for the whole program, whichever of its modules asked
  // first: found again by its name.
  static const QString kName = QStringLiteral("plcsuite toolkit translator");
  auto* installed = application->findChild<QTranslator*>(kName, Qt::FindDirectChildrenOnly);
  if (language != kJapanese) {
    if (installed != nullptr) {
      QCoreApplication::removeTranslator(installed);
      delete installed;
    }
    return;
  }
  if (installed != nullptr) return;
  auto* translator = new QTranslator(application);
  translator->setObjectName(kName);
  if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    // Not installed here: the toolkit's dialogs stay English.
    delete translator;
  }
}

void set_box_language(QMessageBox& box, int language) {
  if (language != kJapanese) return;
  const struct {
    QMessageBox::StandardButton button;
    const char* text;
  } names[] = {
      {QMessageBox::Ok, "OK"},
      {QMessageBox::Yes, "はい(&Y)"},
      {QMessageBox::No, "いいえ(&N)"},
      {QMessageBox::Cancel, "ｷｬﾝｾﾙ"},
  };
  for (const auto& n : names) {
    if (QAbstractButton* b = box.button(n.button)) b->setText(QString::fromUtf8(n.text));
  }
}

}  // namespace plcresources
