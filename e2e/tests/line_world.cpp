/*
 * Builds one test world for a chosen line: it picks the simulator's options, writes a private
 * install whose settings match the line and the chosen re-sends, starts tasks of "E2E" that must
 * all share one manager, and reads back the frames that reached the simulator or what landed in a
 * task's reply area. The order matters: the constructor makes the simulator (except in server
 * mode), start() starts it, then installs settings that may name its pseudo-terminal path or TCP
 * port, then opens and starts the tasks. In server mode the simulator is made only after the tasks
 * have started, as a TCP client of the port chosen for them. The destructor closes the opened
 * tasks and waits for the manager's window slot to clear.
 */
#include "line_world.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e_fixture.h"
#include "ethernet_fixture.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/network.h"
#include "plclink/task_lifecycle.h"
#include "plclink/transport.h"
#include "private_install.h"
#include "testsupport/environment.h"
#include "testsupport/ports.h"
#include "testsupport/wait.h"

namespace e2e_test {

using namespace plclink;

namespace {

// A board's code for an answer that never came, as a request's result.
constexpr int kBoardNoAnswer = -305;
// A unit that connects to the manager in server mode is taken within this.
constexpr std::uint32_t kUnitConnectsMs = 15000;

// Only reached with Resends::none, since install() uses the fixture's kSettings for the usual
// case; RETRY is then 0, and TIMEOUT=1 gives the one-second reply wait.
std::string serial_settings(Resends resends) {
  return "[SOFTNAME]\r\nE2E=101\r\n[COM1]\r\nTIMEOUT=1\r\n[INTERVAL]\r\nRETRY=" +
         std::string(resends == Resends::usual ? "1" : "0") +
         "\r\nRETRYTIME=1\r\n[SLEEP0FF]\r\nSLPTIME=50\r\n";
}

// "E2E" dials its modem at the start.
std::string modem_settings(Resends resends) {
  // With Resends::none, RETRY becomes 0 and the [SLEEP0FF] section is added; the usual case keeps
  // RETRY=1 without that section.
  return "[SOFTNAME]\r\nE2E=501\r\n"
         "[MODEM1]\r\nDIALNO=0123\r\nDIALMODE=1\r\nATINIT=ATE0V1S0=0S12=25\r\nATEND=ATS0=0\r\n"
         "PLCOUT=1\r\nMODEMOUT=30\r\nRTSCTL=0\r\n"
         "[INTERVAL]\r\nRETRY=" +
         std::string(resends == Resends::usual ? "1\r\nRETRYTIME=1\r\n"
                                                : "0\r\nRETRYTIME=1\r\n[SLEEP0FF]\r\nSLPTIME=50\r\n");
}

std::string usb_settings(Resends resends) {
  // The usual case keeps the defaults apart from the one-second time-out; none adds RETRY=0 and
  // the sleep section.
  std::string text = "[SOFTNAME]\r\nE2E=20\r\n[USB-DV]\r\nTIMEOUT=1\r\n";
  if (resends == Resends::none) text += "[INTERVAL]\r\nRETRY=0\r\n[SLEEP0FF]\r\nSLPTIME=50\r\n";
  return text;
}

// `header` is 1 for a unit with the unit header and 2 without it, as install() passes; retry is
// zeroed before the text is built, so it is written into the settings.
std::string ether_settings(std::uint16_t unit_port, int header, Resends resends) {
  EtherSettings settings;
  settings.header = header;
  if (resends == Resends::none) settings.retry = 0;
  std::string text = ether_settings_text(unit_port, settings);
  if (resends == Resends::none) text += "[SLEEP0FF]\r\nSLPTIME=50\r\n";
  return text;
}

// The board's settings are the same whatever the re-sends.
const char* const kBoardSettings =
    "[SOFTNAME]\r\nE2E=11\r\n[H0]\r\nBNO=0\r\nTIMEOUT=1\r\n[SLEEP0FF]\r\nSLPTIME=50\r\n";

// Port 0 lets the simulator's TCP server pick a free port, which install() reads back through
// tcp_port(). The default branch covers serial, USB and modem, which all run over the
// pseudo-terminal; USB and modem set their own flag as well.
plcsim::SimulatorOptions simulator_for(Line line) {
  plcsim::SimulatorOptions options;
  switch (line) {
    case Line::ethernet:
    case Line::ethernet_bare:
      options.tcp_server = plcsim::TcpAddress{"127.0.0.1", 0};
      break;
    case Line::ethernet_server:
      break;  // the unit connects once the manager listens
    case Line::board:
      break;  // its socket is the world's own
    default:
      options.pty = true;
      options.usb = line == Line::usb;
      options.modem = line == Line::modem;
  }
  return options;
}

}  // namespace

const char* line_name(Line line) {
  switch (line) {
    case Line::serial:
      return "Serial";
    case Line::usb:
      return "Usb";
    case Line::modem:
      return "Modem";
    case Line::ethernet:
      return "EthernetWithHeader";
    case Line::ethernet_bare:
      return "EthernetWithoutHeader";
    case Line::ethernet_server:
      return "EthernetServerMode";
    case Line::board:
      return "Board";
  }
  // Reached only for a value outside the enum.
  return "?";
}

// Lets gtest print a Line parameter by its name rather than its number.
void PrintTo(Line line, std::ostream* out) {
  *out << line_name(line);
}

bool on_ethernet(Line line) {
  return line == Line::ethernet || line == Line::ethernet_bare || line == Line::ethernet_server;
}

// The board's socket path is handed to the simulator here and later to the manager through
// PLCSUITE_BOARD_H0 in install(). In server mode sim_ stays null until start().
LineWorld::LineWorld(Line line, Resends resends) : line_(line), resends_(resends) {
  plcsim::SimulatorOptions options = simulator_for(line);
  if (line == Line::board) {
    board_socket_ = testsupport::make_temp_dir("board") / "h0";
    options.board = board_socket_;
  }
  if (line != Line::ethernet_server) sim_ = std::make_unique<plcsim::Simulator>(options);
}

// Tasks whose task_number is still 0 are skipped. manager_ is a 1-based index into
// manager_windows, and the wait lasts up to 30 seconds.
LineWorld::~LineWorld() {
  for (OpenRecord& task : tasks_) {
    if (task.task_number != 0) {
      EXPECT_EQ(QorClose(&task), 0);
    }
  }
  if (manager_ != 0) {
    EXPECT_TRUE(testsupport::eventually(
        [&] { return QorGetDataHandle(nullptr)->manager_windows[manager_ - 1] == 0; }, 30000));
  }
  if (line_ == Line::usb) ::unsetenv("PLCSUITE_USB");
  if (line_ == Line::board) ::unsetenv("PLCSUITE_BOARD_H0");
}

// The manager's tick and idle times are set before any task starts a manager. A failed ASSERT
// returns from start() early, leaving the world partly built.
void LineWorld::start(int count) {
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
  if (sim_) {
    ASSERT_TRUE(sim_->start().ok());
  }
  ASSERT_NO_FATAL_FAILURE(install());
  auto token = platform::LivenessToken::create();
  ASSERT_TRUE(token);
  window_ = std::move(token.value());
  ASSERT_NO_FATAL_FAILURE(start_tasks(count));
  switch (line_) {
    case Line::usb:
      ASSERT_EQ(manager_, kManagerUsb);
      break;
    case Line::board:
      ASSERT_EQ(manager_, kManagerBoardHFirst);
      break;
    case Line::serial:
    case Line::modem:
      ASSERT_EQ(manager_, kManagerComFirst);
      break;
    default:
      ASSERT_GE(manager_, kManagerEtherFirst);
  }
  // start_tasks() allows only one task in server mode; it must report kMgrServerConnected within
  // kUnitConnectsMs before QorServerConnect hands it the connection.
  if (line_ == Line::ethernet_server) {
    plcsim::SimulatorOptions options;
    options.tcp_client = plcsim::TcpAddress{"127.0.0.1", computer_port_};
    sim_ = std::make_unique<plcsim::Simulator>(options);
    ASSERT_TRUE(sim_->start().ok());
    for (OpenRecord& task : tasks_) {
      ASSERT_TRUE(testsupport::eventually(
          [&] { return QorServerCheck(&task) == kMgrServerConnected; }, kUnitConnectsMs));
      ASSERT_EQ(QorServerConnect(&task), 0);
    }
  }
}

// computer_port_ is chosen before the tasks open, because it is written into each record as
// line_word2.
void LineWorld::start_tasks(int count) {
  if (line_ == Line::ethernet_server) {
    ASSERT_EQ(count, 1) << "the unit makes one connection, which one task takes";
    computer_port_ = testsupport::free_port();
    ASSERT_NE(computer_port_, 0);
  }
  // The vector is sized once before the loop, so no reallocation moves the records whose addresses
  // are compared with front() and passed to the library.
  tasks_.resize(static_cast<std::size_t>(count));
  for (OpenRecord& task : tasks_) {
    ASSERT_EQ(QorFileOpen(&task, "E2E"), 0);
    if (line_ == Line::ethernet_server) {
      // No port code gives server mode: the record is set so.
      task.port_kind = kPortEthernetServer;
      task.line_word2 = computer_port_;
    }
    // The first task dials; the others use its call.
    if (line_ == Line::modem && &task != &tasks_.front()) task.port_kind = kPortModemNoDial;
    ASSERT_EQ(QorStart(window_->id(), &task), 0);
    // The first task's manager index becomes the world's; every later task must get the same one.
    if (manager_ == 0) manager_ = task.manager_index;
    ASSERT_EQ(int{task.manager_index}, manager_) << "one manager for the line";
  }
}

int LineWorld::no_reply() const {
  if (line_ == Line::board) return kBoardNoAnswer;
  return on_ethernet(line_) ? kErrEtherNoReply : kErrNoReply;
}

// Matches "#" plus the command anywhere in a frame, so a command of "RD" also matches a frame such
// as "%01#RDD0010000123".
std::vector<std::string> LineWorld::frames_of(std::string_view command) {
  const std::string marked = "#" + std::string(command);
  std::vector<std::string> frames;
  for (const std::string& text : frames_received()) {
    if (text.find(marked) != std::string::npos) frames.push_back(text);
  }
  return frames;
}

std::vector<std::string> LineWorld::frames_received() {
  std::vector<std::string> frames;
  for (const plcsim::LogEntry& entry : sim_->frame_log().entries(plcsim::Direction::received)) {
    // The board's own requests (opens, reads of an answer) are no frames.
    if (entry.note != "board") frames.push_back(entry.text);
  }
  return frames;
}

// If the area holds no NUL, find gives npos and the whole kReplyReadSize bytes are kept.
std::string LineWorld::reply_area(int n) {
  const std::string area = reply_bytes(n, kReplyReadSize);
  return area.substr(0, area.find('\0'));
}

std::string LineWorld::reply_bytes(int n, std::size_t length) {
  std::string area(length, '\0');
  // The buffer starts as NULs, so bytes the call leaves unwritten read back as NUL.
  QorInterGetData(task(n).task_number, static_cast<std::int32_t>(area.size()), area.data());
  return area;
}

void LineWorld::clear_reply_area(int n) {
  // One byte is written from "", namely its terminating NUL, so reply_area() then reads as empty.
  QorInterSetData(task(n).task_number, 1, "");
}

// Serial and modem point COM1 at the simulator's pseudo-terminal; USB goes through a symbolic link
// named in PLCSUITE_USB; Ethernet client mode names the simulator's TCP port.
void LineWorld::install() {
  const std::filesystem::path folder = testsupport::make_temp_dir("install");
  switch (line_) {
    case Line::serial:
      e2e::install_privately(
          folder, resends_ == Resends::usual ? std::string(kSettings) : serial_settings(resends_),
          kPlcTable);
      e2e::point_com_port(1, sim_->pty_path());
      break;
    case Line::modem:
      e2e::install_privately(folder, modem_settings(resends_), kPlcTable);
      e2e::point_com_port(1, sim_->pty_path());
      break;
    case Line::usb: {
      e2e::install_privately(folder, usb_settings(resends_), kPlcTable);
      // The device file is a link of the test's own to the simulator's
      // pseudo-terminal.
      const std::filesystem::path device = testsupport::make_temp_dir("usb") / "ttyACM0";
      std::filesystem::create_symlink(sim_->pty_path(), device);
      ::setenv("PLCSUITE_USB", device.c_str(), 1);
      break;
    }
    case Line::ethernet:
    case Line::ethernet_bare:
      e2e::install_privately(
          folder, ether_settings(sim_->tcp_port(), line_ == Line::ethernet ? 1 : 2, resends_),
          kPlcTable);
      break;
    case Line::ethernet_server: {
      // The unit's port is its own choice when it connects; the one named
      // here is never used.
      const std::uint16_t unit_port = testsupport::free_port();
      ASSERT_NE(unit_port, 0);
      e2e::install_privately(folder, ether_settings(unit_port, 1, resends_), kPlcTable);
      break;
    }
    case Line::board:
      e2e::install_privately(folder, kBoardSettings, kPlcTable);
      ::setenv("PLCSUITE_BOARD_H0", board_socket_.c_str(), 1);
      break;
  }
}

}  // namespace e2e_test
