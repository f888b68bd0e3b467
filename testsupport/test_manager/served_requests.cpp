/*
 * Serves the requests a test manager gets from client tasks. serve copies each open or
 * server-connect record out of the request, or else passes a request with a header to
 * serve_request. Each handler logs the request as it arrives, looks for a script rule and then
 * updates the plclink areas: task memory, open data, Ethernet unit entries, and the reply and
 * PC-link areas. The client table clients_ is shared by every path: open adds a task, close and
 * check_clients remove one, and other requests are refused with kErrTaskNotOpen unless their task
 * is in it.
 */
#include "served_requests.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "plclink/plclink.h"

namespace test_manager {
namespace {

using namespace plclink;

// The table holds at most one entry per task number, so once it is full every further open is
// refused with kErrTaskNotOpen.
constexpr std::size_t kMaxClients = kTaskCount;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The field up to its first NUL, at most size bytes, so a field filled to its end with no
// terminator gives all size bytes.
std::string bounded_text(const char* text, std::size_t size) {
  return std::string(text, ::strnlen(text, size));
}

// Kinds that always get a reply stored, the default one when no rule matches.
bool is_text_kind(std::uint32_t kind) {
  return kind == REQ_TEXT || kind == REQ_MONITOR || kind == REQ_PANEL || kind == REQ_ROUTE;
}

// The success reply of a PLC to a command it has no script rule for:
// '$', the command, an unchecked check code and CR, as the manager stores
// it (without start character and station).
// The manager's entry of an Ethernet task's connection.
IpunitEntry connection_of(const OpenRecord& record) {
  // Each text copy stops one byte short of the entry field, so the zero from entry{} keeps the
  // field terminated.
  IpunitEntry entry{};
  entry.port_kind = record.port_kind;
  entry.task_number = record.task_number;
  entry.computer_station = record.port_number;
  std::memcpy(entry.computer_address, record.text1, sizeof entry.computer_address - 1);
  entry.computer_port = record.line_word2;
  std::memcpy(entry.unit_address, record.unit_name, sizeof entry.unit_address - 1);
  entry.unit_port = static_cast<std::uint16_t>(record.unit_word);
  entry.unit_station = record.line_word3;
  std::memcpy(entry.title, record.text2, sizeof entry.title - 1);
  entry.timeout = static_cast<std::uint16_t>(record.timeout);
  entry.connect_time = record.connect_time;
  entry.header = record.line_word4;
  // Only a server port starts as listening; every other port kind starts with state 0.
  entry.state = record.port_kind == kPortEthernetServer ? kIpunitListening : 0;
  return entry;
}

// Example: "%01#RCSX0000" gives "$RC**\r", and a frame without '#' gives "$**\r".
std::string default_reply(const std::string& frame) {
  const std::size_t hash = frame.find('#');
  const std::string command = hash == std::string::npos ? "" : frame.substr(hash + 1, 2);
  return "$" + command + "**\r";
}

// Slots are joined with newlines and each is cut at its first NUL; slots past size stay empty, so
// there are always kMonitorSlots lines.
std::string logged_monitor_slots(const char* data, std::size_t size) {
  std::string joined;
  for (std::size_t slot = 0; slot < testsupport::kMonitorSlots; ++slot) {
    const std::size_t at = slot * testsupport::kMonitorSlotSize;
    if (slot > 0) joined += '\n';
    if (at < size) {
      joined += bounded_text(data + at, std::min(testsupport::kMonitorSlotSize, size - at));
    }
  }
  return joined;
}

}  // namespace

// Without a script every request takes the default path; used_ records, per rule, whether rule_for
// has handed it out.
ServedRequests::ServedRequests(int manager, std::string script_path, std::string log_path)
    : manager_(manager), log_path_(std::move(log_path)) {
  if (!script_path.empty()) rules_ = testsupport::parse_script(read_text_file(script_path));
  used_.assign(rules_.size(), false);
}

// Rules are scanned in order for a kind of "*" or the decimal kind, with a pattern found in text
// (an empty pattern matches anything). The first unused match is marked and returned, else the
// last match is reused, else null. Example: with two rules matching "#RD", the first and second
// such requests get each rule once, and later ones get the second again.
const testsupport::ScriptRule* ServedRequests::rule_for(std::uint32_t kind,
                                                        const std::string& text) {
  const testsupport::ScriptRule* last_match = nullptr;
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    const auto& rule = rules_[i];
    if (rule.kind != "*" && rule.kind != std::to_string(kind)) continue;
    if (text.find(rule.pattern) == std::string::npos) continue;
    if (!used_[i]) {
      used_[i] = true;
      return &rule;
    }
    last_match = &rule;
  }
  return last_match;
}

// The log is opened per request in append mode, so lines of earlier runs stay and each line is
// closed out before the request is served.
void ServedRequests::log(const testsupport::LoggedRequest& request) {
  if (log_path_.empty()) return;
  std::ofstream out(log_path_, std::ios::binary | std::ios::app);
  out << testsupport::log_line(request) << '\n';
}

// Replies are cut to kReplyAreaSize - 1 bytes.
void ServedRequests::store_reply(int task, const std::string& reply) {
  const std::size_t length = std::min(reply.size(), kReplyAreaSize - 1);
  QorInterSetData(task, static_cast<std::int32_t>(length), reply.data());
}

// The reply fills the relay area first and the register area after it, both zero-padded; bytes
// beyond both are dropped. A reply one byte longer than the relay area puts its last byte at the
// start of the registers.
void ServedRequests::store_pc_link(int task, const std::string& reply) {
  std::string relays(kPcLinkRelayBytes, '\0');
  std::string registers(kPcLinkRegisterBytes, '\0');
  relays.replace(0, std::min(reply.size(), relays.size()), reply, 0, relays.size());
  if (reply.size() > relays.size()) {
    const std::string rest = reply.substr(relays.size(), registers.size());
    registers.replace(0, rest.size(), rest);
  }
  QorInterSetPcLink(task, static_cast<std::int32_t>(relays.size()), relays.data(),
                    static_cast<std::int32_t>(registers.size()), registers.data());
}

std::int32_t ServedRequests::serve(std::uint32_t kind, std::span<const std::byte> data) {
  int result = 0;
  if (request_carries_open_record(kind)) {
    // A short buffer returns kErrBadArgument before anything is logged.
    if (data.size() < kOpenRecordSize) return kErrBadArgument;
    OpenRecord record{};
    std::memcpy(&record, data.data(), sizeof record);
    result = kind == REQ_OPEN ? serve_open(record) : serve_server_connect(record);
  } else {
    if (data.size() < kRequestHeaderSize) return kErrBadArgument;
    result = serve_request(kind, data.data(), data.size());
  }
  // Closing the last client counts as plain success for the caller.
  if (kind == REQ_CLOSE && result == kMgrLastClientClosed) result = 0;
  return result == 0 ? MGR_SUCCESS : result;
}

int ServedRequests::serve_open(const OpenRecord& record) {
  const int task = record.task_number;
  const std::string name = bounded_text(record.task_name, sizeof record.task_name);
  log({REQ_OPEN, false, task, 0, record.flags, name});

  // A negative rule result refuses the open before the task is added; any other rule leaves the
  // outcome to the checks below.
  if (const auto* rule = rule_for(REQ_OPEN, name); rule != nullptr && rule->result < 0) {
    return rule->result;
  }
  // Refused for a task number out of range, a full table or a task already open.
  if (!valid_task(task) || clients_.size() >= kMaxClients ||
      std::find(clients_.begin(), clients_.end(), task) != clients_.end()) {
    return kErrTaskNotOpen;
  }
  clients_.push_back(static_cast<std::int16_t>(task));
  QorTaskMemoryAlloc(task);
  QorTaskMemoryClr(task);
  // Only the first client's open sets the manager's open data.
  if (clients_.size() == 1) QorSetOpenData(manager_, &record.port_kind);
  if (is_ethernet_port(record.port_kind)) {
    IpunitEntry entry = connection_of(record);
    QorMgrIpunitAreaSetData(manager_, &entry);
  }
  return 0;
}

int ServedRequests::serve_server_connect(const OpenRecord& record) {
  const int task = record.task_number;
  const std::string name = bounded_text(record.task_name, sizeof record.task_name);
  log({REQ_SERVER_CONNECT, false, task, 0, record.flags, name});
  // Unlike open, the client check comes before the rule, so an unknown task is refused even when a
  // rule matches; a matching rule's result is returned whatever its sign.
  if (std::find(clients_.begin(), clients_.end(), task) == clients_.end()) {
    return kErrTaskNotOpen;
  }
  const auto* rule = rule_for(REQ_SERVER_CONNECT, name);
  return rule != nullptr ? rule->result : 0;
}

int ServedRequests::serve_close(int task) {
  const auto it = std::find(clients_.begin(), clients_.end(), task);
  if (it == clients_.end()) return kErrTaskNotOpen;
  clients_.erase(it);
  QorMgrIpunitAreaDeleteData(task);
  QorTaskMemoryFree(task);
  // serve turns kMgrLastClientClosed into success.
  return clients_.empty() ? kMgrLastClientClosed : 0;
}

int ServedRequests::serve_request(std::uint32_t kind, const std::byte* data, std::size_t size) {
  RequestRecord request{};
  // A buffer shorter than a RequestRecord leaves the rest zero.
  std::memcpy(&request, data, std::min(size, sizeof request));
  const int task = request.task_number;
  // serve has checked size >= kRequestHeaderSize, so this subtraction cannot wrap.
  const std::size_t sent = std::min(size - kRequestHeaderSize, sizeof request.data);
  const std::string text = bounded_text(request.data, sent);
  // Binary requests say how many of their bytes count; they may hold NULs.
  // A monitor request's twelve 120-byte frame slots are logged one a line.
  std::string logged =
      request.data_length > 0
          ? std::string(request.data, std::min(static_cast<std::size_t>(request.data_length), sent))
          : text;
  if (kind == REQ_MONITOR) logged = logged_monitor_slots(request.data, sent);
  log({kind, false, task, request.station, request.flags, logged});

  // Close is served before the open check and never looks at the rules.
  if (kind == REQ_CLOSE) return serve_close(task);
  if (std::find(clients_.begin(), clients_.end(), task) == clients_.end()) {
    return kErrTaskNotOpen;
  }

  // A task whose route differs from the line's gets its routing frame sent
  // first, as the manager does before text and monitor frames.
  const bool may_route = (request.flags & (kRequestNoRouting | kRequestNonBlockingRead)) == 0;
  // Routing is skipped when either the no-routing or the non-blocking-read flag is set, and the
  // routing frame is logged only when QorInterCheckLC returns 1.
  if ((kind == REQ_TEXT || kind == REQ_MONITOR || kind == REQ_PANEL) && may_route) {
    char route[kRoutingTextSize] = {};
    if (QorInterCheckLC(task, manager_, route) == 1) {
      log({REQ_ROUTE, true, task, request.station, request.flags,
           bounded_text(route, sizeof route)});
    }
  }
  // The route is stored before any rule is consulted, so even a route request that a rule refuses
  // changes it.
  if (kind == REQ_ROUTE) QorInterSetLCTask(task, manager_, text.c_str());

  // Rules match the logged text, so monitor patterns see slot lines and binary patterns see bytes
  // past a NUL.
  const auto* rule = rule_for(kind, logged);
  if (rule != nullptr && rule->result < 0) return rule->result;
  // PC-link always gets both areas stored, zero-filled when no rule matches.
  if (kind == REQ_PCLINK) {
    store_pc_link(task, rule != nullptr ? rule->reply : std::string());
    return rule != nullptr ? rule->result : 0;
  }
  if (rule != nullptr) {
    // Non-text kinds store a reply only when the rule has one; an empty reply leaves their area as
    // it was.
    if (is_text_kind(kind) || !rule->reply.empty()) store_reply(task, rule->reply);
    return rule->result;
  }
  if (is_text_kind(kind)) store_reply(task, default_reply(text));
  return 0;
}

void ServedRequests::check_clients() {
  for (auto it = clients_.begin(); it != clients_.end();) {
    // A result of 0 marks a dead task. erase returns the next iterator, so no client is skipped.
    if (ChkTaskHandle(*it, 0) == 0) {
      QorMgrIpunitAreaDeleteData(*it);
      QorMgrDelTaskinf(*it);
      QorTaskMemoryFree(*it);
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

void ServedRequests::close_all() {
  // Does nothing without clients; otherwise the manager's task use is reset once and each client's
  // memory is freed.
  if (clients_.empty()) return;
  QorTaskUseReset(manager_);
  for (const auto task : clients_) QorTaskMemoryFree(task);
  clients_.clear();
}

}  // namespace test_manager
