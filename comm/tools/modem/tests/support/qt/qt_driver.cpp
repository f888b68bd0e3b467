/*
 * Drives Qt dialogs as a user would, on one QApplication that lives for the whole test program.
 * when_shown polls every 5 ms for a visible top-level window with a given object name and runs an
 * action on it once. The act helpers find a control by its id as object name and do nothing when
 * it is absent. They also emit the signals that the dialogs listen for but that programmatic
 * changes do not raise.
 */
#include "qt_driver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <memory>

namespace modem_qt_test {

QApplication& application() {
  static int argc = 1;
  static char name[] = "modem_qt_tests";
  static char* argv[] = {name, nullptr};
  // The offscreen platform is chosen only when the environment names no platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's input devices do not outlive the exit handlers.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

QWidget* top_window(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == name && w->isVisible()) return w;
  }
  return nullptr;
}

std::shared_ptr<bool> when_shown(const QString& name, std::function<void(QWidget*)> act,
                                 int timeout_ms) {
  auto done = std::make_shared<bool>(false);
  // The poll timer has no parent. It deletes itself once the window is found or the time runs out,
  // and on a time-out the flag stays false.
  auto* poll = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [=] {
    if (QWidget* w = top_window(name)) {
      // Polling stops before act runs, since act may start a modal event loop in which this timer
      // would otherwise fire again.
      poll->stop();
      poll->deleteLater();
      *done = true;
      act(w);
    } else if (clock->elapsed() > timeout_ms) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(5);
  return done;
}

void type_into(QWidget* window, int id, const QString& text) {
  auto* edit = control<QLineEdit>(window, id);
  if (edit == nullptr) return;
  edit->setFocus();
  edit->selectAll();
  // Backspace over the selected text clears the old contents before typing.
  QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &erase);
  for (QChar c : text) {
    // Each character arrives as a key press carrying its text, so it goes through the edit's own
    // key handling as typed input does.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(edit, &press);
  }
  // Leaving the edit.
  emit edit->editingFinished();
}

void click(QWidget* window, int id) {
  if (auto* button = control<QAbstractButton>(window, id)) button->click();
}

void choose(QWidget* window, int id, int index) {
  if (auto* combo = control<QComboBox>(window, id)) {
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, and the dialogs react only to activated.
    emit combo->activated(index);
  }
}

}  // namespace modem_qt_test
