/*
 * Sends modem requests for an open task: dialling, hanging up, reading the modem's status and
 * waiting for an incoming call. Each call first checks that the task is open, then holds the
 * task's mutex while send_task_request runs, and reads any answer text from the task's shared
 * block. Dialling also holds the transaction lock around the mutex. The dial string comes from the
 * settings-file section for the record's port, shaped by the record's dial mode.
 */
#include "modem/modem_requests.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "plclink/blocks.h"
#include "plclink/codes.h"
#include "records/fixed_text.h"
#include "records/shared_blocks.h"
#include "tasks/install_paths.h"
#include "tasks/settings_keys.h"
#include "tasks/settings_reader.h"
#include "tasks/settings_source.h"
#include "transport/request_transport.h"
#include "transport/task_mutex.h"
#include "transport/transaction_lock.h"

namespace plclink {
namespace {

constexpr int kDialPulse = 0;
constexpr int kDialTone = 1;
constexpr int kDialPrefix = 2;
constexpr std::size_t kDialNumberChars = 80;
constexpr std::string_view kDialCharacters = "0123456789*#,WPT!@- ";

constexpr std::uint32_t kQuietAfterRingMs = 5000;
constexpr char kRingCode = '2';
constexpr std::size_t kCallerNumberOffset = 200;
constexpr std::size_t kCallerNumberChars = 15;
constexpr std::size_t kIncomingCallChars = 20;
constexpr std::size_t kConnectionCheckChars = 80;
constexpr std::string_view kConnectWord = "CONNECT";
constexpr std::string_view kConnectCode = "10";

bool task_open(const OpenRecord& record) {
  return valid_task(record.task_number) && manager_of_task(record.task_number) != 0;
}

int send_text(OpenRecord& record, std::uint32_t kind, std::string_view text) {
  auto request = std::make_unique<RequestRecord>();
  // The text is cut so the last byte of data is never filled from it.
  std::memcpy(request->data, text.data(), std::min(text.size(), sizeof request->data - 1));
  return send_task_request(record, kind, *request);
}

int send_status_request(OpenRecord& record, std::uint16_t flags, std::int16_t tool_code,
                        std::uint8_t extra) {
  auto request = std::make_unique<RequestRecord>();
  request->flags = flags;
  request->tool_code = tool_code;
  request->extra = extra;
  return send_task_request(record, REQ_MODEM_STATUS, *request);
}

const char* task_reply(int task) {
  const TaskBlock* block = task_block(task);
  // A missing block gives null, which callers treat as no text.
  return block == nullptr ? nullptr : block->reply;
}

}  // namespace

bool is_dial_number(std::string_view number) {
  // An empty number passes, since all_of holds over nothing; configured_dial_string rejects an
  // empty number first.
  return std::all_of(number.begin(), number.end(),
                     [](char c) { return kDialCharacters.find(c) != std::string_view::npos; });
}

std::optional<std::string> dial_string(int dial_mode, std::string_view prefix,
                                       std::string_view number) {
  // Pulse gives "ATDP" plus the number, tone gives "ATDT", and prefix mode uses the record's own
  // prefix: tone with "123" gives "ATDT123". Any other mode gives nothing.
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
  if (number.empty()) return kErrNoPhoneNumber;
  if (!is_dial_number(number)) return kErrBadArgument;
  // An unknown dial mode still returns kOk but leaves `out` as it was.
  if (auto dial = dial_string(record.dial_mode, fixed_text(record.dial_prefix), number)) {
    out = *dial;
  }
  return kOk;
}

int dial_line(OpenRecord& record, std::string_view dial) {
  if (!task_open(record)) return kErrTaskNotOpen;
  const int locked = take_transaction_lock(record);
  if (locked != kOk) return locked;
  int result;
  {
    // The mutex is released before the transaction lock, the reverse of the order they were taken
    // in.
    TaskMutexHold hold(record.task_number);
    result = send_text(record, REQ_DIAL, dial);
  }
  release_transaction_lock(record);
  return result;
}

int hang_up_line(OpenRecord& record, std::string_view text) {
  if (!task_open(record)) return kErrTaskNotOpen;
  // Hanging up takes only the task mutex, no transaction lock.
  TaskMutexHold hold(record.task_number);
  return send_text(record, REQ_HANGUP, text);
}

int modem_status(OpenRecord& record, int length, char* out, int mode) {
  if (!task_open(record)) return kErrTaskNotOpen;
  TaskMutexHold hold(record.task_number);
  const int answer =
      send_status_request(record, mode == 1 ? kRequestAlarmMode1 : std::uint16_t{0}, 0, 0);
  // Only an answer with a text has stored one; an error leaves `out` alone.
  const char* reply = answer > 0 ? task_reply(record.task_number) : nullptr;
  if (reply != nullptr && length > 0) {
    // At most kReplyReadSize chars are copied, and no NUL is added.
    std::memcpy(out, reply, std::min<std::size_t>(static_cast<std::size_t>(length), kReplyReadSize));
  }
  return answer;
}

bool modem_reports_connection(OpenRecord& record) {
  // Task 0 is answered false without sending a request.
  if (record.task_number == 0) return false;
  char text[kConnectionCheckChars + 1] = {};
  if (modem_status(record, kConnectionCheckChars, text, 1) <= 0) return false;
  // The buffer is zeroed and one char longer than requested, so the text always ends; "CONNECT" or
  // "10" anywhere in it counts as a connection.
  const std::string_view said(text, ::strnlen(text, kConnectionCheckChars));
  return said.find(kConnectWord) != std::string_view::npos ||
         said.find(kConnectCode) != std::string_view::npos;
}

int wait_for_caller(OpenRecord& record, std::uint8_t caller_flag, char* out,
                    const ModemClock& now) {
  // `out` is emptied first, so every early return leaves an empty number.
  out[0] = '\0';
  if (!task_open(record)) return kErrTaskNotOpen;
  TaskMutexHold hold(record.task_number);
  bool rang = false;
  std::uint32_t last_ring = 0;
  for (;;) {
    const int answer = send_status_request(record, 0, record.tool_code, caller_flag);
    // An error ends the wait at once; an answer of 0 means no call has come in yet.
    if (answer < 0) return answer;
    if (answer > 0) {
      const char* reply = task_reply(record.task_number);
      if (reply == nullptr) return kErrTaskNotOpen;
      // Any text other than the ring code ends the wait with kModemNotRinging.
      if (reply[0] != kRingCode) return kModemNotRinging;
      last_ring = now();
      rang = true;
      // The number as the manager stored it; whatever is no digit (the
      // end of a shorter number included) becomes a blank.
      std::memcpy(out, reply + kCallerNumberOffset, kCallerNumberChars);
      std::memset(out + kCallerNumberChars, ' ', kIncomingCallChars - kCallerNumberChars);
      for (std::size_t i = 0; i < kIncomingCallChars; ++i) {
        if (out[i] < '0' || out[i] > '9') out[i] = ' ';
      }
    } else if (!rang) {
      return kOk;
    }
    // After a ring the loop keeps polling until more than kQuietAfterRingMs pass with no new ring:
    // after a ring at 1000 ms, it returns on the first poll past 6000 ms.
    if (rang && now() - last_ring > kQuietAfterRingMs) return kOk;
  }
}

}  // namespace plclink
