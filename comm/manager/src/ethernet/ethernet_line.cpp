/*
 * Runs an Ethernet line as a table of socket slots, one per server task or per shared client
 * port/unit address. add_task registers tasks, opening listeners for server tasks, while client
 * sockets are connected only when select needs them. For server tasks, accept_units takes a
 * waiting unit, and the caller then sees it through accepted_unit and confirms it with
 * take_accepted_unit. select must precede send, receive, flush and the retry calls
 * (exchange_failed, selected_closed, reconnect), which all act on the selected_ socket. Sockets
 * are shared LineSocket objects holding the stream, its deframer, buffered payload and ledger, so
 * closing one through the selection closes it for every task that shares it.
 */
#include "ethernet/ethernet_line.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/clock.h"
#include "plclink/codes.h"

namespace commmanager {
namespace {

using namespace plclink;

// A connect time of 0 stands for the longest one the settings know.
constexpr int kLongestConnectS = 180;
// Bytes asked of the socket per read in receive and flush.
constexpr std::size_t kChunk = 2100;
// What "any address" is written as where an own address is set.
constexpr std::string_view kAnyOwnAddress = "Default";

// strnlen stops at the first NUL or at the array's size, so a field that fills its array without a
// terminator is still read within bounds.
std::string text_of(const char* field, std::size_t size) {
  return std::string(field, ::strnlen(field, size));
}

std::string unit_address(const IpunitEntry& entry) {
  return text_of(entry.unit_address, sizeof entry.unit_address);
}

std::string own_address(const IpunitEntry& entry) {
  std::string text = text_of(entry.computer_address, sizeof entry.computer_address);
  return text == kAnyOwnAddress ? std::string() : text;
}

// A unit named by a server-mode task: only that address may be its unit.
bool unit_allowed(const IpunitEntry& entry, const std::string& address) {
  const std::string named = unit_address(entry);
  return named.empty() || named == "0.0.0.0" || named == address;
}

// The product is formed in 64 bits and capped at 0x7FFFFFFF: 180 s gives 180000 ms, while a huge
// count cannot wrap.
std::uint32_t seconds_ms(std::uint32_t seconds) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{seconds} * 1000u,
                                                            0x7FFFFFFFu));
}

}  // namespace

EthernetLine::EthernetLine() : time_(real_line_time()) {}

EthernetLine::~EthernetLine() {
  close();
}

// Nothing is opened here; listeners come from add_task and client connections from select.
int EthernetLine::open(const OpenRecord& /*port*/) {
  return kOk;
}

// Both the connected client socket and the accepted peer of each slot are closed before all slots
// and task entries are forgotten.
int EthernetLine::close() {
  selected_ = {};
  for (SocketSlot& slot : table_.slots()) {
    if (slot.socket) slot.socket->socket.close();
    if (slot.peer) slot.peer->socket.close();
  }
  table_.slots().clear();
  entries_.clear();
  listening_.clear();
  return kOk;
}

void EthernetLine::set_environment(const LineTime& time, const EtherLineSettings& settings,
                                   ConnectProgress* progress) {
  time_ = time;
  settings_ = settings;
  progress_ = progress;
}

SocketSlot* EthernetLine::slot_of(const IpunitEntry& entry) {
  // Client tasks with the same own port, unit port and unit address share a slot, while each
  // server task has its own.
  if (entry.port_kind == kPortEthernetServer) return table_.server_slot(entry.task_number);
  return table_.client_slot(entry.computer_port, entry.unit_port, unit_address(entry));
}

int EthernetLine::add_task(const IpunitEntry& entry, int client_limit) {
  const int task = entry.task_number;
  if (entry.port_kind != kPortEthernetServer) {
    if (table_.add_client(task, entry.computer_port, entry.unit_port, unit_address(entry)) ==
        SocketTable::kFull) {
      return kErrEtherTableFull;
    }
    entries_[task] = entry;
    return kOk;
  }
  const int added = table_.add_server(task, entry.computer_port, client_limit);
  if (added == SocketTable::kFull) return kErrEtherTableFull;
  SocketSlot* slot = table_.server_slot(task);
  // Only the first task on a port creates a listener. If listening fails, the slot just added is
  // released so a later add can try again.
  if (added == SocketTable::kNewPort) {
    const std::string own = own_address(entry);
    auto listener =
        platform::TcpListener::listen(own.empty() ? "0.0.0.0" : own, entry.computer_port);
    if (!listener) {
      if (auto removed = table_.release(*slot)) removed->listener.reset();
      return kErrEtherBind;
    }
    slot->listener = std::make_shared<platform::TcpListener>(std::move(listener).value());
  }
  entries_[task] = entry;
  // The entry as it was when listening began is kept apart, so release_lost_units can restore it
  // after its unit goes.
  listening_[task] = entry;
  return kOk;
}

void EthernetLine::remove_task(int task) {
  const auto it = entries_.find(task);
  if (it == entries_.end()) return;
  // The selection is cleared first so no later send or receive uses a socket that is about to
  // close.
  if (selected_.task == task) selected_ = {};
  if (SocketSlot* slot = slot_of(it->second)) {
    if (std::optional<SocketSlot> removed = table_.release(*slot)) {
      if (removed->peer) close_socket(removed->peer);
      if (removed->socket) close_socket(removed->socket);
      // A listening socket closes with the last slot of its port.
    }
  }
  entries_.erase(it);
  listening_.erase(task);
}

std::optional<IpunitEntry> EthernetLine::task_entry(int task) const {
  const auto it = entries_.find(task);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void EthernetLine::set_task_entry(int task, const IpunitEntry& entry) {
  entries_[task] = entry;
}

int EthernetLine::select(int task, const IpunitEntry& entry, const FrameRouting& routing) {
  selected_ = {};
  SocketSlot* slot = slot_of(entry);
  if (slot == nullptr || entries_.find(task) == entries_.end()) return kErrTaskNotOpen;
  Selected chosen;
  chosen.task = task;
  chosen.entry = entry;
  chosen.server = slot->server;
  if (slot->server) {
    // A server task can be selected only once a unit has been accepted and confirmed by
    // take_accepted_unit (accept_pending false).
    if (!slot->peer || !slot->peer->socket.is_open() || slot->accept_pending) {
      return kErrEtherListening;
    }
    chosen.socket = slot->peer;
  } else {
    if (!slot->socket || !slot->socket->socket.is_open()) {
      // The stored entry's connect time is rewritten to the longest, while the caller's copy is
      // only read.
      IpunitEntry& own = entries_[task];
      // A connect time of 0 is taken as the longest, and kept so.
      if (own.connect_time == 0) own.connect_time = kLongestConnectS;
      const int connect_time = entry.connect_time == 0 ? kLongestConnectS : entry.connect_time;
      if (const int connected = connect_slot(*slot, entry, connect_time); connected != kOk) {
        return connected;
      }
    }
    chosen.socket = slot->socket;
  }
  chosen.header = entry.header == 1;
  chosen.link_text = routing.link_text;
  chosen.route.destination = static_cast<std::uint8_t>(entry.unit_station);
  chosen.route.source = static_cast<std::uint8_t>(entry.computer_station);
  chosen.route.request_station = routing.request_station;
  // A timeout of 0 still gives 1000 ms for sends.
  chosen.send_timeout_ms = seconds_ms(std::max<std::uint32_t>(entry.timeout, 1));
  selected_ = std::move(chosen);
  // route.link_text is a view; it is pointed at selected_'s own string after the move, because the
  // view set from `chosen` would refer to the moved-from string.
  selected_.route.link_text = selected_.link_text;
  return kOk;
}

int EthernetLine::connect_slot(SocketSlot& slot, const IpunitEntry& entry, int connect_time_s) {
  // The old socket is closed first, including the after-close pause when it was open.
  if (slot.socket) close_socket(slot.socket);
  auto created = platform::TcpSocket::create();
  if (!created) return kErrEtherSocket;
  platform::TcpSocket socket = std::move(created).value();
  // Each setup step has its own error code; on failure the local socket is discarded and the slot
  // keeps no socket.
  if (!socket.bind(own_address(entry), entry.computer_port)) return kErrEtherBind;
  if (!socket.set_non_blocking()) return kErrEtherNonBlocking;
  if (!socket.set_abortive_close()) return kErrEtherLinger;
  if (const int connected = connect_in_steps(socket, entry, connect_time_s); connected != kOk) {
    return connected;
  }
  slot.socket = std::make_shared<LineSocket>(std::move(socket));
  return kOk;
}

// Waits for the connection in steps, measuring whole seconds from the
// start; once DISPTIME has passed the dialog shows, and between the steps
// the program's events run, so that its Cancel is seen.
int EthernetLine::connect_in_steps(platform::TcpSocket& socket, const IpunitEntry& entry,
                                   int connect_time_s) {
  const std::string host = unit_address(entry);
  const std::uint32_t started = time_.now();
  auto step = socket.connect_step(host, entry.unit_port, settings_.connect_step_ms);
  if (!step) return kErrEtherConnect;
  // A connection completed by the first step needs no dialog and no loop.
  if (*step) return kOk;
  const std::uint32_t limit_ms = seconds_ms(static_cast<std::uint32_t>(std::max(connect_time_s, 0)));
  bool shown = false;
  int result = kErrEtherConnect;
  for (;;) {
    const std::uint32_t elapsed_ms = time_.now() - started;
    if (!shown && progress_ != nullptr &&
        elapsed_ms / 1000 >= static_cast<std::uint32_t>(std::max(settings_.display_time_s, 0))) {
      const std::string title = text_of(entry.title, sizeof entry.title);
      progress_->show(title.empty() ? host : title);
      shown = true;
    }
    step = socket.connect_step(host, entry.unit_port, settings_.connect_step_ms);
    if (!step) break;
    if (*step) {
      result = kOk;
      break;
    }
    if (progress_ != nullptr && !progress_->go_on()) break;
    // Unsigned subtraction keeps the elapsed time right even when the clock wraps.
    if (time_.now() - started > limit_ms) break;
  }
  if (shown) progress_->hide();
  return result;
}

void EthernetLine::close_socket(std::shared_ptr<LineSocket>& socket) {
  if (!socket) return;
  const bool was_open = socket->socket.is_open();
  socket->socket.close();
  socket.reset();
  // The pause after closing applies only to a socket that was actually open.
  if (was_open && settings_.after_close_ms > 0) time_.sleep(settings_.after_close_ms);
}

void EthernetLine::drop_selected() {
  if (!selected_.socket) return;
  // Closed for every task that shares it; the slot drops its own hold at
  // the next connect or removal.
  close_socket(selected_.socket);
}

void EthernetLine::exchange_failed() {
  // A server-mode unit's connection stays open after a failed exchange, since it cannot be made
  // again from here.
  if (!selected_.server) drop_selected();
}

bool EthernetLine::selected_closed() const {
  return !selected_.socket || !selected_.socket->socket.is_open();
}

std::shared_ptr<LineLedger> EthernetLine::selected_ledger() {
  if (!selected_.socket) return nullptr;
  // Aliasing constructor: the ledger pointer shares ownership of the LineSocket, so the ledger
  // outlives a later close_socket on the selection.
  return std::shared_ptr<LineLedger>(selected_.socket, &selected_.socket->ledger);
}

int EthernetLine::reconnect(int connect_time_s) {
  if (selected_.server) return kErrEtherListening;
  SocketSlot* slot = slot_of(selected_.entry);
  if (slot == nullptr) return kErrTaskNotOpen;
  const int connected = connect_slot(*slot, selected_.entry, connect_time_s);
  if (connected != kOk) return connected;
  selected_.socket = slot->socket;
  return kOk;
}

int EthernetLine::send(std::span<const std::byte> bytes) {
  if (selected_closed()) return kErrEtherSend;
  std::string wire;
  // Each send carries its own header, with the length of exactly these bytes.
  if (framed()) {
    HeaderRoute route = selected_.route;
    route.variant = selected_.framing == EtherFraming::variant_header;
    wire = ether_frame_header(route, bytes.size());
  }
  wire.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!selected_.socket->socket.send_all(wire, selected_.send_timeout_ms)) {
    drop_selected();
    return kErrEtherSend;
  }
  return kOk;
}

int EthernetLine::receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) {
  if (selected_closed()) return kErrEtherReceive;
  LineSocket& line = *selected_.socket;
  const std::uint32_t started = platform::tick_count();
  std::array<char, kChunk> chunk;
  // Payload left over from an earlier call is returned without touching the socket.
  while (line.payload.empty()) {
    const std::uint32_t waited = platform::ticks_since(started);
    // The wait is what remains of timeout_ms; once that is spent, the read is made with 0.
    auto got = line.socket.receive(std::as_writable_bytes(std::span(chunk)),
                                   waited < timeout_ms ? timeout_ms - waited : 0);
    // A unit that has closed its end sends nothing more: waiting on would
    // only spin until the time-out.
    if (!got || got->closed) {
      drop_selected();
      return kErrEtherReceive;
    }
    // A read that brings nothing returns 0 bytes to the caller, not an error.
    if (got->bytes == 0) return 0;
    const std::string_view bytes(chunk.data(), got->bytes);
    if (!framed()) {
      line.payload.append(bytes);
    } else if (!line.deframer.feed(bytes, line.payload)) {
      drop_selected();
      return kErrEtherReceive;
    }
  }
  // At most the buffer's size is copied; the rest stays buffered for the next call.
  const std::size_t n = std::min(buffer.size(), line.payload.size());
  std::memcpy(buffer.data(), line.payload.data(), n);
  line.payload.erase(0, n);
  return static_cast<int>(n);
}

void EthernetLine::flush() {
  if (selected_closed()) return;
  LineSocket& line = *selected_.socket;
  // Flushing discards buffered payload and everything readable now, but framed bytes still go
  // through the deframer so its header state keeps pace with the stream.
  line.payload.clear();
  std::array<char, kChunk> chunk;
  std::string dropped;
  for (;;) {
    auto got = line.socket.receive(std::as_writable_bytes(std::span(chunk)), 0);
    if (!got || got->closed) {
      drop_selected();
      return;
    }
    if (got->bytes == 0) return;
    if (framed() && !line.deframer.feed(std::string_view(chunk.data(), got->bytes), dropped)) {
      drop_selected();
      return;
    }
    dropped.clear();
  }
}

std::vector<IpunitEntry> EthernetLine::release_lost_units() {
  std::vector<IpunitEntry> listening_again;
  for (SocketSlot& slot : table_.slots()) {
    if (!slot.server || !slot.peer) continue;
    // Peers still open, and not closed from the other end, are kept.
    if (slot.peer->socket.is_open() && !slot.peer->socket.peer_closed()) continue;
    if (selected_.socket == slot.peer) selected_ = {};
    close_socket(slot.peer);
    slot.accept_pending = false;
    slot.unit_address.clear();
    slot.unit_port = 0;
    slot.peer_address.clear();
    slot.peer_port = 0;
    const auto opened = listening_.find(slot.task);
    if (opened == listening_.end()) continue;
    // The task's entry goes back to its listening form and is returned so the caller can treat the
    // task as listening again.
    entries_[slot.task] = opened->second;
    listening_again.push_back(opened->second);
  }
  return listening_again;
}

void EthernetLine::accept_units() {
  for (SocketSlot& slot : table_.slots()) {
    if (!slot.server || !slot.listener || slot.peer) continue;
    const auto entry = entries_.find(slot.task);
    // Only server slots with a listener, no peer and a task whose entry is in the listening state
    // take units.
    if (entry == entries_.end() || entry->second.state != kIpunitListening) continue;
    // One unit for this task: the first that waits with an address the
    // task allows. Units it does not allow are refused on the spot.
    for (;;) {
      auto waiting = slot.listener->try_accept();
      // An empty outer result ends the loop on a failure, and an empty inner one when no unit
      // waits.
      if (!waiting || !waiting->has_value()) break;
      platform::TcpSocket unit = std::move(**waiting);
      (void)unit.set_abortive_close();
      const std::string address = unit.peer_address();
      // A unit whose address the task does not allow is not kept, and the next waiting unit is
      // tried.
      if (!unit_allowed(entry->second, address)) continue;
      slot.peer_address = address;
      slot.peer_port = unit.peer_port();
      slot.peer = std::make_shared<LineSocket>(std::move(unit));
      // The unit stays pending, and select refuses the task, until take_accepted_unit confirms it.
      slot.accept_pending = true;
      break;
    }
  }
}

std::optional<AcceptedUnit> EthernetLine::accepted_unit(int task) const {
  for (const SocketSlot& slot : table_.slots()) {
    if (slot.server && slot.task == task && slot.peer && slot.accept_pending) {
      return AcceptedUnit{slot.peer_address, slot.peer_port};
    }
  }
  return std::nullopt;
}

void EthernetLine::take_accepted_unit(int task) {
  if (SocketSlot* slot = table_.server_slot(task); slot != nullptr && slot->accept_pending) {
    slot->accept_pending = false;
    // Confirming copies the accepted peer's address and port into the slot's unit fields.
    slot->unit_address = slot->peer_address;
    slot->unit_port = slot->peer_port;
  }
}

bool EthernetLine::has_socket(int task) const {
  const auto entry = entries_.find(task);
  if (entry == entries_.end()) return false;
  for (const SocketSlot& slot : table_.slots()) {
    // Slots are matched as slot_of finds them (server by task, client by ports and address), and
    // the first match decides.
    const bool mine = entry->second.port_kind == kPortEthernetServer
                          ? slot.server && slot.task == task
                          : !slot.server && slot.computer_port == entry->second.computer_port &&
                                slot.unit_port == entry->second.unit_port &&
                                slot.unit_address == unit_address(entry->second);
    if (!mine) continue;
    const auto& socket = slot.server ? slot.peer : slot.socket;
    return socket && socket->socket.is_open();
  }
  return false;
}

}  // namespace commmanager
