// The exchange the spreadsheet side opened, as the main program serves it:
// fetch the request, batch item, command or cyclic command, put the result,
// close it with SheetAck.
#include <algorithm>
#include <cstring>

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

// A fetch of the main program: the open exchange when it is of the kind
// the main program serves now. One of another kind means the message being
// served was left from an exchange that a newer one took over; the answer
// that follows belongs to that message and must not close the newer one.
bool take_up(SharedArea& area, std::int32_t offset) {
  if (serving(area, offset)) {
    area.exchange.fetched = 1;
    return true;
  }
  if (area.exchange.state == detail::kExchangePending) area.stray_fetch = 1;
  return false;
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
  return detail::with_area([&](SharedArea& area) {
    area.main_window = window;
    area.main_base = base;
    area.collecting = 0;
    area.stray_fetch = 0;
    return kOk;
  });
}

std::int16_t acknowledge(std::int16_t code) {
  detail::State* state = detail::State::get();
  if (state == nullptr) return kErrNoState;
  const std::int16_t result = state->locked([&](SharedArea& area) {
    detail::Exchange& exchange = area.exchange;
    const bool stray = area.stray_fetch != 0;
    area.stray_fetch = 0;
    if (exchange.state != detail::kExchangePending || stray) return kErrNothingPending;
    // An exchange posted to a main program that has gone is forgotten, not
    // answered: its requester must not take the new program's answer for it.
    // So is one whose main program withdrew before taking it up (it ends,
    // and answers what is left on its way out): nothing of it ran.
    const bool withdrawn = exchange.target != area.main_window && exchange.fetched == 0;
    if (!platform::endpoint_alive(exchange.target) || withdrawn) {
      exchange.state = detail::kExchangeDropped;
      return kOk;
    }
    exchange.state = detail::kExchangeAnswered;
    exchange.code = code;
    note_operating(area, code);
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
