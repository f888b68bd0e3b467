// The user of a window whose thread waits for a lock another program holds
// (testsupport/lock_holder.h): the window that says so is looked at, the
// program's own window is made to paint meanwhile, and then the user gives
// the wait up or the other program lets go. Header only: for Qt tests.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "testsupport/lock_holder.h"

namespace testsupport {

// What the user does once the wait window shows and the program's window
// has painted under it.
enum class WaitAnswer { cancel, let_holder_go };

// Plays the user while a lock wait of the test's thread runs: started
// before the command that waits, it polls from the wait's own loop. A
// program that shows no window of its own while it waits (it writes after
// its dialog closed) passes none: the wait window alone is looked at.
class LockWaitPlayer : public QObject {
 public:
  LockWaitPlayer(QWidget* program_window, WaitAnswer answer, LockHolder& holder)
      : window_(program_window), answer_(answer), holder_(holder) {
    if (window_) window_->installEventFilter(this);
    connect(&poll_, &QTimer::timeout, this, [this] { look(); });
    clock_.start();
    poll_.start(5);
  }
  ~LockWaitPlayer() override {
    if (window_) window_->removeEventFilter(this);
  }

  // The text the wait window showed ("" while it never showed).
  QString shown_text;
  // The program's window painted while the wait window was up.
  bool painted_while_waiting = false;
  // The answer was given.
  bool answered = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint) ++paints_;
    return false;
  }

 private:
  // The object names the suite's wait window has.
  static QWidget* wait_window() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == QLatin1String("LockWait") && w->isVisible()) return w;
    }
    return nullptr;
  }

  void look() {
    if (clock_.elapsed() > 60000) {
      poll_.stop();
      return;
    }
    QWidget* wait = wait_window();
    if (wait == nullptr) return;
    if (shown_text.isEmpty()) {
      if (auto* text = wait->findChild<QLabel*>(QStringLiteral("LockWaitText"))) shown_text = text->text();
      paints_before_ = paints_;
      if (window_) {
        window_->update();
        return;
      }
    }
    if (window_) {
      if (paints_ == paints_before_) return;
      painted_while_waiting = true;
    }
    poll_.stop();
    answered = true;
    if (answer_ == WaitAnswer::let_holder_go) {
      holder_.let_go();
    } else if (auto* cancel = wait->findChild<QAbstractButton*>(QStringLiteral("LockWaitCancel"))) {
      cancel->click();
    }
  }

  QPointer<QWidget> window_;
  WaitAnswer answer_;
  LockHolder& holder_;
  QTimer poll_;
  QElapsedTimer clock_;
  int paints_ = 0;
  int paints_before_ = 0;
};

}  // namespace testsupport
