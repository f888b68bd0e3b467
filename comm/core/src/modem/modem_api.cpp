// The modem exports: each checks its arguments and calls one function of
// the modem family.
#include <string>

#include "modem/modem_bits.h"
#include "modem/modem_requests.h"
#include "platform/clock.h"
#include "plclink/blocks.h"
#include "plclink/codes.h"
#include "plclink/modem.h"

using namespace plclink;

namespace {

// set_modem_bits fails only when the task is not open, so false maps to kErrTaskNotOpen.
std::int32_t bits_result(bool done) { return done ? kOk : kErrTaskNotOpen; }

}  // namespace

PLCLINK_API std::int32_t QorTelOpen(OpenRecord* record, const char* dial) {
  if (record == nullptr || dial == nullptr) return kErrBadArgument;
  return dial_line(*record, dial);
}

PLCLINK_API std::int32_t QorTelClose(OpenRecord* record, const char* text) {
  if (record == nullptr) return kErrBadArgument;
  // A null hang-up text is sent as an empty one.
  return hang_up_line(*record, text == nullptr ? "" : text);
}

PLCLINK_API std::int32_t QorTelAlarm(OpenRecord* record, std::int16_t length, char* out,
                                     std::int32_t mode) {
  // `out` may be null only when length is 0 or less, since nothing is copied then.
  if (record == nullptr || (out == nullptr && length > 0)) return kErrBadArgument;
  return modem_status(*record, length, out, mode);
}

PLCLINK_API std::int32_t QorWP10RecCheck(OpenRecord* record, std::uint8_t caller_flag, char* out) {
  if (record == nullptr || out == nullptr) return kErrBadArgument;
  // The platform tick count is the clock that times the quiet period after the last ring.
  return wait_for_caller(*record, caller_flag, out, platform::tick_count);
}

PLCLINK_API std::int32_t QorTelRecCheck(OpenRecord* record) {
  // A yes/no query: a null record answers 0, not an error code.
  if (record == nullptr) return 0;
  return modem_reports_connection(*record) ? 1 : 0;
}

PLCLINK_API std::int32_t QorGetTelNumber(OpenRecord* record, char* out) {
  if (record == nullptr || out == nullptr) return kErrBadArgument;
  std::string dial;
  const int result = configured_dial_string(*record, dial);
  // Another dial mode gives no dial string and leaves `out` as it was.
  if (result == kOk && !dial.empty()) {
    // `out` must have room for the dial string and its NUL; nothing bounds the copy.
    dial.copy(out, dial.size());
    out[dial.size()] = '\0';
  }
  return result;
}

PLCLINK_API std::int32_t QorSetTaskModemFlagChk(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  // Marks this task as watching the line, so a task that wants the line dropped must wait until
  // this one lets go.
  return bits_result(set_modem_bits(record->task_number, kModemWatching));
}

PLCLINK_API std::int32_t QorSetTaskModemFlagOff(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  // Marks this task as having let go of the line.
  return bits_result(set_modem_bits(record->task_number, kModemReleased));
}

PLCLINK_API std::int32_t QorTaskChkModemOff(OpenRecord* record) {
  if (record == nullptr) return 0;
  // 1 when another task has asked this one to let go.
  return (modem_bits(record->task_number) & kModemDropAsked) != 0 ? 1 : 0;
}

PLCLINK_API std::int32_t QorChkTaskModemFlagOff(OpenRecord* record) {
  if (record == nullptr) return 0;
  // Consumes a forced drop, or else reports whether the task still holds the line.
  return consume_forced_drop(record->task_number);
}

PLCLINK_API std::int32_t QorChkTaskModemFlagForce(OpenRecord* record) {
  if (record == nullptr) return 0;
  return (modem_bits(record->task_number) & kModemDropForced) != 0 ? 1 : 0;
}

PLCLINK_API std::int32_t QorModemSetTaskModemOff(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  // 1 when no other task was watching, so the line may be dropped at once.
  return ask_watchers_to_let_go(record->task_number) ? 1 : 0;
}

PLCLINK_API std::int32_t QorModemTaskModemFlagChk(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  return line_free_of_watchers(record->task_number) ? 1 : 0;
}

PLCLINK_API std::int32_t QorModemTaskModemFlagClr(OpenRecord* /*record*/) {
  // Acts on every open task; the record is not used.
  clear_drop_requests();
  return kOk;
}

PLCLINK_API std::int32_t QorModemTaskModemFlagForce(OpenRecord* /*record*/) {
  force_drop_for_watchers();
  return kOk;
}
