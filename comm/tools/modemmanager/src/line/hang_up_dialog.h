// Dialog 145: hangs the modem line up in agreement with the other
// programs' tasks on it. It asks every task that watches the line to let
// it go, polls every second until all have, and after 300 s lets the user
// force them; then the call is hung up (QorTelClose with the hang-up
// command) and the requests are cleared.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "plclink/records.h"
#include "ui/prompts.h"
#include "ui/timers.h"

namespace modemmanager {

inline constexpr int kHangUpMessage = 1013;
inline constexpr int kHangUpForce = 1014;
inline constexpr int kHangUpPollTimer = 20;
inline constexpr int kHangUpForceTimer = 21;
inline constexpr std::uint32_t kHangUpPollMs = 1000;
inline constexpr std::uint32_t kForceAfterMs = 300000;

class HangUpDialog final : public modem::TimerClient {
 public:
  HangUpDialog(const plclink::OpenRecord& record, std::string hang_up_command,
               modem::Timers& timers, modem::Prompts& prompts);
  ~HangUpDialog() override;

  void open();
  void on_timer(int id) override;
  void press_force();

  const std::string& message() const { return message_; }
  bool force_shown() const { return force_shown_; }
  bool ready() const { return ready_; }
  // QorTelClose's result once the line was hung up.
  std::optional<int> end_code() const { return end_; }
  // Called after each change of the message, the force button or the end.
  void set_change_handler(std::function<void()> handler) { on_change_ = std::move(handler); }

 private:
  void hang_up();
  void changed() {
    if (on_change_) on_change_();
  }

  plclink::OpenRecord record_;
  std::string command_;
  modem::Timers& timers_;
  modem::Prompts& prompts_;
  std::string message_;
  bool ready_ = false;
  bool force_shown_ = false;
  bool opened_ = false;
  std::optional<int> end_;
  std::function<void()> on_change_;
};

}  // namespace modemmanager
