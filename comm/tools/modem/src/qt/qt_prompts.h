// Message boxes and timers of the modem programs on Qt.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <utility>

#include "plcresources/message_box.h"
#include "ui/prompts.h"
#include "ui/timers.h"

namespace modem_qt {

class QtPrompts final : public modem::Prompts {
 public:
  explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
  void set_parent(QWidget* parent) { parent_ = parent; }
  modem::Answer ask(const modem::Prompt& prompt) override;

 private:
  QPointer<QWidget> parent_;
};

// The resource loader's message ("Can't find Resource DLL") as a box.
class QtResourceMessageBox final : public plcresources::MessageBox {
 public:
  void show_ok(std::string_view text) override;
};

class QtTimers final : public modem::Timers {
 public:
  ~QtTimers() override;
  void start(modem::TimerClient& client, int id, std::uint32_t interval_ms) override;
  void stop(modem::TimerClient& client, int id) override;

 private:
  std::map<std::pair<modem::TimerClient*, int>, QTimer*> timers_;
};

}  // namespace modem_qt
