// An endpoint served on the Qt loop of the calling thread: the endpoint's
// own event loop is watched by a socket notifier, so its messages are
// handled between the window's events (modal loops included).
#pragma once

#include <QSocketNotifier>
#include <memory>
#include <string_view>

#include "platform/endpoint.h"
#include "platform/event_loop.h"

namespace plcresources {

class QtEndpoint {
 public:
  // The endpoint `name` of class `class_name`, or nullptr when it cannot
  // be published (a live one of that name exists).
  static std::unique_ptr<QtEndpoint> publish(std::string_view name, std::string_view class_name,
                                             platform::Endpoint::Handler handler);
  QtEndpoint(const QtEndpoint&) = delete;
  QtEndpoint& operator=(const QtEndpoint&) = delete;

  platform::EndpointId id() const { return endpoint_->id(); }

 private:
  QtEndpoint() = default;

  // Destroyed in reverse: the notifier, then the endpoint, then its loop.
  platform::EventLoop loop_;
  std::unique_ptr<platform::Endpoint> endpoint_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace plcresources
