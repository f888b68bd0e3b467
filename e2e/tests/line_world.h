// A caller's program "E2E" on one kind of line, with the built manager
// program serving its tasks and the bundled simulator behind the line: a
// serial line, the USB port, a modem, an Ethernet unit with and without
// the unit header (client mode), an Ethernet unit that connects to the
// manager (server mode), and a network-H board. Replies are waited for a
// second. The world closes its tasks and waits for its manager to end when
// it goes, so that the next world of the process gets a manager of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/endpoint.h"
#include "plclink/records.h"
#include "plcsim/simulator.h"

namespace e2e_test {

enum class Line { serial, usb, modem, ethernet, ethernet_bare, ethernet_server, board };

const char* line_name(Line line);
void PrintTo(Line line, std::ostream* out);

// Ethernet in client or server mode.
bool on_ethernet(Line line);

// What a frame that gets no reply costs: the re-sends and tries of the
// usual settings (one re-send on a serial line or modem, three tries on
// Ethernet), or none (the re-send counts at 0), so that a frame sent for
// one try fails after the line's time-out.
enum class Resends { usual, none };

class LineWorld {
 public:
  explicit LineWorld(Line line, Resends resends = Resends::usual);
  ~LineWorld();
  LineWorld(const LineWorld&) = delete;
  LineWorld& operator=(const LineWorld&) = delete;

  // The simulator and `count` tasks of "E2E" on the line. In server mode
  // the unit has connected and is the first task's.
  void start(int count);

  Line line() const { return line_; }
  plclink::OpenRecord& task(int n) { return tasks_[static_cast<std::size_t>(n - 1)]; }
  int tasks() const { return static_cast<int>(tasks_.size()); }
  plcsim::Simulator& sim() { return *sim_; }

  // In server mode each task has a connection of its own, and the
  // simulated unit makes one: a second task never reaches the station
  // that the first one talks to.
  bool one_task_per_station() const { return line_ == Line::ethernet_server; }
  // What a frame left without a whole reply ends with on this line (on a
  // board: the board's code for an answer that never came).
  int no_reply() const;

  // The frames of a command (the text after "#", such as "RQ") that
  // reached the simulator.
  std::vector<std::string> frames_of(std::string_view command);
  // Every frame that reached the station, in order.
  std::vector<std::string> frames_received();

  // The task's reply area, to its first NUL.
  std::string reply_area(int n);
  // The first `length` bytes of the task's reply area.
  std::string reply_bytes(int n, std::size_t length);
  void clear_reply_area(int n);

 private:
  void install();
  void start_tasks(int count);

  Line line_;
  Resends resends_;
  std::unique_ptr<plcsim::Simulator> sim_;
  std::unique_ptr<platform::LivenessToken> window_;
  std::vector<plclink::OpenRecord> tasks_;
  int manager_ = 0;
  std::uint16_t computer_port_ = 0;  // server mode
  std::filesystem::path board_socket_;
};

}  // namespace e2e_test
