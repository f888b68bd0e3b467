#include "ethernet/ether_text.h"

#include <memory>
#include <utility>

#include "ethernet/ether_frame.h"
#include "frame_check.h"
#include "ledger/settle_station.h"
#include "plclink/codes.h"

namespace commmanager {
namespace {

using namespace plclink;

// Before a new connection after a failed try.
constexpr std::uint32_t kReconnectPauseMs = 1000;

}  // namespace

int exchange_ether_text(EtherConnections& connections, Line& line, CommLog& log, int task,
                        const LineTime& time, const EtherTextTries& tries, ReadOptions options,
                        std::optional<std::string>& taken) {
  const TextFrameTries& frame = tries.frame;
  if (frame.one_try) answer_one_try(options);
  // One exchange for the tries on one connection: an answer to an earlier
  // try is this request's as well. A connection made again starts afresh.
  std::shared_ptr<LineLedger> ledger;
  std::optional<LineExchange> exchange;
  int result = kOk;
  bool settled = false;
  for (int attempt = 1; attempt <= tries.tries; ++attempt) {
    if (!exchange) {
      ledger = connections.selected_ledger();
      if (!ledger) return kErrEtherSend;
      exchange.emplace(line, log, task, time, ResendPolicy{}, *ledger, tries.role);
      settled = false;
    }
    // What the stations owe on this connection is heard out before the
    // first copy goes (a try whose settling failed settles again); the
    // later copies on it are this request's own.
    if (!settled) {
      settled = true;
      if (frame.expects_reply) {
        result =
            settle_station(*exchange, *ledger, time, frame.text, frame.settle_wait_ms, options);
        if (plc_refused(result)) return result;
        settled = result == kOk;
      }
    }
    if (settled) {
      result = exchange->write(frame.text, WriteMode::frame);
      // A repeat request with nothing of the caller's to ask for here has
      // none on another connection either: nothing was sent, and the
      // connection stays.
      if (exchange->refused()) return ether_code(result);
      if (result == kOk && !frame.expects_reply) return kOk;
      if (result == kOk) {
        std::string reply;
        result = exchange->read(options, reply);
        if (result == kOk) {
          taken = std::move(reply);
          return kOk;
        }
        // The unit answered the repeat request well: another try gets the
        // same answer, and the connection has done nothing wrong.
        if (exchange->repeated_earlier()) return ether_code(result);
      }
    }
    connections.exchange_failed();
    if (attempt == tries.tries) break;
    if (!connections.selected_closed()) continue;
    // What the old connection owed is gone with it.
    exchange.reset();
    ledger.reset();
    // A unit that was accepted in server mode has to connect again by
    // itself.
    if (tries.server) break;
    time.sleep(kReconnectPauseMs);
    if (const int connected = connections.reconnect(tries.reconnect_time_s); connected != kOk) {
      return connected;
    }
  }
  return ether_code(result);
}

int exchange_ether_raw_text(EtherConnections& connections, Line& line, CommLog& log, int task,
                            const LineTime& time, const SingleText& text, ReadOptions options,
                            std::optional<std::string>& taken, bool& refused) {
  const std::shared_ptr<LineLedger> ledger = connections.selected_ledger();
  if (!ledger) return kErrWriteFailed;
  LineExchange exchange(line, log, task, time, ResendPolicy{}, *ledger);
  if (!plc_frame_in(text.text).empty()) options.mode = ReadMode::text;
  const int result = exchange_text_once(exchange, *ledger, time, text, options, taken);
  refused = exchange.refused();
  return result;
}

}  // namespace commmanager
