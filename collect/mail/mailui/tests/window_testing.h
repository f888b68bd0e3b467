// For the window tests of the mail settings programs: the one application
// object of the test process, and a window's controls by their ids.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QWidget>

namespace mailui_test {

inline QApplication& app() {
  static int argc = 1;
  static char name[] = "mail_window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

// The control `id` of `window` (its object name), failing the test when
// there is none.
template <typename T>
T* control(QWidget& window, int id) {
  T* found = window.findChild<T*>(QString::number(id));
  EXPECT_NE(found, nullptr) << id;
  return found;
}

}  // namespace mailui_test
