// Playing a user on the offscreen platform: the test's QApplication, acts
// on a modal window once it shows, typing, clicking and choosing by the
// controls' object names (their ids).
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>
#include <functional>

namespace modem_qt_test {

QApplication& application();

// Runs `act` on the visible top-level window named `name` as soon as it is
// shown (polling the event loop, at most `timeout_ms`); true once it ran.
// The returned flag is set when `act` ran.
std::shared_ptr<bool> when_shown(const QString& name, std::function<void(QWidget*)> act,
                                 int timeout_ms = 20000);

QWidget* top_window(const QString& name);
// The control `id` of `window`.
template <typename T>
T* control(QWidget* window, int id) {
  return window->findChild<T*>(QString::number(id));
}
void type_into(QWidget* window, int id, const QString& text);
void click(QWidget* window, int id);
void choose(QWidget* window, int id, int index);  // a combo box item, as the user picks it

}  // namespace modem_qt_test
