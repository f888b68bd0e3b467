/*
 * Claims the once-per-user mark by publishing an endpoint under kInstanceClass whose handler runs
 * on_raise for kRaiseMessage. A later start that fails to claim finds that endpoint and posts
 * kRaiseMessage to it.
 */
#include "instance.h"

#include "menu_bar.h"

namespace menulist {

std::unique_ptr<platform::Endpoint> claim_instance(platform::EventLoop& loop, std::function<void()> on_raise) {
  auto endpoint = platform::Endpoint::publish(
      kInstanceClass, kInstanceClass, loop, [on_raise = std::move(on_raise)](const platform::IncomingMessage& m) {
        if (m.message == kRaiseMessage && on_raise) on_raise();
        return 0;
      });
  if (!endpoint) return nullptr;
  return std::move(*endpoint);
}

bool raise_running_instance() {
  const platform::EndpointId running = platform::find_endpoint(kInstanceClass, kInstanceClass);
  return running != 0 && platform::post_message(running, kRaiseMessage, 0, 0).ok();
}

}  // namespace menulist
