#include "app/frame_endpoint.h"

#include <cstddef>
#include <system_error>
#include <vector>

namespace tavro {

namespace {

// A message as it travels to the main loop, with its own copy of the data.
struct Held {
  explicit Held(const platform::IncomingMessage& m) : message(m), data(m.data.begin(), m.data.end()) {
    message.data = data;
  }
  platform::IncomingMessage message;
  std::vector<std::byte> data;
};

}  // namespace

platform::Result<std::unique_ptr<FrameEndpoint>> FrameEndpoint::publish(std::string_view class_name,
                                                                        platform::EventLoop& main_loop,
                                                                        Arrival on_arrival, Handler handler) {
  std::unique_ptr<FrameEndpoint> frame(new FrameEndpoint);
  auto endpoint = platform::Endpoint::publish(
      "", class_name, frame->loop_,
      [&main_loop, open = frame->open_, on_arrival = std::move(on_arrival),
       handler = std::move(handler)](const platform::IncomingMessage& m) {
        on_arrival(m);
        auto held = std::make_shared<Held>(m);
        main_loop.post([open, handler, held] {
          if (open->load()) handler(held->message);
        });
        return 0;
      });
  if (!endpoint) return endpoint.error();
  frame->endpoint_ = std::move(*endpoint);
  try {
    frame->thread_ = std::thread([loop = &frame->loop_, &main_loop, open = frame->open_] {
      for (;;) {
        const int code = loop->run();
        if (!open->load()) return;
        // A quit posted to the frame ends the main loop, as it did when the
        // main loop served the frame.
        main_loop.quit(code);
      }
    });
  } catch (const std::system_error& e) {
    return platform::make_error(std::string("the frame's thread cannot be started: ") + e.what(), e.code().value());
  }
  return frame;
}

FrameEndpoint::~FrameEndpoint() {
  *open_ = false;
  if (thread_.joinable()) {
    loop_.quit(0);
    thread_.join();
  }
  endpoint_.reset();
}

}  // namespace tavro
