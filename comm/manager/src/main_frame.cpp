#include "main_frame.h"

#include "plclink/codes.h"
#include "plclink/object_names.h"

namespace commmanager {

using namespace plclink;

CMainFrame::CMainFrame(int manager, const ManagerTiming& timing, const LineCatalog& lines,
                       platform::EventLoop& loop)
    : manager_(manager), timing_(timing), loop_(loop), port_(manager, timing, lines) {
  // A dial's wait runs the loop's events, so that its dialog can be
  // cancelled; a request arriving meanwhile is refused by the port.
  port_.set_event_pump([this] { return loop_.dispatch(0); });
}

CMainFrame::~CMainFrame() {
  Destroy();
}

platform::Status CMainFrame::Create() {
  auto endpoint = platform::Endpoint::publish(
      numbered_name(kManagerEndpointPrefix, manager_), kManagerEndpointClass, loop_,
      [this](const platform::IncomingMessage& message) { return WindowProc(message); });
  if (!endpoint) return endpoint.error();
  endpoint_ = std::move(endpoint.value());
  StartTimer();
  return {};
}

void CMainFrame::Destroy() {
  KillTimer();
  endpoint_.reset();
}

platform::EndpointId CMainFrame::id() const {
  return endpoint_ ? endpoint_->id() : 0;
}

std::int32_t CMainFrame::WindowProc(const platform::IncomingMessage& message) {
  switch (message.message) {
    case platform::kMsgCopyData:
      if (!message.has_data) return kErrBadArgument;
      return OnCopyData(message.data_kind, message.data, message.wparam);
    case platform::kMsgClose:
      loop_.quit();
      return 0;
    default:
      return 0;
  }
}

std::int32_t CMainFrame::OnCopyData(std::uint32_t kind, std::span<const std::byte> data,
                                       std::uint32_t sender) {
  // A dial waits for its modem in a loop of its own; no client check may
  // run meanwhile. (A request refused because one is being served leaves
  // the timer to the one being served.)
  const bool dial = kind == REQ_DIAL && !port_.dispatching();
  if (dial) KillTimer();
  int result = port_.Dispatch(kind, data, sender);
  if (kind == REQ_CLOSE && result == kMgrLastClientClosed) result = kOk;
  if (result == kOk) result = MGR_SUCCESS;
  // A failed open leaves the timer running: the client check of the tasks
  // that are open goes on, and so does the idle clock.
  if (dial) StartTimer();
  return result;
}

void CMainFrame::OnTimer() {
  timer_ = 0;
  if (port_.CheckClients() == 1) {
    loop_.quit();
    return;
  }
  StartTimer();
}

void CMainFrame::StartTimer() {
  if (timer_ != 0) return;
  timer_ = loop_.add_single_shot(timing_.tick_ms, [this] { OnTimer(); });
}

void CMainFrame::KillTimer() {
  if (timer_ == 0) return;
  loop_.remove_timer(timer_);
  timer_ = 0;
}

}  // namespace commmanager
