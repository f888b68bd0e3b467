// Drives a modal window from a test while the window's own loop runs.
// Header only: for Qt tests, which link Qt themselves.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace testsupport {

// Runs `act` on the modal window named `name` once it is shown (a timer
// polls while the dialog's own loop runs); the flag tells it ran. The
// polling gives up after 20 s so that a window that never opens leaves no
// timer behind; the test then fails on the flag.
inline std::shared_ptr<bool> when_shown(const QString& name, std::function<void(QWidget*)> act) {
  auto done = std::make_shared<bool>(false);
  auto* poll = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [=] {
    QWidget* w = QApplication::activeModalWidget();
    if (w != nullptr && w->objectName() == name && w->isVisible()) {
      poll->stop();
      poll->deleteLater();
      *done = true;
      act(w);
    } else if (clock->elapsed() > 20000) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(5);
  return done;
}

}  // namespace testsupport
