/*
 * Publishes the endpoint on an event loop the object owns, and a Qt read notifier on that loop's
 * descriptor dispatches its messages.
 */
#include "qt_endpoint.h"

namespace plcresources {

std::unique_ptr<QtEndpoint> QtEndpoint::publish(std::string_view name, std::string_view class_name,
                                                platform::Endpoint::Handler handler) {
  std::unique_ptr<QtEndpoint> served(new QtEndpoint);
  auto endpoint = platform::Endpoint::publish(name, class_name, served->loop_, std::move(handler));
  if (!endpoint) return nullptr;
  served->endpoint_ = std::move(*endpoint);
  served->notifier_ = std::make_unique<QSocketNotifier>(served->loop_.fd(), QSocketNotifier::Read);
  QtEndpoint* self = served.get();
  // A raw self suffices: the notifier is destroyed with the object, before the loop.
  QObject::connect(served->notifier_.get(), &QSocketNotifier::activated, [self] { self->loop_.dispatch(0); });
  return served;
}

}  // namespace plcresources
