// CMainFrame: the manager's hidden frame, i.e. its published endpoint. It
// turns each copied-data request into a call of the port's dispatcher and
// runs the one-second timer of the client check.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "comm_port.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/result.h"

namespace commmanager {

class CMainFrame {
 public:
  CMainFrame(int manager, const ManagerTiming& timing, const LineCatalog& lines,
             platform::EventLoop& loop);
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Publishes the endpoint under the manager's name and starts the timer.
  platform::Status Create();
  // Withdraws the endpoint (and stops the timer).
  void Destroy();
  platform::EndpointId id() const;

  std::int32_t WindowProc(const platform::IncomingMessage& message);
  // A copied-data request from the window `sender`: the dispatcher's
  // result as the caller receives it (0 is sent as MGR_SUCCESS).
  std::int32_t OnCopyData(std::uint32_t kind, std::span<const std::byte> data,
                          std::uint32_t sender = 0);
  void OnTimer();

  bool timer_running() const { return timer_ != 0; }
  CCommPort& port() { return port_; }

 private:
  void StartTimer();
  void KillTimer();

  int manager_;
  ManagerTiming timing_;
  platform::EventLoop& loop_;
  CCommPort port_;
  platform::EventLoop::TimerId timer_ = 0;
  std::unique_ptr<platform::Endpoint> endpoint_;
};

}  // namespace commmanager
