#include "transport/request_transport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "records/fixed_text.h"
#include "transport/manager_objects.h"
#include "plclink/codes.h"
#include "plclink/routing_api.h"
#include "platform/endpoint.h"
#include "platform/sync.h"
#include "transport/replay_table.h"
#include "transport/lock_watch.h"
#include "transport/request_budget.h"
#include "transport/sent_request.h"
#include "tasks/install_paths.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"
#include "transport/transaction_lock.h"

namespace plclink {
namespace {

constexpr std::string_view kReplayNotFound = "!42**\r";
constexpr std::size_t kReplyHeadChars = 3;  // start character and station

constexpr std::uint32_t kDefaultTimeoutS = 5;

// Holds the manager's send mutex for one message (at most `wait_ms` is
// waited for it).
class SendMutexLock {
 public:
  SendMutexLock(int manager, std::uint32_t wait_ms) : mutex_(manager_send_mutex(manager)) {
    if (!mutex_) return;  // the manager still serves one message at a time
    const platform::WaitResult got = mutex_->wait(wait_ms);
    owned_ = got == platform::WaitResult::signalled || got == platform::WaitResult::abandoned;
  }
  // False when the mutex stayed taken.
  bool may_send() const { return mutex_ == nullptr || owned_; }
  ~SendMutexLock() {
    if (owned_) mutex_->release();
  }
  SendMutexLock(const SendMutexLock&) = delete;
  SendMutexLock& operator=(const SendMutexLock&) = delete;

 private:
  std::shared_ptr<platform::NamedMutex> mutex_;
  bool owned_ = false;
};

// Answers a touch-panel request from the replay table in place of the
// manager: the request's data becomes the reply.
int answer_from_replay(const OpenRecord& record, RequestRecord& request, std::size_t data_size) {
  const std::string_view frame = fixed_text(request.data, data_size);
  const std::optional<std::string> reply = find_panel_reply(record, frame);
  std::string_view answer = kReplayNotFound;
  if (reply) {
    answer = std::string_view(*reply).substr(std::min(kReplyHeadChars, reply->size()));
  }
  if (!store_fixed_text(request.data, data_size, answer)) {
    store_fixed_text(request.data, data_size, answer.substr(0, data_size - 1));
  }
  return kMgrReplayAnswer;
}

}  // namespace

RequestLimits& request_limits() {
  static RequestLimits limits;
  return limits;
}

namespace {

struct CachedRules {
  std::mutex mutex;
  std::optional<ManagerRules> rules;
};

CachedRules& cached_rules() {
  static CachedRules cached;
  return cached;
}

ManagerRules manager_rules() {
  CachedRules& cached = cached_rules();
  std::lock_guard lock(cached.mutex);
  if (!cached.rules) cached.rules = read_manager_rules(settings_file_path(kSettingsFileName));
  return *cached.rules;
}

}  // namespace

void reload_manager_rules() {
  CachedRules& cached = cached_rules();
  std::lock_guard lock(cached.mutex);
  cached.rules = read_manager_rules(settings_file_path(kSettingsFileName));
}

std::uint32_t answer_wait_ms(const OpenRecord& record, std::int32_t timeout_override) {
  const RequestLimits& limits = request_limits();
  std::uint64_t wait = limits.margin_ms;
  if (limits.line_time) {
    // The manager waits with its port's settings (its first client's) where
    // they are not the task's own.
    OpenRecord port{};
    if (const ManagerBlock* block = mapped_manager_block(record.manager_index)) {
      std::memcpy(&port.port_kind, block->open_data, kOpenDataSize);
    }
    RequestTerms terms = request_terms(record, port, timeout_override, manager_rules());
    if (terms.timeout_s == 0) terms.timeout_s = kDefaultTimeoutS;
    wait += line_work_ms(terms);
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(wait, platform::kInfinite - 1));
}

void stamp_request(const OpenRecord& record, RequestRecord& request) {
  request.link_mode = record.link_mode;
  request.timeout_override = record.timeout_override;
  if (is_ethernet_port(record.port_kind)) {
    request.computer_port = record.line_word2;
    request.header = record.line_word4;
    request.timeout = record.timeout;
  }
}

void forget_manager_line_state(int manager) {
  QorClrRDArea(manager);
  QorClrLCArea(manager);
}

namespace {

// One message through the send mutex: the manager's answer, or 0 when it
// gave none in time; -10006 with `way_blocked` set when the send mutex
// stayed taken.
int send_through_mutex(const OpenRecord& record, std::uint32_t manager_window,
                       std::uint32_t sender_window, std::uint32_t kind,
                       CopyDataRecord& descriptor, std::int16_t replay_mode, bool& way_blocked) {
  auto* request = request_carries_open_record(kind)
                      ? nullptr
                      : static_cast<RequestRecord*>(descriptor.data);
  const std::uint32_t answer_wait =
      answer_wait_ms(record, request != nullptr ? request->timeout_override : 0);
  // Its holder waits at most as long for its own answer: a sender that
  // waits twice as long has found a holder that stopped.
  const auto mutex_wait = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{answer_wait} * 2, platform::kInfinite - 1));
  // The holder of the transaction lock tells its waiters that it is busy
  // for as long as this request may take, and again once it is answered
  // that only its next frame is to come (the manager has said so already).
  note_lock_activity(record, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                 std::uint64_t{mutex_wait} + answer_wait, platform::kInfinite - 1)));
  struct Answered {
    const OpenRecord& record;
    std::uint32_t silence_ms;
    ~Answered() { note_lock_activity(record, silence_ms); }
  } answered{record, std::min(answer_wait, kAnsweredHolderSilenceMs)};
  SendMutexLock send_lock(record.manager_index, mutex_wait);
  way_blocked = !send_lock.may_send();
  if (way_blocked) return kErrManagerGone;
  if (replay_mode == kReplayWithoutManager && kind == REQ_PANEL) {
    const std::size_t data_size =
        std::min<std::size_t>(descriptor.size - kRequestHeaderSize, kRequestDataSize);
    return data_size == 0 ? kErrBadArgument : answer_from_replay(record, *request, data_size);
  }
  // No answer in time counts as no answer at all.
  const auto answer = platform::send_copy_data(
      manager_window, sender_window, kind,
      sent_part_of_request(kind, {static_cast<const std::byte*>(descriptor.data), descriptor.size}),
      answer_wait);
  return answer ? answer.value() : 0;
}

}  // namespace

int send_request(OpenRecord& record, std::uint32_t manager_window, std::uint32_t message,
                 std::uint32_t sender_window, CopyDataRecord& descriptor) {
  if (message != platform::kMsgCopyData || descriptor.data == nullptr) return kErrBadArgument;
  const auto kind = static_cast<std::uint32_t>(descriptor.kind);
  // Open and server-connect requests carry the OpenRecord itself; only a
  // RequestRecord is stamped, so the caller's record is never written.
  const bool carries_open_record = request_carries_open_record(kind);
  if (descriptor.size < (carries_open_record ? kOpenRecordSize : kRequestHeaderSize)) {
    return kErrBadArgument;
  }
  const int manager = record.manager_index;
  const std::int16_t replay_mode = panel_replay_mode();

  int result = kErrManagerGone;
  if (manager_window != 0 || replay_mode == kReplayWithoutManager) {
    if (!carries_open_record) stamp_request(record, *static_cast<RequestRecord*>(descriptor.data));

    result = wait_transaction_lock_free(record);
    if (result != kOk) return result;
    bool way_blocked = false;
    result = send_through_mutex(record, manager_window, sender_window, kind, descriptor,
                                replay_mode, way_blocked);
    if (way_blocked) {
      // Another sender stopped while it held the way to the manager: the
      // manager itself may be fine, so what it has set up is kept.
    } else if (result == 0 || result == kErrManagerGone) {
      result = kErrManagerGone;
      forget_manager_line_state(manager);
    } else if (result == MGR_SUCCESS) {
      result = kOk;
    }
  }

  if (GlobalBlock* global = global_block(); global != nullptr && valid_manager(manager)) {
    record.modem_owner = modem_owner_word(*global, manager).load();
  }
  return result;
}

int send_task_request(OpenRecord& record, std::uint32_t kind, RequestRecord& request) {
  request.task_number = record.task_number;
  request.manager_index = record.manager_index;
  TaskBlock* block = task_block(record.task_number);
  const std::uint32_t sender = block == nullptr ? 0 : task_window_word(*block).load();
  CopyDataRecord descriptor{kind, static_cast<std::uint32_t>(sizeof request), &request};
  return send_request(record, manager_window(record.manager_index), platform::kMsgCopyData,
                      sender, descriptor);
}

}  // namespace plclink
