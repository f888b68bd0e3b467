// One message window as the program runs it: the model, the view and the
// endpoint sheetlink posts to, registered for the window's lifetime.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "message_window.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "qt/message_view.h"

namespace msgwindow {

class MessageWindowSession {
 public:
  // `on_end` runs once when the window is gone (button, close message,
  // or closed by the user).
  MessageWindowSession(std::int16_t channel, std::int32_t base, SheetPort& sheet, platform::EventLoop& loop,
                       std::function<void()> on_end);
  ~MessageWindowSession();

  // Publishes the endpoint, registers it and shows the window; false when
  // the endpoint cannot be made.
  bool open();

  MessageWindowModel& model() { return model_; }
  MessageView& view() { return *view_; }
  bool ended() const { return ended_; }

 private:
  std::int32_t serve(const platform::IncomingMessage& message);
  void end();

  MessageWindowModel model_;
  platform::EventLoop& loop_;
  std::function<void()> on_end_;
  std::unique_ptr<MessageView> view_;
  std::unique_ptr<platform::Endpoint> endpoint_;
  bool ended_ = false;
};

// sheetlink itself.
class SheetlinkPort : public SheetPort {
 public:
  void set_window(std::int16_t channel, std::uint32_t window) override;
  void get_message(std::span<char> record) override;
  void acknowledge(std::int16_t channel) override;
};

// The base of the private messages from the work folder's TAVRO.INI.
std::int32_t configured_message_base();

}  // namespace msgwindow
