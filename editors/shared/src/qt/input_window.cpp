#include "editorshared/qt/input_window.h"

#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QValidator>

#include "editorshared/qt/qt_text.h"

namespace editorshared {

// Lays out a paged input form on FormWindow: an item number label, an event check box, a grid for
// the page's fields, a row of page-up, page-down, exit and help buttons, and the status line
// below. make_switched adds four switch-and-device-box pairs, a no-limit check box and a contact
// device list. All are bound to a SwitchedFields object that must outlive the window.
// show_switched and show_switched_states copy its values and locks into the controls.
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
  // Exit closes the window, so the model's close decides as it does for the close button.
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

void InputWindow::make_switched(SwitchedFields& fields, std::span<const std::string> captions,
                                const std::array<std::size_t, kSwitchedDevices>& device_chars,
                                const std::vector<std::string>& devices,
                                std::function<void(bool)> set_no_limit) {
  // The caption of each switch among `captions`.
  constexpr std::size_t kSwitchCaption[kSwitchedDevices] = {0, 0, 2, 2};
  // Switches 0 and 1 take captions[0], 2 and 3 take captions[2]; captions[1] names the no-limit
  // box, so captions needs three entries.
  switched_fields_ = &fields;
  for (std::size_t i = 0; i < kSwitchedDevices; ++i) {
    QCheckBox* box = new QCheckBox(to_qt(captions[kSwitchCaption[i]]), this);
    box->setObjectName("chkTrigger" + QString::number(i));
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
      // A switch writes the model directly and only updates locks and states, without a full
      // refresh.
      switched_fields_->switched(i) = on;
      show_states();
    });
    switched_.switches[i] = box;
    switched_.devices[i] =
        text_box(kSwitchedBoxes[i], BoxKind::device_number, device_chars[i], fields.device_text(i));
    switched_.devices[i]->setAlignment(Qt::AlignRight);
  }
  switched_.no_limit = new QCheckBox(to_qt(captions[1]), this);
  switched_.no_limit->setObjectName("chkTime");
  // Runs through act, so the whole window refreshes after set runs.
  connect(switched_.no_limit, &QCheckBox::toggled, this,
          [this, set = std::move(set_no_limit)](bool on) { act([&] { set(on); }); });
  switched_.device = new QComboBox(this);
  switched_.device->setObjectName("cmbDevice");
  for (const std::string& name : devices) switched_.device->addItem(to_qt(name));
  // The chosen index becomes the contact device, with no refresh.
  connect(switched_.device, &QComboBox::currentIndexChanged, this,
          [this](int index) { switched_fields_->contact_device = index; });
}

void InputWindow::show_switched() {
  const SwitchedFields& f = *switched_fields_;
  for (std::size_t i = 0; i < kSwitchedDevices; ++i) {
    // Signals are blocked so that showing model values does not send them back through the
    // handlers.
    const QSignalBlocker blocker(switched_.switches[i]);
    switched_.switches[i]->setChecked(f.switched(i));
    set_box_text(switched_.devices[i], f.device_text(i));
  }
  {
    const QSignalBlocker blocker(switched_.no_limit);
    switched_.no_limit->setChecked(f.no_limit);
  }
  const QSignalBlocker blocker(switched_.device);
  // A kind that is no position of the list shows no device.
  switched_.device->setCurrentIndex(
      f.contact_device >= 0 && f.contact_device < switched_.device->count() ? f.contact_device
                                                                            : -1);
}

void InputWindow::show_switched_states() {
  const SwitchedFields& f = *switched_fields_;
  // A device box is locked while its switch is off.
  for (std::size_t i = 0; i < kSwitchedDevices; ++i) lock_box(switched_.devices[i], !f.switched(i));
  switched_.device->setEnabled(f.contact_on);
}

QHBoxLayout* InputWindow::row(std::initializer_list<QWidget*> widgets) {
  auto* box = new QHBoxLayout;
  for (QWidget* w : widgets) box->addWidget(w);
  // The stretch keeps the row's widgets left-aligned.
  box->addStretch();
  return box;
}

void InputWindow::refresh() {
  // Items count from 0, the label from 1.
  number_->setText(QString::number(model_.item() + 1));
  FormWindow::refresh();
}

}  // namespace editorshared
