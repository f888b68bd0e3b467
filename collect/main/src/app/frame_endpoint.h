// The frame's endpoint, served on a thread of its own, so that a message
// reaches the program at once even while the main loop waits on a PLC that
// does not answer. Each message is seen first on that thread (`on_arrival`,
// which must not wait on the main loop), then handed to the frame's handler
// on the main loop, in the order the messages came. A sender that waits is
// answered 0 at once: the frame answers nothing else. A posted quit ends the
// main loop.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/result.h"

namespace tavro {

class FrameEndpoint {
 public:
  using Arrival = std::function<void(const platform::IncomingMessage&)>;
  using Handler = std::function<void(const platform::IncomingMessage&)>;

  // Published without a name, reachable through its id.
  static platform::Result<std::unique_ptr<FrameEndpoint>> publish(std::string_view class_name,
                                                                  platform::EventLoop& main_loop,
                                                                  Arrival on_arrival, Handler handler);
  // The endpoint goes and its thread ends; messages not yet handed to the
  // handler are dropped. On the main loop's thread.
  ~FrameEndpoint();
  FrameEndpoint(const FrameEndpoint&) = delete;
  FrameEndpoint& operator=(const FrameEndpoint&) = delete;

  platform::EndpointId id() const { return endpoint_->id(); }

 private:
  FrameEndpoint() = default;

  platform::EventLoop loop_;
  std::unique_ptr<platform::Endpoint> endpoint_;
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace tavro
