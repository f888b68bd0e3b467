#include "editorshared/qt/input_window.h"

#include <QVBoxLayout>
#include <QValidator>

namespace editorshared {

InputWindow::InputWindow(InputPageModel& model, const QString& name, const QFont& font,
                         QWidget* parent, const InputWindowTexts& texts)
    : FormWindow(model, name, font, parent), model_(model) {
  number_ = label("lblNumber", QString());
  event_ = new QCheckBox(caption_of("EventFlag", "Caption0", texts.event), this);
  event_->setObjectName("chkEvent");
  fields_ = new QGridLayout;

  buttons_ = new QHBoxLayout;
  buttons_->addWidget(button("cmdPageUp", caption_of("Button", "PageUp", texts.page_up),
                             [this] { model_.page_up(); }));
  buttons_->addWidget(button("cmdPageDown", caption_of("Button", "PageDown", texts.page_down),
                             [this] { model_.page_down(); }));
  buttons_->addStretch();
  buttons_->addWidget(
      button("cmdExit", caption_of("Button", "Exit", texts.exit), [this] { close(); }));
  buttons_->addWidget(
      button("cmdHelp", caption_of("Button", "Help", texts.help), [this] { model_.help(); }));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields_);
  layout->addLayout(buttons_);
  layout->addWidget(message_);
}

void InputWindow::load() {
  model_.load();
  refresh();
}

void InputWindow::refresh() {
  number_->setText(QString::number(model_.item() + 1));
  FormWindow::refresh();
}

}  // namespace editorshared
