// The exchange the spreadsheet side opened, as the main program serves it:
// fetch the request, batch item, command or cyclic command, put the result,
// close it with SheetAck.
#include <algorithm>
#include <cstring>
#include <utility>

#include "main_half.h"
#include "platform/endpoint.h"
#include "state/message_base.h"
#include "state/state.h"
#include "state/text_fields.h"

namespace sheetlink::main_half {

using detail::SharedArea;

namespace {

bool serving(const SharedArea& area, std::int32_t offset) {
  return area.exchange.state == detail::kExchangePending && area.exchange.offset == offset;
}

// What the calling thread took up since its last SheetAck: that answer is
// for it. A main program serves an exchange on one thread (fetch, carry
// out, answer); a fetch on another thread, such as a look at what came in
// while the serving thread is busy, leaves what the serving thread answers
// alone. The open exchange may be newer than the one taken up: its
// requester gave up and someone else's came, so the sequence tells them
// apart.
struct TakenUp {
  bool exchange = false;  // an exchange, `sequence`, was taken up
  std::uint32_t sequence = 0;
  bool nothing = false;   // the last fetch found nothing of its kind open
};
thread_local TakenUp t_taken;

// A fetch of the main program: the open exchange when it is of the kind
// the main program serves now. One of another kind, or none, means the
// message being served was left from an exchange whose requester gave up:
// the answer that follows belongs to that message and closes nothing.
bool take_up(SharedArea& area, std::int32_t offset) {
  if (serving(area, offset)) {
    area.exchange.fetched = 1;
    t_taken = {.exchange = true, .sequence = area.exchange.sequence, .nothing = false};
    return true;
  }
  t_taken.nothing = true;
  return false;
}

// Whether a SheetAck answers the open exchange, by what the calling thread
// took up since its last one. Without a fetch the answer is of a kind
// served without one: the one whose requester gave up comes first, as no
// other such exchange opened after it.
bool answers_open_exchange(SharedArea& area, const TakenUp& taken) {
  const detail::Exchange& exchange = area.exchange;
  if (taken.nothing) return false;
  if (taken.exchange) return exchange.state == detail::kExchangePending && exchange.sequence == taken.sequence;
  if (area.owed_answer != 0) {
    area.owed_answer = 0;
    return false;
  }
  return exchange.state == detail::kExchangePending;
}

// What the main program reads is always terminated, whatever the area holds.
SheetRequest checked(SheetRequest request) {
  detail::terminate_field(request.device);
  detail::terminate_field(request.number);
  return request;
}

SheetValue checked(SheetValue value) {
  detail::terminate_field(value.text);
  return value;
}

// Whether the main program operates, as far as the commands it answered
// tell: a start or reload answered 0 switches it on, a failed one, a stop
// and an accepted close switch it off.
void note_operating(SharedArea& area, std::int16_t code) {
  if (area.exchange.offset != kCommand) return;
  switch (area.exchange.command.type) {
    case kCommandStart:
    case kCommandReload: area.collecting = code == 0 ? 1 : 0; break;
    case kCommandStop: area.collecting = 0; break;
    case kCommandClose:
      if (code == 0) area.collecting = 0;
      break;
    default: break;
  }
}

}  // namespace

std::int16_t set_main_window(std::uint32_t window) {
  if (window != 0 && !platform::endpoint_alive(window)) return kErrArgument;
  const std::int32_t base = window != 0 ? detail::read_message_base() : 0;
  // A new registration starts with nothing taken up. A withdrawal keeps
  // it: a main program on its way out still answers what it carried out.
  if (window != 0) t_taken = {};
  return detail::with_area([&](SharedArea& area) {
    area.main_window = window;
    area.main_base = base;
    area.collecting = 0;
    // What the main program owed goes with it.
    area.owed_answer = 0;
    return kOk;
  });
}

std::int16_t acknowledge(std::int16_t code) {
  detail::State* state = detail::State::get();
  if (state == nullptr) return kErrNoState;
  const TakenUp taken = std::exchange(t_taken, TakenUp{});
  const std::int16_t result = state->locked([&](SharedArea& area) {
    detail::Exchange& exchange = area.exchange;
    if (!answers_open_exchange(area, taken)) return kErrNothingPending;
    // An exchange posted to a main program that has gone is forgotten, not
    // answered: its requester must not take the new program's answer for it.
    // So is one whose main program withdrew before taking it up (it ends,
    // and answers what is left on its way out): nothing of it ran.
    const bool withdrawn = exchange.target != area.main_window && exchange.fetched == 0;
    if (!platform::endpoint_alive(exchange.target) || withdrawn) {
      exchange.state = detail::kExchangeDropped;
      return kOk;
    }
    // A kind served after a fetch is answered only by the thread that took
    // it up: an answer that follows no fetch is not for it.
    if (!taken.exchange && detail::answered_after_fetch(exchange.offset)) return kErrNothingPending;
    note_operating(area, code);
    // Carried out for a requester that stopped waiting: no one collects the
    // answer, and the exchange keeps no one out.
    exchange.state = exchange.abandoned != 0 ? detail::kExchangeFree : detail::kExchangeAnswered;
    exchange.code = code;
    return kOk;
  });
  if (result == kOk) state->answer_event().set();
  return result == kErrNothingPending ? kOk : result;
}

std::int16_t get_request(SheetRequest& request, SheetValue& value, SheetExtra& extra) {
  const std::int16_t result = detail::with_area([&](SharedArea& area) {
    if (!take_up(area, kSingleRequest)) return kErrNothingPending;
    request = checked(area.exchange.request);
    value = checked(area.exchange.value);
    extra = area.exchange.extra;
    return kOk;
  });
  if (result != kOk) {
    request = {};
    value = {};
    extra = {};
  }
  return result;
}

std::int16_t get_batch_item(SheetRequest& request, SheetValue& value, std::int16_t item) {
  const std::int16_t result = detail::with_area([&](SharedArea& area) {
    if (!take_up(area, kBatchRequest)) return kErrNothingPending;
    const int count = std::min<int>(area.exchange.batch_count, static_cast<int>(kBatchItemMax));
    if (item < 1 || item > count) return kErrArgument;
    request = checked(area.exchange.batch_requests[item - 1]);
    value = checked(area.exchange.batch_values[item - 1]);
    return kOk;
  });
  if (result != kOk) {
    request = {};
    value = {};
  }
  return result;
}

std::int16_t put_result(const SheetValue& value) {
  return detail::with_area([&](SharedArea& area) {
    if (!serving(area, kSingleRequest)) return kErrNothingPending;
    area.exchange.result = checked(value);
    area.exchange.result_put = 1;
    return kOk;
  });
}

std::int16_t get_command(SheetCommandRecord& record, char* book, char* sheet) {
  const std::int16_t result = detail::with_area([&](SharedArea& area) {
    if (!take_up(area, kCommand)) return kErrNothingPending;
    record = area.exchange.command;
    detail::terminate_field(record.book);
    detail::terminate_field(record.sheet);
    return kOk;
  });
  if (result != kOk) record = {};
  if (book != nullptr) std::memcpy(book, record.book, sizeof record.book);
  if (sheet != nullptr) std::memcpy(sheet, record.sheet, sizeof record.sheet);
  return result;
}

std::int16_t get_cyclic_command(std::int16_t& timer, std::int16_t& state, std::int32_t& interval) {
  const std::int16_t result = detail::with_area([&](SharedArea& area) {
    if (!take_up(area, kCyclicCommand)) return kErrNothingPending;
    timer = area.exchange.cyclic_timer;
    state = area.exchange.cyclic_state;
    interval = area.exchange.cyclic_interval;
    return kOk;
  });
  if (result != kOk) timer = state = 0, interval = 0;
  return result;
}

}  // namespace sheetlink::main_half
