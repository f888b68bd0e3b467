// The connections of an Ethernet manager's tasks (at most 512 slots, in
// the order they were made). In client mode the tasks that reach one unit
// from one computer port share a slot and its socket; in server mode each
// task has a slot of its own, the slots of one computer port share its
// listening socket, and each slot holds the unit it accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ethernet/ether_frame.h"
#include "ledger/line_ledger.h"
#include "platform/socket.h"

namespace commmanager {

// A connection's socket, what has been read from it and not handed on,
// and the answers still owed on it. A unit answers on the connection a
// frame came in on, so what is owed belongs to the connection: a new one
// starts with nothing owed, and the tasks that share one share its ledger.
struct LineSocket {
  explicit LineSocket(platform::TcpSocket s) : socket(std::move(s)) {}
  platform::TcpSocket socket;
  EtherDeframer deframer;
  std::string payload;
  LineLedger ledger;
};

struct SocketSlot {
  std::uint16_t computer_port = 0;  // COMP_PORT
  std::uint16_t unit_port = 0;      // PLC_PORT
  std::string unit_address;         // PLC_IP
  int task = 0;                     // the first task of the slot
  int use_count = 0;
  bool server = false;
  int client_limit = 1;  // server mode: slots allowed on the computer port
  std::shared_ptr<LineSocket> socket;                // client mode: the connection
  std::shared_ptr<platform::TcpListener> listener;  // server mode, shared by the port's slots
  std::shared_ptr<LineSocket> peer;                  // server mode: the unit accepted
  bool accept_pending = false;  // accepted, not yet taken by the task's server check
  std::string peer_address;
  std::uint16_t peer_port = 0;
};

class SocketTable {
 public:
  static constexpr std::size_t kCapacity = 512;
  static constexpr int kFull = -1;
  // Results of adding.
  static constexpr int kJoined = 0;      // client: another task's slot gained a use
  static constexpr int kNewSlot = 1;     // client: a slot of its own
  static constexpr int kNewPort = 0;     // server: the first slot of its computer port
  static constexpr int kSharedPort = 2;  // server: shares the listening socket of its port

  // kJoined, kNewSlot or kFull.
  int add_client(int task, std::uint16_t computer_port, std::uint16_t unit_port,
                 std::string_view unit_address);
  // kNewPort, kSharedPort, or kFull (also when the port has as many slots
  // as its first slot's client limit). A limit below 1 counts as 1.
  int add_server(int task, std::uint16_t computer_port, int client_limit);

  SocketSlot* client_slot(std::uint16_t computer_port, std::uint16_t unit_port,
                          std::string_view unit_address);
  SocketSlot* server_slot(int task);

  // Takes one use of the slot away; when none is left, the slot is taken
  // out of the table (later slots move up one place) and handed back, so
  // that its sockets can be closed.
  std::optional<SocketSlot> release(SocketSlot& slot);

  std::vector<SocketSlot>& slots() { return slots_; }
  const std::vector<SocketSlot>& slots() const { return slots_; }

 private:
  std::vector<SocketSlot> slots_;
};

}  // namespace commmanager
