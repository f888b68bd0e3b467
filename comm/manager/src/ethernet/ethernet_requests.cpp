// The Ethernet side of the dispatcher: each task's destination in the unit
// table and the socket table, the destination of each request (connected
// when it has no socket), a text frame's tries with a new connection after
// a failure, and server mode's check and connect.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "comm_port.h"
#include "ethernet/ether_frame.h"
#include "ethernet/ether_text.h"
#include "frame_check.h"
#include "line_exchange.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/ipunit.h"
#include "plclink/routing_api.h"
#include "plclink/transport.h"

namespace commmanager {
namespace {

using namespace plclink;

constexpr int kEtherTries = 3;
constexpr int kClientLimitMax = 512;

template <std::size_t N, std::size_t M>
void copy_text(char (&to)[N], const char (&from)[M]) {
  std::memset(to, 0, N);
  std::memcpy(to, from, std::min(N - 1, ::strnlen(from, M)));
}

// A task's entry of the unit table, from its open record.
IpunitEntry entry_of(const OpenRecord& record, std::int16_t state) {
  IpunitEntry entry{};
  entry.port_kind = record.port_kind;
  entry.task_number = record.task_number;
  entry.computer_station = record.port_number;
  copy_text(entry.computer_address, record.text1);
  entry.computer_port = record.line_word2;
  copy_text(entry.unit_address, record.unit_name);
  entry.unit_port = static_cast<std::uint16_t>(record.unit_word);
  entry.unit_station = record.line_word3;
  copy_text(entry.title, record.text2);
  entry.timeout = static_cast<std::uint16_t>(std::min<std::uint32_t>(record.timeout, 0xFFFF));
  entry.connect_time = record.connect_time;
  entry.header = record.line_word4;
  entry.state = state;
  return entry;
}

// How many server-mode tasks may share one computer port: the record's
// line word 1, which the settings leave at 0 (one task).
int client_limit(const OpenRecord& record) {
  const int limit = record.line_word1;
  return limit >= 1 && limit <= kClientLimitMax ? limit : 1;
}

std::string_view frame_text(const RequestRecord& request) {
  return std::string_view(request.data, ::strnlen(request.data, sizeof request.data));
}

std::uint32_t seconds_to_ms(std::uint32_t seconds) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{seconds} * 1000u, 0x7FFFFFFFu));
}

}  // namespace

// The connect dialog and the program's events during an Ethernet connect.
class CCommPort::ConnectDialogProgress final : public ConnectProgress {
 public:
  explicit ConnectDialogProgress(CCommPort& port) : port_(port) {}
  void show(std::string_view text) override {
    static const plcresources::CDlgFont kNoFont;
    port_.connect_dialog_->SetText(text);
    port_.connect_dialog_->Create(port_.dialog_font_ != nullptr ? *port_.dialog_font_ : kNoFont);
  }
  bool go_on() override {
    const bool running = !port_.event_pump_ || port_.event_pump_();
    return running && !port_.connect_dialog_->cancelled();
  }
  void hide() override { port_.connect_dialog_->Destroy(); }

 private:
  CCommPort& port_;
};

void CCommPort::ConfigureEther() {
  EtherConnections* connections = ether();
  if (connections == nullptr) return;
  if (!connect_progress_) connect_progress_ = std::make_unique<ConnectDialogProgress>(*this);
  EtherLineSettings line_settings;
  line_settings.after_close_ms =
      static_cast<std::uint32_t>(std::max(settings_.ether_after_close_ms, 0));
  line_settings.display_time_s = settings_.ether_display_time;
  line_settings.connect_step_ms = connect_step_ms_;
  connections->set_environment(time_, line_settings, connect_progress_.get());
}

int CCommPort::AddEtherDestination(const OpenRecord& record) {
  EtherConnections* connections = ether();
  if (connections == nullptr) return kErrLineNotBuilt;
  ConfigureEther();
  const bool server = record.port_kind == kPortEthernetServer;
  IpunitEntry entry = entry_of(record, server ? kIpunitListening : 0);
  if (const int added = connections->add_task(entry, server ? client_limit(record) : 0);
      added != kOk) {
    return added;
  }
  // The unit table takes over the state of a destination another task
  // shares.
  if (QorMgrIpunitAreaSetData(manager_, &entry) < 0) {
    connections->remove_task(entry.task_number);
    return kErrEtherTableFull;
  }
  connections->set_task_entry(entry.task_number, entry);
  return kOk;
}

void CCommPort::RemoveEtherTask(int task) {
  if (EtherConnections* connections = ether()) {
    connections->remove_task(task);
    QorMgrIpunitAreaDeleteData(task);
  }
}

int CCommPort::SelectEtherDestination(const RequestRecord& request) {
  EtherConnections* connections = ether();
  if (connections == nullptr) return kErrLineNotBuilt;
  const int task = request.task_number;
  IpunitEntry entry{};
  if (QorMgrIpunitSearchData(task, request.computer_port, &entry) != 1) return kErrTaskNotOpen;
  // A server-mode task has no unit to talk to before its connect; its
  // frames must not go out on whatever connection was used last.
  if (entry.port_kind == kPortEthernetServer && entry.state != kIpunitConnected) {
    return kErrEtherListening;
  }
  if (request.timeout_override > 0) {
    entry.timeout = static_cast<std::uint16_t>(
        std::min<std::int32_t>(request.timeout_override, 0xFFFF));
  }
  FrameRouting routing;
  routing.request_station = request.station;
  if (entry.header == 1 && request.station != entry.unit_station) {
    char text[kRoutingTextSize + 1] = {};
    QorInterGetLC(task, text);
    routing.link_text = std::string(text, ::strnlen(text, kRoutingTextSize));
  }
  ConfigureEther();
  destination_header_ = 0;
  if (const int selected = connections->select(task, entry, routing); selected != kOk) {
    return selected;
  }
  destination_header_ = entry.header;
  destination_timeout_s_ = entry.timeout;
  destination_station_ = entry.unit_station;
  destination_server_ = entry.port_kind == kPortEthernetServer;
  return kOk;
}

// The tries of a text frame: a failed try closes a client's connection,
// and the next one connects again first, given [ETHERNETRETRY] RETRY
// seconds for it.
int CCommPort::ExecEtherText(const RequestRecord& request) {
  const int task = request.task_number;
  const std::string_view text = frame_text(request);
  const bool one_try = (request.flags & kRequestOneTry) != 0;
  ReadOptions options;
  options.mode = ReadMode::text;
  options.check_code = true;
  options.compare = !one_try;
  options.extended_echo = kEthernetExtendedEcho;
  options.timeout_ms = seconds_to_ms(destination_timeout_s_);

  EtherTextTries tries;
  tries.frame = {text, (request.flags & kRequestNoReply) == 0 && !addressed_to_all(text), one_try,
                 options.timeout_ms};
  tries.tries = !one_try && settings_.ether_retry != 0 ? kEtherTries : 1;
  tries.reconnect_time_s = std::max(settings_.ether_retry, 0);
  tries.server = destination_server_;
  tries.role = frame_role_;
  std::optional<std::string> taken;
  const int result =
      exchange_ether_text(*ether(), *line_, log_, task, time_, tries, options, taken);
  if (result == kOk && taken) StoreReply(task, *taken);
  return result;
}

// Units that have left go back to listening, in the unit table as well, so
// that their next connection is taken for their tasks.
void CCommPort::ReleaseLostUnits() {
  EtherConnections* connections = ether();
  if (connections == nullptr) return;
  for (IpunitEntry& entry : connections->release_lost_units()) {
    QorMgrIpunitServerSetData(manager_, entry.task_number, &entry);
  }
}

// 10001 while the task has a unit (accepted now, or taken before and still
// there), 0 while it waits for one.
int CCommPort::ServeServerCheck(const RequestRecord& request) {
  EtherConnections* connections = ether();
  if (connections == nullptr) return kErrLineNotBuilt;
  const int task = request.task_number;
  ReleaseLostUnits();
  std::optional<IpunitEntry> entry = connections->task_entry(task);
  if (!entry || entry->port_kind != kPortEthernetServer) return kErrTaskNotOpen;
  if (entry->state == kIpunitAccepted || entry->state == kIpunitConnected) {
    return kMgrServerConnected;
  }
  const std::optional<AcceptedUnit> unit = connections->accepted_unit(task);
  if (!unit) return kOk;
  std::memset(entry->unit_address, 0, sizeof entry->unit_address);
  std::memcpy(entry->unit_address, unit->address.data(),
              std::min(unit->address.size(), sizeof entry->unit_address - 1));
  entry->unit_port = unit->port;
  entry->state = kIpunitAccepted;
  QorMgrIpunitServerSetData(manager_, task, &*entry);
  connections->take_accepted_unit(task);
  connections->set_task_entry(task, *entry);
  return kMgrServerConnected;
}

int CCommPort::ServeServerConnect(const OpenRecord& record) {
  const int task = record.task_number;
  current_task_ = task;
  if (FindClient(task) != 0) return kErrTaskNotOpen;
  EtherConnections* connections = ether();
  if (connections == nullptr) return kErrLineNotBuilt;
  ReleaseLostUnits();
  const std::optional<IpunitEntry> entry = connections->task_entry(task);
  // A unit taken before and still there may be taken again.
  if (!entry || (entry->state != kIpunitAccepted && entry->state != kIpunitConnected)) {
    return kErrTaskNotOpen;
  }
  IpunitEntry connected = entry_of(record, kIpunitConnected);
  // The unit is the one accepted, whatever the record says of it.
  std::memcpy(connected.unit_address, entry->unit_address, sizeof connected.unit_address);
  connected.unit_port = entry->unit_port;
  connected.computer_port = entry->computer_port;
  QorMgrIpunitServerSetData(manager_, task, &connected);
  connections->set_task_entry(task, connected);
  return kOk;
}

}  // namespace commmanager
