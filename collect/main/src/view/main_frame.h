// The frame's window: a fixed-size window with a caption, a system menu and
// a minimise box, no menu bar, that shows the program's picture while it
// starts and is minimised afterwards; a click on the picture minimises it.
// Closing it (its close button, or a close message to the frame) asks the
// application to close and lets the window go.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "app/environment.h"

namespace tavro {

class MainFrame : public QWidget, public FrameView {
 public:
  explicit MainFrame(std::function<void()> on_close);

  void show_normal() override;
  void minimise() override;
  void set_caption(const std::string& caption) override;
  bool close_window() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> on_close_;
  QPixmap picture_;
};

// Boxes of the windowed program: a modal error box and a modal question
// (OK and Cancel, Cancel the default), their buttons named in the
// program's language.
class WindowedEnvironment : public HeadlessEnvironment {
 public:
  void error_box(const std::string& text, const std::string& caption) override;
  bool question_box(const std::string& text, const std::string& caption) override;
  bool asks_questions() const override { return true; }
  void set_language(std::int16_t language) override;

 private:
  std::int16_t language_ = 1;
};

}  // namespace tavro
