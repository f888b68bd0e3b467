// The menu bar runs once per user: its endpoint of class "W_ICMENU" is
// the mark. A second start asks the first to come to the front.
#pragma once

#include <functional>
#include <memory>

#include "platform/endpoint.h"
#include "platform/event_loop.h"

namespace menulist {

inline constexpr std::uint32_t kRaiseMessage = platform::kMsgUser + 1;

// The mark, served from `loop`; nullptr when another instance holds it.
std::unique_ptr<platform::Endpoint> claim_instance(platform::EventLoop& loop, std::function<void()> on_raise);

// Asks the instance that holds the mark to come to the front; false when
// none runs.
bool raise_running_instance();

}  // namespace menulist
