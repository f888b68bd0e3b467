// The library's message boxes: over the window in front, named for the
// tests ("warning", "notice", "question"), their buttons in the run's
// language.
#pragma once

#include <QMessageBox>
#include <string>

class QWidget;

namespace commsetup {

// The modal window in front, else the active one.
QWidget* front_window();

// Runs the box; the button pressed.
QMessageBox::StandardButton run_box(QMessageBox::Icon icon, const char* name, const std::string& caption,
                                    const std::string& text, QMessageBox::StandardButtons buttons);

}  // namespace commsetup
