#include "box_language.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QVariant>

namespace plcresources {

namespace {

constexpr int kJapanese = 0;
constexpr int kEnglish = 1;

// Kept on the application, so that every module of the program (each
// library keeps its own copy of this code) finds the same language.
constexpr const char* kLanguageProperty = "plcsuite_toolkit_language";

}  // namespace

void use_toolkit_language(int language) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  // One translator for the whole program, whichever of its modules asked
  // first: found again by its name.
  static const QString kName = QStringLiteral("plcsuite toolkit translator");
  auto* installed = application->findChild<QTranslator*>(kName, Qt::FindDirectChildrenOnly);
  application->setProperty(kLanguageProperty, language == kJapanese ? kJapanese : kEnglish);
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

int toolkit_language() {
  const QCoreApplication* application = QCoreApplication::instance();
  const QVariant language = application != nullptr ? application->property(kLanguageProperty) : QVariant();
  return language.isValid() ? language.toInt() : kEnglish;
}

void set_box_language(QMessageBox& box, int language) {
  const struct {
    QMessageBox::StandardButton button;
    const char* japanese;
    const char* english;
  } names[] = {
      {QMessageBox::Ok, "OK", "OK"},
      {QMessageBox::Yes, "はい(&Y)", "&Yes"},
      {QMessageBox::No, "いいえ(&N)", "&No"},
      {QMessageBox::Cancel, "ｷｬﾝｾﾙ", "Cancel"},
  };
  for (const auto& n : names) {
    if (QAbstractButton* b = box.button(n.button)) {
      b->setText(QString::fromUtf8(language == kJapanese ? n.japanese : n.english));
    }
  }
}

}  // namespace plcresources
