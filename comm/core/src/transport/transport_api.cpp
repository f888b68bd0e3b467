// Transport exports: requests, reply area, task mutex, transaction lock,
// client check, abort and the touch-panel replay.
#include "plclink/transport.h"

#include <cstring>
#include <string>

#include "commands/command_template.h"
#include "plclink/blocks.h"
#include "plclink/codes.h"
#include "transport/replay_table.h"
#include "transport/request_transport.h"
#include "records/shared_blocks.h"
#include "transport/task_check.h"
#include "transport/task_mutex.h"
#include "transport/transaction_lock.h"

using namespace plclink;

namespace {

// Only the low 16 bits of a length or task number count: 65537 becomes 1, and 40000 becomes
// -25536, which the length checks reject.
std::int16_t low16(std::int32_t value) { return static_cast<std::int16_t>(value); }

// A reply-area copy of `length` bytes from `offset`, or nullptr when it
// would leave the area.
char* reply_span(std::int32_t task, std::size_t offset, std::int32_t length) {
  const std::int16_t bytes = low16(length);
  // A negative length, or one that runs past kReplyAreaSize from offset, gives nullptr; a task
  // without a block does too.
  if (bytes < 0 || offset + static_cast<std::size_t>(bytes) > kReplyAreaSize) return nullptr;
  TaskBlock* block = task_block(low16(task));
  return block == nullptr ? nullptr : block->reply + offset;
}

}  // namespace

PLCLINK_API std::int32_t QorSendMessage(OpenRecord* record, std::int32_t /*unused*/,
                                        std::uint32_t manager_window, std::uint32_t message,
                                        std::uint32_t sender_window,
                                        CopyDataRecord* descriptor) {
  if (record == nullptr || descriptor == nullptr) return kErrBadArgument;
  return send_request(*record, manager_window, message, sender_window, *descriptor);
}

PLCLINK_API std::int32_t QorInterSetData(std::int32_t task, std::int32_t length,
                                         const void* data) {
  // Null data is allowed only with length 0, which just clears the area.
  char* area = reply_span(task, 0, length);
  if (area == nullptr || (data == nullptr && low16(length) != 0)) return kErrBadArgument;
  // The whole area is zeroed first, so bytes past length read back as 0 after a shorter write.
  std::memset(area, 0, kReplyAreaSize);
  if (low16(length) > 0) std::memcpy(area, data, static_cast<std::size_t>(low16(length)));
  // Returns the low-16-bit length that was copied, as QorInterGetData does.
  return low16(length);
}

PLCLINK_API std::int32_t QorInterGetData(std::int32_t task, std::int32_t length, void* out) {
  const char* area = reply_span(task, 0, length);
  if (area == nullptr || (out == nullptr && low16(length) != 0)) return kErrBadArgument;
  if (low16(length) > 0) std::memcpy(out, area, static_cast<std::size_t>(low16(length)));
  return low16(length);
}

PLCLINK_API std::int32_t QorInterSetPcLink(std::int32_t task, std::int32_t length1,
                                           const void* data1, std::int32_t length2,
                                           const void* data2) {
  const std::int16_t first = low16(length1);
  // The second part starts right after the first: lengths 10 and 20 write bytes 0 to 9 and 10 to
  // 29, and both must end within the reply area.
  char* area1 = reply_span(task, 0, length1);
  // A negative first length leaves no place for the second part, so the call fails.
  char* area2 = first < 0 ? nullptr : reply_span(task, static_cast<std::size_t>(first), length2);
  if (area1 == nullptr || area2 == nullptr) return kErrBadArgument;
  if ((first > 0 && data1 == nullptr) || (low16(length2) > 0 && data2 == nullptr)) {
    return kErrBadArgument;
  }
  // Unlike QorInterSetData, bytes outside the two parts are left as they were.
  if (first > 0) std::memcpy(area1, data1, static_cast<std::size_t>(first));
  if (low16(length2) > 0) std::memcpy(area2, data2, static_cast<std::size_t>(low16(length2)));
  return kOk;
}

PLCLINK_API std::int32_t QorInterGetPcLink(std::int32_t task, std::int32_t length1, void* out1,
                                           std::int32_t length2, void* out2) {
  const std::int16_t first = low16(length1);
  const char* area1 = reply_span(task, 0, length1);
  // Reads back the same layout QorInterSetPcLink writes, with the same checks.
  const char* area2 =
      first < 0 ? nullptr : reply_span(task, static_cast<std::size_t>(first), length2);
  if (area1 == nullptr || area2 == nullptr) return kErrBadArgument;
  if ((first > 0 && out1 == nullptr) || (low16(length2) > 0 && out2 == nullptr)) {
    return kErrBadArgument;
  }
  if (first > 0) std::memcpy(out1, area1, static_cast<std::size_t>(first));
  if (low16(length2) > 0) std::memcpy(out2, area2, static_cast<std::size_t>(low16(length2)));
  return kOk;
}

PLCLINK_API std::int32_t QorWaitTaskMutex(std::int32_t task) {
  // 1 once the mutex is taken, 0 when the task has no mutex here or the wait could not be made.
  return wait_task_mutex(low16(task)) ? 1 : 0;
}

PLCLINK_API std::int32_t QorReleaseTaskMutex(std::int32_t task) {
  // Returns 1 whether or not anything was released.
  release_task_mutex(low16(task));
  return 1;
}

PLCLINK_API std::int32_t QorInterSetEvent(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  // Takes the manager's transaction lock, so the result is 0 or one of take_transaction_lock's
  // error codes.
  return take_transaction_lock(*record);
}

PLCLINK_API std::int32_t QorInterCheckEvent(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  // Waits without taking the lock.
  return wait_transaction_lock_free(*record);
}

PLCLINK_API std::int32_t QorInterEventSignal(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  // Always 1, even when the record's task did not hold the lock.
  return release_transaction_lock(*record);
}

PLCLINK_API std::int32_t ChkTaskHandle(std::int32_t task, std::int32_t flag) {
  // A nonzero flag keeps a dead task's transaction lock held; 1 means alive or unknown.
  return check_task_alive(low16(task), flag != 0) ? 1 : 0;
}

PLCLINK_API std::int32_t QorAbort(OpenRecord* record, std::int32_t station) {
  if (record == nullptr) return kErrBadArgument;
  // The station number is cut to 16 bits.
  abort_answer(*record, static_cast<std::int16_t>(station));
  return kOk;
}

PLCLINK_API std::int32_t QorLoadDataforSorvanel(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  return load_panel_replay(*record);
}

PLCLINK_API std::int32_t QorSimulationforSorvanel(OpenRecord* record, const char* frame,
                                                  char* out) {
  if (record == nullptr || frame == nullptr || out == nullptr) return 0;
  const auto reply = find_panel_reply(*record, frame);
  if (!reply) return 0;
  // Copies the reply with its terminating zero, so out needs room for its size plus one.
  std::memcpy(out, reply->c_str(), reply->size() + 1);
  return 1;
}

PLCLINK_API std::int32_t QorPLCEventClear() { return kOk; }

PLCLINK_API std::int32_t QorLogAllclrLogflag() { return kOk; }
