// Another program that holds a lock, and the user of a window whose
// thread waits for it: the window that says so is looked at, the program's
// own window is made to paint meanwhile, and then the user gives the wait
// up or the other program lets go. Header only: for Qt tests.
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

#include "testsupport/child.h"

namespace testsupport {

// A child process that takes a lock through `take` and, while `take` holds
// it, runs the function it is given (which says so and waits to be let go).
// `take` returns whether it had the lock.
class LockHolder {
 public:
  using Take = std::function<bool(const std::function<void()>& while_held)>;
  explicit LockHolder(Take take)
      : child_([this, take] {
          return take([this] {
                   holding_.send();
                   leave_.receive(120000);
                 })
                     ? 0
                     : 1;
        }) {}
  // Whether the child has the lock (it waits for it at most 30 s).
  bool holding() { return holding_.receive(30000).has_value(); }
  void let_go() { leave_.send(); }
  // The child's exit code once it ended.
  std::optional<int> ended() { return child_.wait(); }

 private:
  Pipe holding_, leave_;
  Child child_;
};

// A LockHolder of the lock a `Lock(args...)` takes; the lock converts to
// whether it was had.
template <typename Lock, typename... Args>
LockHolder holding(Args... args) {
  return LockHolder([args...](const std::function<void()>& while_held) {
    Lock lock(args...);
    if (!lock) return false;
    while_held();
    return true;
  });
}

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
