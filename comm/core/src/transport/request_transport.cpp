#include "transport/request_transport.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>

#include "records/fixed_text.h"
#include "transport/manager_objects.h"
#include "plclink/codes.h"
#include "plclink/routing_api.h"
#include "platform/endpoint.h"
#include "platform/sync.h"
#include "transport/replay_table.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"
#include "transport/transaction_lock.h"

namespace plclink {
namespace {

constexpr std::string_view kReplayNotFound = "!42**\r";
constexpr std::size_t kReplyHeadChars = 3;  // start character and station

// Holds the manager's send mutex for one message.
class SendMutexLock {
 public:
  explicit SendMutexLock(int manager) : mutex_(manager_send_mutex(manager)) {
    if (!mutex_) return;  // the manager still serves one message at a time
    const platform::WaitResult got = mutex_->wait();
    held_ = got == platform::WaitResult::signalled || got == platform::WaitResult::abandoned;
  }
  ~SendMutexLock() {
    if (held_) mutex_->release();
  }
  SendMutexLock(const SendMutexLock&) = delete;
  SendMutexLock& operator=(const SendMutexLock&) = delete;

 private:
  std::shared_ptr<platform::NamedMutex> mutex_;
  bool held_ = false;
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
    auto* request = carries_open_record ? nullptr : static_cast<RequestRecord*>(descriptor.data);
    if (request != nullptr) stamp_request(record, *request);

    result = wait_transaction_lock_free(record);
    if (result != kOk) return result;
    {
      SendMutexLock send_lock(manager);
      if (replay_mode == kReplayWithoutManager && kind == REQ_PANEL) {
        const std::size_t data_size =
            std::min<std::size_t>(descriptor.size - kRequestHeaderSize, kRequestDataSize);
        result = data_size == 0 ? kErrBadArgument : answer_from_replay(record, *request, data_size);
      } else {
        const auto answer = platform::send_copy_data(
            manager_window, sender_window, kind,
            {static_cast<const std::byte*>(descriptor.data), descriptor.size});
        result = answer ? answer.value() : 0;
      }
    }
    if (result == 0 || result == kErrManagerGone) {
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
