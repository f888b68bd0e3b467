// The message window: the text (control 1001) and the button (1000) in
// a fixed-pitch font, as the model says.
#pragma once

#include <QDialog>

#include "message_window.h"

class QLabel;
class QPushButton;

namespace msgwindow {

class MessageView : public QDialog {
 public:
  explicit MessageView(MessageWindowModel& model, QWidget* parent = nullptr);

  // Shows what the model holds now.
  void refresh();

 private:
  MessageWindowModel& model_;
  QLabel* text_;
  QPushButton* button_;
};

}  // namespace msgwindow
