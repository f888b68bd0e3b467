// Exports of the task lifecycle.
#include "plclink/task_lifecycle.h"

#include "records/fixed_text.h"
#include "plclink/codes.h"
#include "tasks/task_lifecycle.h"

using namespace plclink;

namespace {

// Bound on the key text, passed to c_text.
constexpr std::size_t kKeyLimit = 260;

}  // namespace

// Without a record the error code can only be returned; with a record but no key it is also stored
// in record->result.
PLCLINK_API std::int32_t QorFileOpen(OpenRecord* record, const char* key) {
  if (record == nullptr) return kErrBadArgument;
  if (key == nullptr) {
    record->result = kErrBadArgument;
    return record->result;
  }
  return open_task_settings(*record, c_text(key, kKeyLimit));
}

// This and the following exports check only the record pointer, then return the lifecycle
// function's result unchanged.
PLCLINK_API std::int32_t QorStart(std::uint32_t window, OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  return start_task(window, *record);
}

PLCLINK_API std::int32_t QorClose(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  return close_task(*record);
}

PLCLINK_API std::int32_t QorServerCheck(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  return check_server(*record);
}

PLCLINK_API std::int32_t QorServerConnect(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  return connect_server(*record);
}
