// The simulated PLC run in-process: one PLC model behind the front ends a
// test asks for, each served from threads of its own.
//
//   plcsim::SimulatorOptions options;
//   options.pty = true;
//   options.tcp_server = plcsim::TcpAddress{"127.0.0.1", 0};
//   plcsim::Simulator sim(options);
//   ASSERT_TRUE(sim.start().ok());
//   sim.model().set_word(1, plcsim::Area::DT, 100, 0x1234);
//   sim.faults().add_text("no-answer command=RD");
//   ... talk to sim.pty_path() or 127.0.0.1:sim.tcp_port() ...
//   auto frames = sim.frame_log().entries();
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "plcsim/answer_hold.h"
#include "plcsim/fault_script.h"
#include "plcsim/frame_log.h"
#include "plcsim/image_device.h"
#include "plcsim/line_time.h"
#include "plcsim/modem.h"
#include "plcsim/plc_model.h"
#include "plcsim/responder.h"

namespace plcsim {

struct TcpAddress {
  std::string host = "127.0.0.1";
  // Server: 0 picks a free port below 32768, as a unit's port setting
  // takes (see Simulator::tcp_port).
  std::uint16_t port = 0;
};

// The baud rate the simulated PLC's serial port runs at (the suite's default
// line settings are 9600 baud). A frame that arrives while the program on
// the pseudo-terminal has set another rate goes unanswered, as on a real
// line, where it would arrive garbled.
inline constexpr std::uint32_t kDefaultBaud = 9600;
// The rate of a line that has none (a USB port): no rate is checked.
inline constexpr std::uint32_t kAnyBaud = 0;

struct SimulatorOptions {
  bool pty = false;                        // a pseudo-terminal playing the serial line
  bool modem = false;                      // with an AT-command modem in front of it
  // The pseudo-terminal stands for a PLC's USB port, which has no baud
  // rate: frames are answered whatever rate the line is set to.
  bool usb = false;
  std::uint32_t baud = kDefaultBaud;
  // The pseudo-terminal keeps a serial line's pace at `baud` (line_time.h);
  // without it, bytes cross at once.
  std::optional<LineTime> line_time;
  std::optional<TcpAddress> tcp_server;    // an Ethernet unit that PCs connect to
  std::optional<TcpAddress> tcp_client;    // an Ethernet unit that connects to a PC in server mode
  // The unit's own address for tcp_client (empty: the system's choice), so
  // that units on one computer can be told apart by the PC (127.0.0.5).
  std::string tcp_client_from;
  // The core library's simulator link (simulator_link.h): registers in this
  // slot (1..99) with the two model keys and answers the texts passed to it.
  std::optional<int> link_slot;
  int link_first_key = 0;
  int link_second_key = 0;
  // An image device (image_device.h) listening for PCs.
  std::optional<TcpAddress> image_device;
  // A network board (board_service.h) served on this Unix socket.
  std::optional<std::filesystem::path> board;
};

class FrontEnd;

class Simulator {
 public:
  explicit Simulator(SimulatorOptions options = {});
  ~Simulator();  // stops
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Opens the front ends and starts serving. Fails (with nothing left
  // running) when one of them cannot be opened.
  platform::Status start();
  // Stops serving and closes every front end; waits for their threads.
  void stop();
  bool running() const { return !front_ends_.empty(); }

  // The slave side of the pseudo-terminal: what a program opens as its
  // serial port. Empty without a pseudo-terminal.
  std::filesystem::path pty_path() const { return pty_path_; }
  // The port the TCP server listens on; 0 without one.
  std::uint16_t tcp_port() const { return tcp_port_; }
  // The port the image device listens on; 0 without one.
  std::uint16_t image_device_port() const { return image_port_; }

  // True once the link has been asked to close (its close message).
  bool close_requested() const { return close_requested_; }

  // The baud rate of the serial line may change while running.
  void set_baud(std::uint32_t baud) { baud_ = baud; }
  std::uint32_t baud() const { return baud_; }

  PlcModel& model() { return model_; }
  FaultScript& faults() { return faults_; }
  FrameLog& frame_log() { return log_; }
  // The modem in front of the pseudo-terminal (with `modem` set): its dial
  // script, and the incoming calls and lost carriers a test brings about.
  Modem& modem() { return modem_; }
  // The image device's values and faults (with `image_device` set).
  ImageDevice& image_device() { return image_device_; }
  // The pseudo-terminal's scripted peer for what is no text frame
  // (responder.h); off until switched on.
  Responder& responder() { return responder_; }
  // The answers of the pseudo-terminal and of the Ethernet unit's
  // connections held back until a test releases them (answer_hold.h);
  // they go out at once until held.
  AnswerHold& answer_hold() { return answer_hold_; }

 private:
  SimulatorOptions options_;
  PlcModel model_;
  FaultScript faults_;
  FrameLog log_;
  Modem modem_{log_};
  ImageDevice image_device_;
  Responder responder_{log_};
  AnswerHold answer_hold_;
  std::uint16_t image_port_ = 0;
  std::atomic<std::uint32_t> baud_;
  std::atomic<std::uint32_t> next_channel_{1};
  std::atomic<bool> close_requested_{false};
  std::vector<std::unique_ptr<FrontEnd>> front_ends_;
  std::filesystem::path pty_path_;
  std::uint16_t tcp_port_ = 0;
};

}  // namespace plcsim
