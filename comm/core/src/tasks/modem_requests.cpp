/*
 * Builds modem dial strings and sends dial and hang-up requests to a task's manager.
 * configured_dial_string reads the number from the settings file and dial_string adds the command
 * for the record's dial mode. dial_line and hang_up_line copy the text into a request record and
 * send it. Dialling takes the manager's transaction lock before the task mutex and releases it
 * after the mutex is given back; hanging up takes only the task mutex.
 */
#include "tasks/modem_requests.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "plclink/codes.h"
#include "transport/request_transport.h"
#include "tasks/settings_keys.h"
#include "tasks/settings_reader.h"
#include "tasks/settings_source.h"
#include "tasks/install_paths.h"
#include "records/shared_blocks.h"
#include "transport/task_mutex.h"
#include "transport/transaction_lock.h"

namespace plclink {
namespace {

constexpr int kDialPulse = 0;
constexpr int kDialTone = 1;
constexpr int kDialPrefix = 2;
constexpr std::size_t kDialNumberChars = 80;

// A task counts as open when its number is valid and a manager is recorded for it.
bool task_open(const OpenRecord& record) {
  return valid_task(record.task_number) && manager_of_task(record.task_number) != 0;
}

int send_text(OpenRecord& record, std::uint32_t kind, std::string_view text) {
  auto request = std::make_unique<RequestRecord>();
  // The copy leaves the last byte of data untouched, so longer text is cut to fit.
  std::memcpy(request->data, text.data(), std::min(text.size(), sizeof request->data - 1));
  return send_task_request(record, kind, *request);
}

}  // namespace

std::optional<std::string> dial_string(int dial_mode, std::string_view prefix,
                                       std::string_view number) {
  switch (dial_mode) {
    case kDialPulse: return "ATDP" + std::string(number);
    case kDialTone: return "ATDT" + std::string(number);
    case kDialPrefix: return std::string(prefix) + std::string(number);
    default: return std::nullopt;
  }
}

int configured_dial_string(const OpenRecord& record, std::string& out) {
  SettingsSource source(settings_file_path(kSettingsFileName));
  const std::string number =
      source.text(numbered_section(kSectionModem, record.port_number),
                  settings_keys::kDialNumberName, "", kDialNumberChars);
  // An empty DIALNO value is reported as a missing number.
  if (number.empty()) return kErrNoPhoneNumber;
  // dial_prefix may fill its array with no terminator, so strnlen bounds its length.
  const std::string_view prefix(record.dial_prefix,
                                ::strnlen(record.dial_prefix, sizeof record.dial_prefix));
  // For an unknown dial mode `out` keeps its old value and the result is still ok.
  if (auto dial = dial_string(record.dial_mode, prefix, number)) out = *dial;
  return kOk;
}

int dial_line(OpenRecord& record, std::string_view dial) {
  if (!task_open(record)) return kErrTaskNotOpen;
  const int locked = take_transaction_lock(record);
  if (locked != kOk) return locked;
  int result;
  {
    TaskMutexHold hold(record.task_number);
    result = send_text(record, REQ_DIAL, dial);
  }
  release_transaction_lock(record);
  return result;
}

int hang_up_line(OpenRecord& record, std::string_view text) {
  if (!task_open(record)) return kErrTaskNotOpen;
  TaskMutexHold hold(record.task_number);
  return send_text(record, REQ_HANGUP, text);
}

}  // namespace plclink
