/*
 * Draws a MessageWindowModel as a dialog of one sunken text label and one default button, titled
 * and named from the channel's info. The view keeps no copy of the model's state: refresh copies
 * the text, caption and button visibility across, and must be called after each change to the
 * model.
 */
#include "qt/message_view.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/text.h"

namespace msgwindow {

MessageView::MessageView(MessageWindowModel& model, QWidget* parent)
    : QDialog(parent), model_(model), text_(new QLabel(this)), button_(new QPushButton(this)) {
  setObjectName(model.info().class_name);
  setWindowTitle(QString::fromUtf8(model.info().caption));
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(model.info().channel == kChannelError ? 8 : 9);
  setFont(font);
  // These object names let callers find the controls with findChild.
  text_->setObjectName("1001");
  text_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  text_->setTextFormat(Qt::PlainText);
  text_->setMinimumWidth(420);
  button_->setObjectName("1000");
  button_->setDefault(true);
  auto* row = new QHBoxLayout(this);
  row->addWidget(text_, 1);
  row->addWidget(button_);
  connect(button_, &QPushButton::clicked, this, [this] {
    // The model hears of the press before done closes the dialog and emits finished.
    model_.press();
    done(2);
  });
  refresh();
}

void MessageView::refresh() {
  // The model's text is CP932; it is converted to UTF-8 for Qt, lossily.
  text_->setText(QString::fromStdString(platform::cp932_to_utf8_lossy(model_.text())));
  button_->setText(QString::fromUtf8(model_.button_caption()));
  button_->setVisible(model_.button_shown());
}

}  // namespace msgwindow
