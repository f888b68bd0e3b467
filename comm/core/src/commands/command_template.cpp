/*
 * Runs the text commands of the task template: a TaskCommand checks the record's task and takes
 * the task mutex, then builds one zeroed request per frame, sends it to the task's manager and
 * reads and classifies the reply that overwrites the frame text. Frames to every station ("FF")
 * are noticed from the frame text at send time, and their reads give an empty reply instead of the
 * reply area. The transaction lock and the task mutex that a command took are given back by its
 * destructor. The capability flags that the status reads store per unit decide whether a station
 * takes "<" frames.
 */
#include "commands/command_template.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "records/fixed_text.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/record_fields.h"
#include "plclink/status_reads.h"
#include "plclink/transport.h"
#include "platform/endpoint.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"

namespace plclink {
namespace {

constexpr int kStationOnLine = 0;     // the PLC the line is plugged into: "EE"
constexpr int kStationAllUnits = 170; // "AA"
constexpr int kStationAll = 255;      // "FF"
constexpr int kStationUnitAt1000 = 1000;  // "AA" in the link-unit family

}  // namespace

// The checks run in order and the last match wins. Station 0 is always "EE". Station 170 is "AA"
// only with with_broadcast or with_unit, and 255 is "FF" only with with_broadcast. Station 1000 is
// "AA" only with unit_at_1000. Anything else is "%02d": 7 gives "07", and 170 with plain gives
// "170".
StationText station_text(int station, StationNames names) {
  StationText text{};
  const char* fixed = nullptr;
  const bool names_unit = names == StationNames::with_broadcast || names == StationNames::with_unit;
  if (station == kStationOnLine) fixed = "EE";
  if (names_unit && station == kStationAllUnits) fixed = "AA";
  if (names == StationNames::with_broadcast && station == kStationAll) fixed = "FF";
  if (names == StationNames::unit_at_1000 && station == kStationUnitAt1000) fixed = "AA";
  if (fixed != nullptr) {
    std::snprintf(text.text, sizeof text.text, "%s", fixed);
  } else {
    std::snprintf(text.text, sizeof text.text, "%02d", station);
  }
  return text;
}

bool addressed_to_every_station(std::string_view frame) {
  constexpr std::string_view kEveryStation = "FF";
  // For a frame shorter than three characters, substr yields fewer than two characters, which
  // never equals "FF".
  return !frame.empty() && (frame.front() == kStartNormal || frame.front() == kStartLong) &&
         frame.substr(1, kEveryStation.size()) == kEveryStation;
}

int get_response(RequestRecord& request) {
  const std::string_view frame = fixed_text(request.data, sizeof request.data);
  // No station answers such a frame, so the area is not read: the reply is cleared and classified
  // as empty.
  if (addressed_to_every_station(frame)) {
    std::memset(request.data, 0, kReplyReadSize);
    request.result = classify_response({}, false, request.result);
    return request.result;
  }
  // Taken before QorInterGetData, because the copied reply overwrites the frame text that this
  // test reads.
  const bool after_continuation = is_continuation_frame(frame);
  const int copied = QorInterGetData(request.task_number, kReplyReadSize, request.data);
  // A refused copy length leaves its code as the result; nothing was copied.
  if (copied < 0) {
    request.result = copied;
    return copied;
  }
  // A reply of the full 2050 bytes has no NUL of its own; it ends there.
  const std::string_view reply = fixed_text(request.data, kReplyReadSize);
  request.result = classify_response(reply, after_continuation, request.result);
  return request.result;
}

bool task_is_open(const OpenRecord& open) {
  return valid_task(open.task_number) && valid_manager(manager_of_task(open.task_number));
}

// When the task is not open, no mutex is taken and status_ is -10007. The destructor then has
// nothing to give back.
TaskCommand::TaskCommand(OpenRecord& open, Mutex mutex) : open_(open), request_{} {
  task_ = open.task_number;
  cancel_at_start_ = open.cancel;
  manager_ = valid_task(task_) ? manager_of_task(task_) : 0;
  if (!valid_task(task_) || !valid_manager(manager_)) {
    status_ = kErrTaskNotOpen;
    return;
  }
  // Only a wait that returns 1 counts as owning the mutex. A task without a mutex in this process
  // runs on without one.
  if (mutex == Mutex::take) mutex_held_ = QorWaitTaskMutex(task_) == 1;
}

// The lock is given back before the mutex, the reverse of the order in which they are taken.
TaskCommand::~TaskCommand() {
  unlock_transaction();
  if (mutex_held_) QorReleaseTaskMutex(task_);
}

void TaskCommand::new_request(int station, std::uint16_t flags) {
  std::memset(&request_, 0, sizeof request_);
  request_.task_number = static_cast<std::int16_t>(task_);
  request_.manager_index = static_cast<std::int16_t>(manager_);
  request_.station = static_cast<std::int16_t>(station);
  // The request's field holds 15 characters; the address texts that the
  // manager reads from it (an Ethernet unit's) always fit.
  const std::string_view unit_name = fixed_text(open_.unit_name);
  store_fixed_text(request_.unit_name,
                   unit_name.substr(0, std::min(unit_name.size(), sizeof request_.unit_name - 1)));
  request_.unit_word = open_.unit_word;
  request_.flags = flags;
  to_every_station_ = false;
}

bool TaskCommand::format_frame(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the whole text would need. A length that reaches the buffer size
  // means the text was cut, and the frame is emptied instead of being sent cut.
  const int length = std::vsnprintf(request_.data, sizeof request_.data, format, args);
  va_end(args);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof request_.data) {
    clear_fixed_text(request_.data);
    return false;
  }
  return true;
}

bool TaskCommand::append_frame(const char* format, ...) {
  // strnlen stops at the buffer's end. When the frame already fills the buffer, the remaining room
  // is 0 and any append fails.
  const std::size_t used = ::strnlen(request_.data, sizeof request_.data);
  va_list args;
  va_start(args, format);
  const int length =
      std::vsnprintf(request_.data + used, sizeof request_.data - used, format, args);
  va_end(args);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof request_.data - used) {
    clear_fixed_text(request_.data);
    return false;
  }
  return true;
}

int TaskCommand::send(std::uint32_t kind, std::int32_t argument) {
  // Decided from the frame text before sending, because a later read_reply replaces that text.
  to_every_station_ = addressed_to_every_station(data());
  CopyDataRecord descriptor{kind, sizeof request_, &request_};
  std::uint32_t sender = 0;
  // Without a TaskBlock the sender stays 0.
  if (TaskBlock* block = task_block(task_); block != nullptr) {
    sender = task_window_word(*block).load();
  }
  request_.result = QorSendMessage(&open_, argument, manager_window(manager_),
                                   platform::kMsgCopyData, sender, &descriptor);
  return request_.result;
}

std::string_view TaskCommand::read_reply() {
  if (to_every_station_) {
    std::memset(request_.data, 0, kReplyReadSize);
    return data();
  }
  const int copied = QorInterGetData(task_, kReplyReadSize, request_.data);
  // A failed copy leaves an empty reply rather than the frame text.
  if (copied < 0) clear_fixed_text(request_.data);
  return data();
}

std::string_view TaskCommand::data() const { return fixed_text(request_.data, kReplyReadSize); }

int TaskCommand::classify_reply() {
  if (to_every_station_) return set_result(classify_response(read_reply(), false, result()));
  return get_response(request_);
}

int TaskCommand::classify_written_reply() {
  return to_every_station_ ? result() : classify_reply();
}

int TaskCommand::lock_transaction() {
  // A second call takes no further level. Only a successful take sets lock_held_, so a failed one
  // is never signalled back.
  if (lock_held_) return kOk;
  const int result = QorInterSetEvent(&open_);
  lock_held_ = result == kOk;
  return result;
}

void TaskCommand::unlock_transaction() {
  if (!lock_held_) return;
  QorInterEventSignal(&open_);
  lock_held_ = false;
}

std::uint8_t station_capabilities(const OpenRecord& open, int station) {
  const int unit = QorCheckUnitNo(&open, station);
  // An unknown unit or a missing TaskBlock gives no flags, so the station is treated as one
  // without extended commands and gets "%" frames.
  if (unit < 0 || unit >= kUnitCount) return 0;
  const TaskBlock* block = QorTaskGetDataHandle(open.task_number);
  if (block == nullptr) return 0;
  return block->capability_flags[unit];
}

bool station_takes_long_frames(const OpenRecord& open, int station) {
  return (station_capabilities(open, station) & kCapExtendedCommands) != 0;
}

int request_next_part(TaskCommand& command, int station, char start, std::uint16_t flags,
                      StationNames names) {
  command.new_request(station, flags);
  // For example, start '<' and station 5 give "<05&".
  command.format_frame("%c%s&", start, station_text(station, names).c_str());
  return command.send(REQ_TEXT, 0);
}

}  // namespace plclink
