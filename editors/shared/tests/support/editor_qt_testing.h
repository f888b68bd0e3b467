// What the offscreen window tests of the settings editors share: the
// application, finding a control by its name, clicking and typing as a
// user does, and the message line's colour.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace editorshared_test {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "editor_qt_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's input devices do not outlive the exit handlers.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

template <typename T>
T* child(QWidget* window, const char* name) {
  T* c = window->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

inline void click(QWidget* window, const char* name) {
  QTest::mouseClick(child<QPushButton>(window, name), Qt::LeftButton);
}

// Focuses a box (its text selected, as a click into it does) and types.
inline void type_into(QWidget* window, const char* name, const QString& text) {
  auto* box = child<QLineEdit>(window, name);
  box->setFocus(Qt::TabFocusReason);
  box->selectAll();
  QTest::keyClicks(box, text);
}

// The label's text when it is shown in red.
inline QString red_text(QLabel* label) {
  return label->styleSheet().contains("#ff0000") ? label->text()
                                                 : QString("(not red) ") + label->text();
}

}  // namespace editorshared_test
