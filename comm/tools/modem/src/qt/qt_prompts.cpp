/*
 * Connects the models' message boxes and timers to Qt. QtPrompts::ask turns a Prompt's icon,
 * buttons and default answer into a modal QMessageBox with texts converted from the Japanese code
 * page, then maps the pressed button back to an Answer. QtTimers keeps one QTimer per client and
 * id in a map: start makes the timer on first use and connects its timeout to the client's
 * on_timer, and stop removes the entry and defers the timer's deletion. QtResourceMessageBox shows
 * the resource loader's text in an information box with no owner window.
 */
#include "qt/qt_prompts.h"

#include <QMessageBox>
#include <string>

#include "box_language.h"
#include "qt/dialog_font.h"
#include "qt/display_text.h"

namespace modem_qt {
namespace {

// Maps each model icon to Qt's; Icon::none leaves the switch and gives NoIcon.
QMessageBox::Icon box_icon(modem::Icon icon) {
  switch (icon) {
    case modem::Icon::stop: return QMessageBox::Critical;
    case modem::Icon::exclamation: return QMessageBox::Warning;
    case modem::Icon::question: return QMessageBox::Question;
    case modem::Icon::information: return QMessageBox::Information;
    case modem::Icon::none: break;
  }
  return QMessageBox::NoIcon;
}

// Here used only for the default button; the trailing Ok covers a value outside the four
// enumerators.
QMessageBox::StandardButton button_of(modem::Answer answer) {
  switch (answer) {
    case modem::Answer::ok: return QMessageBox::Ok;
    case modem::Answer::cancel: return QMessageBox::Cancel;
    case modem::Answer::yes: return QMessageBox::Yes;
    case modem::Answer::no: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

}  // namespace

modem::Answer QtPrompts::ask(const modem::Prompt& prompt) {
  // The box starts with no buttons so only the set chosen below appears; parent_ is a QPointer, so
  // it is null once that widget has been destroyed.
  QMessageBox box(box_icon(prompt.icon), to_qt(prompt.caption), to_qt(prompt.text),
                  QMessageBox::NoButton, parent_);
  switch (prompt.buttons) {
    case modem::Buttons::ok: box.setStandardButtons(QMessageBox::Ok); break;
    case modem::Buttons::ok_cancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case modem::Buttons::yes_no: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case modem::Buttons::yes_no_cancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  plcresources::set_box_language(box, dialog_language());
  // The default answer should be one of the buttons set above.
  box.setDefaultButton(button_of(prompt.default_answer));
  // exec blocks in a nested event loop and returns the pressed standard button.
  switch (box.exec()) {
    case QMessageBox::Yes: return modem::Answer::yes;
    case QMessageBox::No: return modem::Answer::no;
    case QMessageBox::Cancel: return modem::Answer::cancel;
    case QMessageBox::Ok: return modem::Answer::ok;
    // Any other result falls to the return below: a yes_no box has no Cancel, so it answers no,
    // while ok, ok_cancel and yes_no_cancel answer cancel.
    default: break;
  }
  // Escape or the close box.
  return prompt.buttons == modem::Buttons::yes_no ? modem::Answer::no : modem::Answer::cancel;
}

void QtResourceMessageBox::show_ok(std::string_view text) {
  QMessageBox::information(nullptr, QString(), to_qt(std::string(text)));
}

// Deletes each timer still in the map; stop erases the timers it passes to deleteLater, so none is
// deleted twice.
QtTimers::~QtTimers() {
  for (auto& [key, timer] : timers_) delete timer;
}

void QtTimers::start(modem::TimerClient& client, int id, std::uint32_t interval_ms) {
  // operator[] adds a null slot for a new client and id, so the first start makes the timer and
  // later starts reuse it; e.g. start(c, 1, 5000) then start(c, 1, 1000) restarts that one timer
  // at 1000 ms.
  QTimer*& timer = timers_[{&client, id}];
  if (timer == nullptr) {
    timer = new QTimer;
    modem::TimerClient* target = &client;
    // The lambda holds the client pointer, so the client must stop its timers before it is
    // destroyed.
    QObject::connect(timer, &QTimer::timeout, [target, id] { target->on_timer(id); });
  }
  timer->start(static_cast<int>(interval_ms));
}

void QtTimers::stop(modem::TimerClient& client, int id) {
  const auto it = timers_.find({&client, id});
  // Stopping a timer never started, or already stopped, does nothing.
  if (it == timers_.end()) return;
  it->second->stop();
  // The client may stop its timer inside the timer's own call: the timer
  // goes once that call has returned.
  it->second->deleteLater();
  // Erasing the entry lets a later start for the same pair make a fresh timer.
  timers_.erase(it);
}

}  // namespace modem_qt
