// Dialog 144, "connected": the destination's title and number, closed by
// OK, its close box or, without any input, after 5 s.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/timers.h"

namespace modem {

inline constexpr int kConfirmDialogId = 144;
inline constexpr int kConfirmTitle = 1010;
inline constexpr int kConfirmNumber = 1011;
inline constexpr int kConfirmOk = 1;
inline constexpr int kConfirmTimer = 10;
inline constexpr std::uint32_t kConfirmTimeoutMs = 5000;

class ConnectConfirmDialog final : public TimerClient {
 public:
  ConnectConfirmDialog(std::string title, std::string number, Timers& timers);
  ~ConnectConfirmDialog() override;

  void open();
  void press_ok() { finish(); }
  void close_box() { finish(); }
  void on_timer(int id) override;

  const std::string& title() const { return title_; }
  const std::string& number() const { return number_; }
  std::optional<int> end_code() const { return end_; }
  // Called once the dialog has ended, however it ended.
  void set_end_handler(std::function<void()> handler) { on_end_ = std::move(handler); }

 private:
  void finish();

  std::string title_;
  std::string number_;
  Timers& timers_;
  bool running_ = false;
  std::optional<int> end_;
  std::function<void()> on_end_;
};

}  // namespace modem
