/*
 * Runs the library's message boxes modally over the window in front, converting caption and text
 * from the resource code page to UTF-8 for Qt.
 */
#include "qt/boxes.h"

#include <QApplication>

#include "box_language.h"
#include "frame/library_state.h"
#include "platform/text.h"

namespace commsetup {

QWidget* front_window() {
  // A modal dialog wins, so a box raised from inside a dialog stays over it. The result is null
  // when no window is active, and the box then has no parent.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

QMessageBox::StandardButton run_box(QMessageBox::Icon icon, const char* name, const std::string& caption,
                                    const std::string& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, QString::fromStdString(platform::cp932_to_utf8_lossy(caption)),
                  QString::fromStdString(platform::cp932_to_utf8_lossy(text)), buttons, front_window());
  box.setObjectName(name);
  plcresources::set_box_language(box, run_language());
  // exec() returns the pressed StandardButton as an int, which is cast back here.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace commsetup
