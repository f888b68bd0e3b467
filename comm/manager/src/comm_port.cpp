#include "comm_port.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/endpoint.h"
#include "platform/names.h"
#include "platform/sync.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/object_names.h"
#include "plclink/routing_api.h"
#include "plclink/transport.h"
#include "plclink_calls.h"
#include "requests/request_text.h"

namespace commmanager {
namespace {

using namespace plclink;

// Requests that a modem port refuses before they reach the line while no
// call is up.
bool needs_call(std::uint32_t kind) {
  switch (kind) {
    case REQ_TEXT:
    case REQ_PANEL:
    case REQ_ROUTE:
    case REQ_MONITOR:
    case REQ_ROUTED_RAW:
    case REQ_RAW:
    case REQ_RAW_P3:
    case REQ_RAW_DATA:
    case REQ_IMAGE:
      return true;
    default:
      return false;
  }
}

// Requests that go over a modem's call once it is up.
bool goes_over_call(std::uint32_t kind) {
  return needs_call(kind) || kind == REQ_HANGUP || kind == REQ_RECEIVE || kind == REQ_RECDATA ||
         (kind >= REQ_PHS && kind <= REQ_PHS_LAST);
}

// Uses a request's time-out override for the request's duration. (The
// record is packed: its time-out is read and written by value.)
class TimeoutOverride {
 public:
  TimeoutOverride(OpenRecord& port, std::int32_t override_s)
      : port_(port), saved_(port.timeout), active_(override_s != 0) {
    if (active_) port_.timeout = static_cast<std::uint32_t>(override_s);
  }
  ~TimeoutOverride() {
    if (active_) port_.timeout = saved_;
  }
  TimeoutOverride(const TimeoutOverride&) = delete;
  TimeoutOverride& operator=(const TimeoutOverride&) = delete;

 private:
  OpenRecord& port_;
  std::uint32_t saved_;
  bool active_;
};

}  // namespace

CCommPort::CCommPort(int manager, const ManagerTiming& timing, const LineCatalog& lines)
    : manager_(manager),
      timing_(timing),
      lines_(lines),
      activity_(manager),
      log_(manager),
      holder_watch_(manager, timing.holder_silence_ms) {}

CCommPort::~CCommPort() {
  ClosePort();
}

int CCommPort::AddClient(int task, std::string_view /*task_name*/) {
  return clients_.add(task);
}

int CCommPort::RemoveClient(int task) {
  return clients_.remove(task);
}

int CCommPort::FindClient(int task) const {
  return clients_.find(task);
}

std::int16_t CCommPort::Dispatch(std::uint32_t kind, std::span<const std::byte> data,
                                 std::uint32_t sender) {
  if (dispatching_) {
    if (kind == REQ_CLOSE && TakeCloseForLater(data)) return kOk;
    return static_cast<std::int16_t>(kErrServingAnother);
  }
  dispatching_ = true;
  struct Served {
    bool& flag;
    ~Served() { flag = false; }
  } served{dispatching_};
  RequestScope busy(activity_);
  int result = kErrBadArgument;
  if (request_carries_open_record(kind)) {
    if (data.size() >= kOpenRecordSize) {
      OpenRecord record;
      std::memcpy(&record, data.data(), sizeof record);
      result = kind == REQ_OPEN ? ServeOpen(record, sender) : ServeServerConnect(record);
    }
  } else if (data.size() >= kRequestHeaderSize) {
    // Senders may send less than the whole record: the rest reads as zero.
    // The text always ends inside it.
    auto request = std::make_unique_for_overwrite<RequestRecord>();
    const std::size_t sent = std::min(data.size(), sizeof(RequestRecord));
    auto* bytes = reinterpret_cast<std::byte*>(request.get());
    std::memcpy(bytes, data.data(), sent);
    std::memset(bytes + sent, 0, sizeof(RequestRecord) - sent);
    request->data[kRequestDataSize - 1] = '\0';
    result = ServeRequest(kind, *request);
  }
  // Before the answer leaves: from now on a holder of the transaction lock
  // only works out its next frame.
  holder_watch_.answered(current_task_);
  if (const int task = std::exchange(close_after_request_, 0); task != 0) CloseTask(task);
  return static_cast<std::int16_t>(result);
}

// A request that arrives while another is served can only have come in
// through the events a long wait runs (a connect, a dial). A close of the
// very task whose request that is means its caller has given up waiting:
// the task is closed once its request ends, rather than left behind with
// nobody to close it.
bool CCommPort::TakeCloseForLater(std::span<const std::byte> data) {
  if (data.size() < kRequestHeaderSize) return false;
  std::int16_t task = 0;
  std::memcpy(&task, data.data() + offsetof(RequestRecord, task_number), sizeof task);
  if (task == 0 || task != current_task_ || FindClient(task) != 0) return false;
  close_after_request_ = task;
  return true;
}

int CCommPort::ServeOpen(const OpenRecord& record, std::uint32_t sender) {
  const int task = record.task_number;
  current_task_ = task;
  if (!valid_task(task)) return kErrBadArgument;

  // A task that is a client already keeps working: the duplicate open is
  // refused without touching it, as is an open on a full table.
  int result = AddClient(
      task,
      std::string_view(record.task_name, ::strnlen(record.task_name, sizeof record.task_name)));
  if (result < 0) return result;
  QorTaskMemoryAlloc(task);
  QorTaskMemoryClr(task);

  if (result == 1) {
    UpdateLogFile();
    std::memcpy(&port_.port_kind, &record.port_kind, kOpenDataSize);
    if (const int opened = OpenPort(); opened != 0) {
      result = opened;
    } else if (is_ethernet_port(record.port_kind)) {
      if (const int added = AddEtherDestination(record); added != kOk) {
        ClosePort();
        result = added;
      }
    }
  } else if (is_ethernet_port(record.port_kind)) {
    // Each task brings its destination (or, in server mode, its listening
    // port); the connection is made by the first request that needs it.
    if (const int added = AddEtherDestination(record); added != kOk) result = added;
  } else if (is_modem_port(record.port_kind) && port_.port_kind == kPortSerial) {
    result = kErrModemOnComPort;
  }

  if (result < 1) {
    RemoveClient(task);
    QorTaskMemoryFree(task);
    return result;
  }
  client_windows_[task] = sender;
  if (result == 1) QorSetOpenData(manager_, &port_.port_kind);
  plclink_calls::map_task_log(task);
  return kOk;
}

int CCommPort::ServeRequest(std::uint32_t kind, const RequestRecord& request) {
  const int task = request.task_number;
  current_task_ = task;
  tool_code_ = request.tool_code;
  if (FindClient(task) != 0) return kErrTaskNotOpen;
  TimeoutOverride timeout(port_, request.timeout_override);

  // On an Ethernet port every request goes to its task's destination,
  // connected first when it has no socket.
  if (is_ethernet_port(port_.port_kind) && kind != REQ_SERVER_CHECK && kind != REQ_CLOSE) {
    if (const int selected = SelectEtherDestination(request); selected != kOk) return selected;
  }
  if (const int revived = ReviveLine(kind); revived != kOk) return revived;
  // What the modem said while the line was idle is heard before anything
  // goes out (a frame's write drops what is unread), so that a call ended
  // meanwhile is not taken for up. A status request reads it itself.
  if (kind != REQ_MODEM_STATUS && kind != REQ_CLOSE) HearLostCall();
  if (lost_call_task_ != 0 && task == lost_call_task_ && goes_over_call(kind)) {
    lost_call_task_ = 0;
    return kErrReadFailed;
  }
  // What a status read left unread is the modem's next answer only while
  // nothing else has used the line. A request refused for want of a call
  // has not: the CONNECT after an incoming call's RING stays for the next
  // status read, whatever station probes came in between.
  if (kind != REQ_MODEM_STATUS && !(needs_call(kind) && ModemCheck() != kOk)) modem_unread_.clear();
  // Nothing is sent on this port kind, so nothing answers: a request ends
  // with 0 and an empty reply, never with an earlier request's.
  if (port_.port_kind == kPortUnused && kind != REQ_CLOSE) requests::clear_reply(task);
  switch (kind) {
    case REQ_TEXT:
    case REQ_PANEL:
      return ServeText(request);
    case REQ_ROUTE:
      return ServeRoute(request);
    case REQ_RECEIVE:
      return ServeReceive(request);
    case REQ_CLOSE:
      return ServeClose(request);
    case REQ_DIAL:
      return ServeDial(request);
    case REQ_HANGUP:
      return ServeHangUp(request);
    case REQ_MODEM_STATUS:
      return ServeModemStatus(request);
    case REQ_SERVER_CHECK:
      return ServeServerCheck(request);
    case REQ_MONITOR:
      return ServeMonitor(request);
    case REQ_ROUTED_RAW:
    case REQ_RAW:
    case REQ_RAW_P3:
    case REQ_RAW_DATA:
    case REQ_IMAGE:
      if (const int modem = ModemCheck(); modem != kOk) return modem;
      return ExecRaw(kind, request);
    case REQ_RECDATA:
      return ServeReceivedData(request);
    case REQ_PCLINK:
      return ServePcLink(request);
    case REQ_PHS:
    case REQ_PHS + 1:
    case REQ_PHS + 2:
    case REQ_PHS + 3:
    case REQ_PHS_LAST:
      return ServePhs(kind, request);
    case REQ_BOARD_TIMER:
      return ServeBoardTimer(request);
    case REQ_BOARD_CMD:
      return ExecBoardCommand(request);
    case REQ_RANDOM:
      return ExecRandom(request);
    default:
      return kOk;  // a kind no caller sends: nothing to do
  }
}

void CCommPort::StationPause(const RequestRecord& request) {
  if (settings_.station_change_check != 0 && request.station == last_station_) return;
  last_station_ = request.station;
  if (port_.station_pause > 0) time_.sleep(static_cast<std::uint32_t>(port_.station_pause));
}

int CCommPort::ModemCheck() const {
  return is_modem_port(port_.port_kind) && !modem_connected_ ? kErrModemNotConnected : kOk;
}

bool CCommPort::ethernet_header_frames() const {
  return is_ethernet_port(port_.port_kind) && destination_header_ == 1;
}

int CCommPort::SendPendingRoute(const RequestRecord& request) {
  if ((request.flags & (kRequestNoRouting | kRequestNonBlockingRead)) != 0) return kOk;
  if (ethernet_header_frames()) return kOk;
  char route[kRoutingTextSize] = {};
  if (QorInterCheckLC(request.task_number, manager_, route) != 1) return kOk;
  auto routed = std::make_unique<RequestRecord>(request);
  std::memset(routed->data, 0, sizeof routed->data);
  std::memcpy(routed->data, route, ::strnlen(route, sizeof route));
  // The route is the manager's frame, set for the caller's: a repeat
  // request after it has nothing of the caller's to ask for.
  ManagerFrames managers(*this);
  return ExecText(*routed);
}

int CCommPort::ServeText(const RequestRecord& request) {
  StationPause(request);
  if (const int modem = ModemCheck(); modem != kOk) return modem;
  if (const int routed = SendPendingRoute(request); routed != kOk) return routed;
  return ExecText(request);
}

int CCommPort::ServeMonitor(const RequestRecord& request) {
  StationPause(request);
  if (const int modem = ModemCheck(); modem != kOk) return modem;
  if (const int routed = SendPendingRoute(request); routed != kOk) return routed;
  return ExecMonitor(request);
}

int CCommPort::ServeRoute(const RequestRecord& request) {
  if (const int modem = ModemCheck(); modem != kOk) return modem;
  const int task = request.task_number;
  QorInterSetLCTask(task, manager_, request.data);
  if (ethernet_header_frames()) {
    QorInterSetData(task, 2, "$");
    return kOk;
  }
  const int result = ExecText(request);
  if (result != kOk) {
    QorClrLCArea(manager_);
    QorTaskClrLCArea(task);
  }
  return result;
}

int CCommPort::ServeReceive(const RequestRecord& request) {
  // What the port holds right now: a read returns at once with what has
  // arrived, or waits briefly for the first byte.
  constexpr std::uint32_t kFirstByteWaitMs = 100;
  // Only a serial port is read byte by byte.
  if (line_ == nullptr || ether() != nullptr) return kOk;
  std::byte received{};
  if (line_->receive(std::span<std::byte>(&received, 1), kFirstByteWaitMs) != 1) return kOk;
  QorInterSetData(request.task_number, 1, &received);
  log_.write(request.task_number, kLogReceived, std::span<const std::byte>(&received, 1));
  return 1;
}

int CCommPort::ServeClose(const RequestRecord& request) {
  return CloseTask(request.task_number);
}

int CCommPort::CloseTask(int task) {
  if (lost_call_task_ == task) lost_call_task_ = 0;
  RemoveEtherTask(task);
  const int left = RemoveClient(task);
  if (left < 0) return kErrTaskNotOpen;
  client_windows_.erase(task);
  int result = kOk;
  if (left == 0) {
    ClosePort();
    result = kMgrLastClientClosed;
  }
  plclink_calls::unmap_task_log(task);
  QorTaskMemoryFree(task);
  return result;
}

int CCommPort::OpenPort(bool modem_init) {
  if (port_.port_kind == kPortUnused) {  // a port kind on which nothing is sent
    port_open_ = true;
    return kOk;
  }
  line_ = lines_.make(port_.port_kind);
  if (line_ == nullptr) return kErrLineNotBuilt;
  // Only a modem keeps RTS on the handshake, and only once it has taken
  // its initialisation; the open data say so again from then on.
  const std::int16_t rts_control = is_modem_port(port_.port_kind) ? port_.rts_control : 0;
  port_.rts_control = 0;
  if (const int opened = line_->open(port_); opened != kOk) {
    line_.reset();
    return opened;
  }
  int result = kOk;
  if (is_modem_port(port_.port_kind) && modem_init) result = InitialiseModem();
  if (result == kOk && rts_control != 0) {
    result = line_->enable_handshake();
    port_.rts_control = rts_control;
  }
  if (result != kOk) {
    line_->close();
    line_.reset();
    return result;
  }
  port_open_ = true;
  return kOk;
}

bool CCommPort::ReopenAsked(const RequestRecord& request) const {
  return port_.port_kind == kPortSerial &&
         (request.flags & (kRequestNoRouting | kRequestNonBlockingRead)) != 0;
}

void CCommPort::TakeOpenData() {
  // The time-out of the request being served (its override) stays its own.
  const std::uint32_t timeout = port_.timeout;
  QorGetOpenData(manager_, &port_.port_kind);
  port_.timeout = timeout;
}

int CCommPort::ReopenPort() {
  // What the stations still owe stays owed at other settings too: another
  // parity or stop bit, or a line that ignores the rate (a pseudo-terminal,
  // a USB serial adapter), still reads the answers the PLC sends at its
  // own settings.
  TakeOpenData();
  ClosePort();
  return OpenPort(false);
}

int CCommPort::OpenClosedPort() {
  if (line_ != nullptr) return kOk;
  if (port_.port_kind == kPortSerial) TakeOpenData();
  return OpenPort(false);
}

int CCommPort::ClosePort() {
  port_open_ = false;
  line_gone_ = false;
  lost_call_task_ = 0;
  // Closing a modem's port drops DTR, which ends its call.
  if (modem_connected_) DropCall();
  modem_unread_.clear();
  ledger_.port_closed();
  if (line_ == nullptr) return kOk;
  const int closed = line_->close();
  line_.reset();
  return closed == kOk ? kOk : -1;
}

int CCommPort::IdleRule() {
  // Once the namespace folder has gone (the user's runtime folder goes at
  // logout), no task can ever be started here again: there is nothing to
  // wait for.
  if (platform::namespace_gone()) {
    QorSetHandle(0, manager_);
    return 1;
  }
  const std::uint32_t now = platform::tick_count();
  if (!idle_) {
    idle_ = true;
    idle_since_ms_ = now;
    return 0;
  }
  if (now - idle_since_ms_ <= timing_.idle_ms) return 0;
  // A task start holds the start mutex from choosing its manager until its
  // open request is answered. Ending only while no start is under way means
  // that no start finds this manager gone between its ready signal and the
  // open, however long a loaded machine takes in between; a busy mutex
  // leaves the decision to the next tick.
  auto start = platform::NamedMutex::open_or_create(plclink::kStartMutexName);
  if (!start) return 0;
  const platform::WaitResult got = start->try_lock();
  if (got != platform::WaitResult::signalled && got != platform::WaitResult::abandoned) return 0;
  // From here on the core library takes this manager as gone and starts a
  // new one for the next task.
  QorSetHandle(0, manager_);
  start->release();
  return 1;
}

int CCommPort::CheckClients() {
  if (clients_.empty()) return IdleRule();
  idle_ = false;
  UpdateLogFile();
  // A tick that comes while a request waits in a loop of its own leaves
  // the table alone until the next one.
  if (!activity_.scan_begins()) return 0;
  std::vector<std::int16_t> gone;
  for (const std::int16_t task : clients_.tasks()) {
    if (ChkTaskHandle(task, 0) == 0 || !ProgramAlive(task)) gone.push_back(task);
  }
  // The line opens again after a hang-up only for tasks still running.
  const bool others_remain = gone.size() < static_cast<std::size_t>(clients_.count());
  for (const int task : gone) {
    if (lost_call_task_ == task) lost_call_task_ = 0;
    HangUpCallOf(task, others_remain);
    RemoveEtherTask(task);
    plclink_calls::unmap_task_log(task);
    QorMgrDelTaskinf(task);
    QorTaskMemoryFree(task);
    RemoveClient(task);
    client_windows_.erase(task);
  }
  if (clients_.empty()) ClosePort();
  // A device that went is let go of at once (an adapter plugged in again
  // gets its old name only once nobody holds the old one); a modem that
  // said its call has ended is heard while nothing else uses the line.
  if (line_ != nullptr && line_->gone()) DropGoneLine();
  HearLostCall();
  // Units that have left a server-mode port make room for their next
  // connection; units that have connected are taken for the tasks that
  // wait for one.
  ReleaseLostUnits();
  if (EtherConnections* connections = ether()) connections->accept_units();
  activity_.scan_ends();
  return 0;
}

void CCommPort::DropGoneLine() {
  std::fprintf(stderr, "commmanager %d: the port's device has gone; it is opened again by name\n",
               manager_);
  // The modem went with its device, and its call with it.
  if (modem_connected_) DropCall();
  modem_unread_.clear();
  line_->close();
  line_.reset();
  line_gone_ = true;
}

int CCommPort::ReviveLine(std::uint32_t kind) {
  if (port_.port_kind != kPortSerial && !is_modem_port(port_.port_kind)) return kOk;
  if (line_ != nullptr && line_->gone()) DropGoneLine();
  if (!line_gone_ || kind == REQ_CLOSE) return kOk;
  if (const int opened = OpenPort(); opened != kOk) return opened;
  line_gone_ = false;
  return kOk;
}

bool CCommPort::ProgramAlive(int task) const {
  const auto window = client_windows_.find(task);
  return window == client_windows_.end() || window->second == 0 ||
         platform::endpoint_alive(window->second);
}

void CCommPort::CloseAll() {
  if (clients_.empty()) return;
  const bool scanning = activity_.scan_begins();
  QorTaskUseReset(manager_);
  ClosePort();
  if (scanning) activity_.scan_ends();
}

}  // namespace commmanager
