#include "transport/request_budget.h"

#include <algorithm>

#include "plclink/codes.h"
#include "platform/profile.h"

namespace plclink {
namespace {

// The manager's rules for a frame (text_frame.cpp, ethernet_requests.cpp,
// modem_line.cpp of the manager).
constexpr std::uint64_t kFrameTries = 3;           // serial, modem, board and Ethernet
constexpr std::uint64_t kUsbTries = 4;
constexpr std::uint64_t kPauseMs = 1000;           // after a spoilt reply, before a reconnect,
                                                   // between modem commands
// A routing text that has to go first is a frame of its own.
constexpr std::uint64_t kFramesPerRequest = 2;
constexpr std::uint64_t kConnectStepMs = 1000;     // a connect looks at its time once a second
constexpr std::uint64_t kLongestConnectS = 180;    // CONTIME 0
// A dial: two set-up commands, the pauses around the dial and its first
// answer, then the answers read up to the dial wait; a dial that ran out
// is stopped and may have to be hung up.
constexpr std::uint64_t kDialFixedMs = 10000;
constexpr std::uint64_t kDialReplyWaits = 6;
// A hang-up: the escape's answer, ATH0's and the hang-up text's, the
// pauses, then the port opened again with the modem's set-up.
constexpr std::uint64_t kHangUpFixedMs = 13000;
constexpr std::uint64_t kHangUpReplyWaits = 4;

std::uint64_t ms(std::uint64_t seconds) { return seconds * 1000; }

// The fields of the packed records are taken by value, never by reference.
template <typename T>
T larger(T a, T b) {
  return a < b ? b : a;
}

std::uint64_t serial_frame_ms(const RequestTerms& t) {
  const std::uint64_t reply = ms(t.timeout_s);
  const std::uint64_t resend = t.port_kind == kPortSerial
                                   ? ms(static_cast<std::uint64_t>(
                                         std::max(t.rules.serial_resend_timeout_s, 0)))
                                   : reply;
  const auto resends = static_cast<std::uint64_t>(std::max(t.rules.serial_resend_count, 0));
  return kFrameTries * (reply + resends * resend) + (kFrameTries - 1) * kPauseMs;
}

std::uint64_t serial_text_ms(const RequestTerms& t) {
  return kFramesPerRequest * serial_frame_ms(t) +
         static_cast<std::uint64_t>(std::max(t.station_pause_ms, 0)) +
         static_cast<std::uint64_t>(std::max(t.rules.broadcast_pause_ms, 0));
}

std::uint64_t modem_ms(const RequestTerms& t) {
  const std::uint64_t reply = ms(t.timeout_s);
  const std::uint64_t dial = kDialFixedMs + ms(t.dial_wait_s) + kDialReplyWaits * reply;
  const std::uint64_t hang_up = kHangUpFixedMs + kHangUpReplyWaits * reply;
  return std::max({serial_text_ms(t), dial, hang_up});
}

std::uint64_t ethernet_ms(const RequestTerms& t) {
  const std::uint64_t connect =
      ms(t.connect_time_s > 0 ? static_cast<std::uint64_t>(t.connect_time_s) : kLongestConnectS) +
      kConnectStepMs;
  const std::uint64_t tries = t.rules.ether_retry != 0 ? kFrameTries : 1;
  const std::uint64_t after_close = ms(static_cast<std::uint64_t>(std::max(t.rules.ether_after_close_s, 0)));
  const std::uint64_t reconnect =
      kPauseMs + after_close +
      ms(static_cast<std::uint64_t>(std::max(t.rules.ether_retry, 0))) + kConnectStepMs;
  // Each try sends the frame and waits for its reply.
  const std::uint64_t frame = tries * 2 * ms(t.timeout_s) + (tries - 1) * reconnect;
  return connect + after_close + kFramesPerRequest * frame;
}

}  // namespace

ManagerRules read_manager_rules(const std::filesystem::path& settings_file) {
  ManagerRules r;
  if (settings_file.empty()) return r;
  const platform::profile::Snapshot file = platform::profile::Snapshot::load(settings_file);
  r.serial_resend_count = file.get_int("INTERVAL", "RETRY", r.serial_resend_count);
  r.serial_resend_timeout_s = file.get_int("INTERVAL", "RETRYTIME", r.serial_resend_timeout_s);
  r.ether_retry = file.get_int("ETHERNETRETRY", "RETRY", r.ether_retry);
  r.ether_after_close_s = file.get_int("ETHERNETRETRY", "AFTERCLOSE", r.ether_after_close_s);
  r.broadcast_pause_ms = file.get_int("SLEEP0FF", "SLPTIME", r.broadcast_pause_ms);
  return r;
}

std::uint64_t line_work_ms(const RequestTerms& t) {
  switch (t.port_kind) {
    case kPortSerial:
      return serial_text_ms(t);
    case kPortModem:
    case kPortModemNoDial:
      return modem_ms(t);
    case kPortEthernet:
    case kPortEthernet17:
    case kPortEthernetServer:
      return ethernet_ms(t);
    case kPortUsb:
      return kFramesPerRequest * (kUsbTries * ms(t.timeout_s) + (kUsbTries - 1) * kPauseMs);
    case kPortBoardH:
    case kPortBoardP:
      return kFramesPerRequest * kFrameTries * ms(t.timeout_s);
    default:
      return 0;  // nothing is sent on the port
  }
}

RequestTerms request_terms(const OpenRecord& record, const OpenRecord& port,
                           std::int32_t timeout_override, const ManagerRules& rules) {
  RequestTerms t;
  t.port_kind = record.port_kind != kPortNone ? record.port_kind : port.port_kind;
  t.timeout_s = timeout_override > 0 ? static_cast<std::uint32_t>(timeout_override)
                                     : larger(record.timeout, port.timeout);
  t.dial_wait_s = larger(record.modem_timeout, port.modem_timeout);
  t.station_pause_ms = larger(record.station_pause, port.station_pause);
  // Each task connects to its own destination.
  t.connect_time_s = record.connect_time;
  t.rules = rules;
  return t;
}

}  // namespace plclink
