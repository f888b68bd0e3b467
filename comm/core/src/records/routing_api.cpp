// Routing-text exports.
#include "plclink/routing_api.h"

#include <cstring>

#include "records/fixed_text.h"
#include "plclink/blocks.h"
#include "plclink/codes.h"
#include "records/routing_text.h"
#include "records/shared_blocks.h"

using namespace plclink;

namespace {

// Keeps only the low 16 bits of a task or manager number.
std::int16_t low16(std::int32_t value) { return static_cast<std::int16_t>(value); }

}  // namespace

PLCLINK_API std::int32_t QorInterSetLCTask(std::int32_t task, std::int32_t manager,
                                           const char* frame) {
  TaskBlock* task_area = task_block(low16(task));
  ManagerBlock* manager_area = manager_block(low16(manager));
  if (task_area == nullptr || manager_area == nullptr) return kErrBadArgument;
  const std::string_view text = c_text(frame, kRequestDataSize);
  // A clearing frame empties both texts, so QorInterCheckLC then finds them equal and has nothing
  // to send.
  if (routing_text_clears_route(text)) {
    clear_fixed_text(task_area->routing_text);
    clear_fixed_text(manager_area->routing_text);
    return kOk;
  }
  // Rejects a text that does not fit, before either block is written, so the task and the manager
  // never disagree from a half-done store.
  if (text.size() >= kRoutingTextSize) return kErrBadArgument;
  store_fixed_text(task_area->routing_text, text);
  store_fixed_text(manager_area->routing_text, text);
  return kOk;
}

// Returns 1 and writes into `out` the frame that must be sent before the task's next frame, and
// records the manager's new text; otherwise returns 0, also for bad arguments.
PLCLINK_API std::int32_t QorInterCheckLC(std::int32_t task, std::int32_t manager, char* out) {
  TaskBlock* task_area = task_block(low16(task));
  ManagerBlock* manager_area = manager_block(low16(manager));
  if (task_area == nullptr || manager_area == nullptr || out == nullptr) return 0;
  const PendingRoute route =
      pending_route(fixed_text(task_area->routing_text), fixed_text(manager_area->routing_text));
  if (!route.send) return 0;
  // The manager's text is updated here, before the caller sends the frame.
  store_fixed_text(manager_area->routing_text, route.manager_text);
  store_fixed_text(out, kRoutingTextSize, route.frame);
  return 1;
}

PLCLINK_API std::int32_t QorInterGetLC(std::int32_t task, char* out) {
  TaskBlock* task_area = task_block(low16(task));
  if (task_area == nullptr || out == nullptr) return kErrBadArgument;
  store_fixed_text(out, kRoutingTextSize, fixed_text(task_area->routing_text));
  return kOk;
}

PLCLINK_API std::int32_t QorClrLCArea(std::int32_t manager) {
  ManagerBlock* manager_area = manager_block(low16(manager));
  if (manager_area == nullptr) return kErrBadArgument;
  clear_fixed_text(manager_area->routing_text);
  return kOk;
}

PLCLINK_API std::int32_t QorTaskClrLCArea(std::int32_t task) {
  TaskBlock* task_area = task_block(low16(task));
  if (task_area == nullptr) return kErrBadArgument;
  clear_fixed_text(task_area->routing_text);
  return kOk;
}

PLCLINK_API std::int32_t QorAppSetLCData(const OpenRecord* record, const char* frame) {
  if (record == nullptr) return kErrBadArgument;
  // Task number 0 means the record has no task, which is reported apart from a bad argument.
  if (record->task_number == 0) return kErrTaskNotOpen;
  TaskBlock* task_area = task_block(record->task_number);
  if (task_area == nullptr) return kErrBadArgument;
  // Drops the last three characters, the check code and CR, before storing.
  const std::string_view text = routing_text_of_frame(c_text(frame, kRequestDataSize));
  // A store that fails, such as for a text too long for the field, is reported as a bad argument.
  if (!store_fixed_text(task_area->routing_text, text)) return kErrBadArgument;
  return kOk;
}

PLCLINK_API std::int32_t AnalyseCmdLine(const char* frame, std::uint8_t* kind,
                                        std::uint8_t* number) {
  if (frame == nullptr || kind == nullptr || number == nullptr) return kErrBadArgument;
  const FrameCommand command = analyse_frame_command(c_text(frame, kRequestDataSize));
  *kind = command.kind;
  // When the command carries no number, the caller's *number stays as it was.
  if (command.number) *number = *command.number;
  return kOk;
}
