// The front ends of the simulator: each one moves bytes between a line and
// its Channel on threads of its own until stop().
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <memory>
#include <optional>
#include <string>

#include "platform/result.h"
#include "platform/socket.h"
#include "plcsim/answer_hold.h"
#include "plcsim/channel.h"
#include "plcsim/fault_script.h"
#include "plcsim/frame_log.h"
#include "plcsim/line_time.h"
#include "plcsim/modem.h"
#include "plcsim/plc_model.h"
#include "plcsim/responder.h"
#include "plcsim/simulator.h"

namespace plcsim {

struct FrontEndContext {
  PlcModel& model;
  FaultScript& faults;
  FrameLog& log;
  std::atomic<std::uint32_t>& next_channel;
  std::atomic<std::uint32_t>& baud;
  std::atomic<bool>& close_requested;
  Modem* modem = nullptr;  // the modem in front of the pseudo-terminal, if any
  std::optional<LineTime> line_time;  // the pseudo-terminal keeps a serial line's pace
  Responder* responder = nullptr;     // the pseudo-terminal's scripted peer, when switched on
  AnswerHold* answer_hold = nullptr;  // the pseudo-terminal's answers, held back by a test
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Ends the threads and closes the line; returns when they are gone.
  virtual void stop() = 0;
};

// How often a serving thread looks at its stop flag while waiting for data.
inline constexpr std::uint32_t kPollMs = 20;

// Sleeps `ms` in short steps; false when `stopping` came up meanwhile.
bool sleep_unless(const std::atomic<bool>& stopping, std::uint32_t ms);

// Sends the bytes of an answer after its delay, in pieces with a pause
// after each when it asks for that; false when a send failed or `stopping`
// came up.
bool send_outcome(const Outcome& outcome, const std::function<bool(std::string_view)>& send,
                  const std::atomic<bool>& stopping);

platform::Result<std::unique_ptr<FrontEnd>> open_pty_front_end(const FrontEndContext& context,
                                                               std::filesystem::path& slave_path);
platform::Result<std::unique_ptr<FrontEnd>> open_tcp_server(const FrontEndContext& context,
                                                            const TcpAddress& address,
                                                            std::uint16_t& port);
platform::Result<std::unique_ptr<FrontEnd>> open_link_front_end(const FrontEndContext& context,
                                                                int slot, int first_key,
                                                                int second_key);
// `from`: the unit's own address (empty: the system's choice).
platform::Result<std::unique_ptr<FrontEnd>> open_tcp_client(const FrontEndContext& context,
                                                            const TcpAddress& address, const std::string& from);

// The network board serving on the Unix socket `path`.
platform::Result<std::unique_ptr<FrontEnd>> open_board_front_end(
    const FrontEndContext& context, const std::filesystem::path& path);

class ImageDevice;
// Listens on a free port that a PC's unit port setting can name (1 to
// 32767; the system's own choice of a free port lies above it).
platform::Result<platform::TcpListener> listen_on_a_unit_port(const std::string& host);

// The image device listening on `address` (port 0: a free one that a unit port setting can name, into `port`).
platform::Result<std::unique_ptr<FrontEnd>> open_image_device(ImageDevice& device,
                                                              const TcpAddress& address,
                                                              std::uint16_t& port);

}  // namespace plcsim
