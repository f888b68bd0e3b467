#include "tasks/task_lifecycle.h"
#include "tasks/close_event_hold.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "records/fixed_text.h"
#include "tasks/install_paths.h"
#include "ethernet/ipunit_table.h"
#include "tasks/manager_choice.h"
#include "tasks/manager_start.h"
#include "modem/modem_requests.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/object_names.h"
#include "plclink/routing_api.h"
#include "platform/endpoint.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "transport/replay_table.h"
#include "transport/request_transport.h"
#include "tasks/settings_reader.h"
#include "tasks/settings_source.h"
#include "tasks/settings_writer.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"
#include "transport/task_mutex.h"
#include "records/task_table.h"
#include "transport/transaction_lock.h"

namespace plclink {
namespace {

namespace fs = std::filesystem;

constexpr int kPortCodeMissing = kPortCodeComFirst;

int store(OpenRecord& record, int result) {
  record.result = result;
  return result;
}

std::int16_t user_count(int manager) {
  GlobalBlock* global = global_block();
  return global == nullptr ? 0 : user_count_word(*global, manager).load();
}

bool task_open(const OpenRecord& record) {
  return valid_task(record.task_number) && manager_of_task(record.task_number) != 0;
}

// The settings file can be read: it exists and opens, or it did not exist
// and has been created empty. A file that exists but does not open is
// left as it is: the caller is told, and nothing in it is lost.
bool settings_file_usable(const fs::path& file) {
  if (file.empty()) return false;
  std::error_code ec;
  if (!fs::exists(file, ec)) return !ec && ensure_settings_file(file);
  if (!fs::is_regular_file(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  return static_cast<bool>(in);
}

// Holds the machine-wide start mutex for the length of a task start. A
// holder that died hands it on (abandoned); one that hangs is waited for
// only so long.
class StartMutexHold {
 public:
  StartMutexHold() {
    auto mutex = platform::NamedMutex::open_or_create(kStartMutexName);
    if (!mutex) return;
    mutex_ = std::move(mutex.value());
    const platform::WaitResult got = mutex_.wait(lifecycle_limits().start_mutex_wait_ms);
    held_ = got == platform::WaitResult::signalled || got == platform::WaitResult::abandoned;
  }
  ~StartMutexHold() { release(); }
  StartMutexHold(const StartMutexHold&) = delete;
  StartMutexHold& operator=(const StartMutexHold&) = delete;
  bool held() const { return held_; }
  void release() {
    if (held_) mutex_.release();
    held_ = false;
  }

 private:
  platform::NamedMutex mutex_;
  bool held_ = false;
};

int send_open_request(OpenRecord& record, std::uint32_t window) {
  OpenRecord copy = record;
  CopyDataRecord descriptor{REQ_OPEN, static_cast<std::uint32_t>(sizeof copy), &copy};
  return send_request(record, manager_window(record.manager_index), platform::kMsgCopyData,
                      window, descriptor);
}

// A fresh manager, or one without tasks, has no exchange in progress and
// nothing set up on its line; what an earlier manager of this index left
// in the shared blocks is forgotten.
void reset_manager_state(int manager) {
  QorClrRDArea(manager);
  QorClrLCArea(manager);
  ManagerEventCtl(numbered_name(kLockEventPrefix, manager).c_str());
  if (ManagerBlock* block = manager_block(manager)) {
    lock_owner_word(*block).store(0);
    lock_depth_word(*block).store(0);
  }
}

void set_up_task_block(const OpenRecord& record, std::uint32_t window) {
  const int task = record.task_number;
  TaskBlock* block = task_block(task);
  if (block == nullptr) return;
  modem_bits_byte(*block).store(0);
  clear_fixed_text(block->routing_text);
  std::memcpy(block->task_name, record.task_name, sizeof block->task_name);
  task_window_word(*block).store(window);
  create_task_mutex(task);
  block->tool_code = record.tool_code;
}

// Dials a modem task after its start; the dial's error closes the task.
int dial_after_start(OpenRecord& record) {
  const int kind = tool_kind(record.tool_code);
  if (record.port_kind != kPortModem || kind == kToolKindMainProgram || kind == kToolKindNoDial) {
    return kOk;
  }
  std::string dial;
  int result = kOk;
  if (kind == kToolKindDialFromRecord || kind == kToolKindDialFromRecord2) {
    const std::string_view number = fixed_text(record.unit_name);
    if (!is_dial_number(number)) result = kErrBadArgument;
    dial = dial_string(record.dial_mode, fixed_text(record.dial_prefix), number)
               .value_or(std::string());
  } else {
    result = configured_dial_string(record, dial);
  }
  if (result == kOk) result = dial_line(record, dial);
  if (result != kOk) close_task(record);
  return result;
}

// The task holds its manager's modem connection.
bool holds_modem_line(const OpenRecord& record) {
  GlobalBlock* global = global_block();
  const int manager = record.manager_index;
  if (global == nullptr || !valid_manager(manager)) return false;
  const std::uint32_t window = manager_window(manager);
  if (window == 0 || !platform::endpoint_alive(window)) return false;
  return modem_owner_word(*global, manager).load() == record.task_number;
}

}  // namespace

int open_task_settings(OpenRecord& record, std::string_view key) {
  record.result = kOk;
  const std::int16_t port_kind = record.port_kind;
  const int kind = tool_kind(record.tool_code);
  const bool shares_ethernet = kind == kToolKindMainProgram || kind == kToolKindDialFromRecord ||
                               kind == kToolKindShareEther;

  const fs::path file = settings_file_path(kSettingsFileName);
  if (!settings_file_usable(file)) return store(record, kErrSettingsFile);
  int code = kPortCodeMissing;
  if (!key.empty()) {
    SettingsSource source(file);
    code = source.number(kSectionSoftName, IntKey{key, kPortCodeMissing});
    if (source.failed()) return store(record, kErrSettingsFile);
  }

  std::memset(reinterpret_cast<std::byte*>(&record) + kOpenDataOffset, 0, kOpenDataSize);
  record.port_kind = port_kind;
  record.ether_thread = shares_ethernet ? 0 : 1;
  return read_port_settings(record, file, code, key, SettingsDialect::full);
}

// A program that gives no window of its own still needs one that the
// manager's client check can see die: otherwise the tasks of a crashed
// program stay registered and their manager never ends. One token per
// process serves all its tasks; a forked child makes its own.
static std::uint32_t process_window() {
  static std::mutex mutex;
  static std::unique_ptr<platform::LivenessToken> token;
  static int owner_pid = 0;
  std::lock_guard lock(mutex);
  if (!token || owner_pid != platform::current_pid()) {
    // An inherited token belongs to the parent: leave it to the parent.
    (void)token.release();
    auto created = platform::LivenessToken::create();
    if (!created) return 0;
    token = std::move(created.value());
    owner_pid = platform::current_pid();
  }
  return token->id();
}

int start_task(std::uint32_t window, OpenRecord& record) {
  StartMutexHold start;
  if (!start.held()) return store(record, kErrManagerStart);
  record.task_number = 0;
  record.result = kOk;
  GlobalBlock* global = global_block();
  if (global == nullptr) return store(record, kErrManagerStart);
  global->language = record.language;
  global->tool_code = record.tool_code;
  if (window != 0 && !platform::endpoint_alive(window)) return store(record, kErrNotAWindow);
  if (window == 0) window = process_window();

  const int manager = choose_manager(record);
  if (manager < 0) return store(record, manager);
  if (!valid_manager(manager)) return store(record, kErrPortKind);
  record.manager_index = static_cast<std::int16_t>(manager);

  const bool without_manager = runs_without_manager(record);
  bool started = false;
  int opened = kOk;
  // A manager may end (idle, or crashed) between being found and being
  // asked to open the task: then one new manager is started for it.
  for (int attempt = 1;; ++attempt) {
    if (!without_manager) {
      clear_dead_manager_window(manager);
      if (manager_window(manager) != 0) {
        if (user_count(manager) >= kTaskCount) return store(record, kErrManagerFull);
      } else {
        const int result = start_manager_process(manager, record.language, record.tool_code);
        if (result != kOk) return store(record, result);
        started = true;
        // The new manager has read its settings as they are now.
        reload_manager_rules();
      }
      if (manager_window(manager) == 0) return store(record, kErrManagerStart);
    }

    map_manager_block(manager);
    const int task = take_task_number(manager);
    // Every task number in use: no task can be opened.
    if (task == 0) return store(record, kErrManagerFull);
    record.task_number = static_cast<std::int16_t>(task);

    // A manager without tasks has no exchange in progress: what is left of
    // an earlier one (a lock of a task that died with its manager) must not
    // hold up the open request.
    if (started || user_count(manager) == 0) reset_manager_state(manager);
    opened = without_manager ? kOk : send_open_request(record, window);
    if (opened == kOk) break;
    task_manager_word(*global, task).store(0);
    record.task_number = 0;
    if (opened == kErrManagerGone && !started && attempt == 1) continue;
    if (user_count(manager) == 0) {
      // The manager was started for this task alone: it ends now.
      if (const std::uint32_t id = manager_window(manager); id != 0) {
        (void)platform::post_message(id, platform::kMsgQuit, 0, 0);
      }
      unmap_manager_block(manager);
    }
    return store(record, opened);
  }

  set_up_task_block(record, window);
  user_count_word(*global, manager).fetch_add(1);
  // The task is registered: a dial, which may take long, needs no start
  // mutex, and other programs need not wait for it.
  start.release();
  return store(record, dial_after_start(record));
}

int close_task(OpenRecord& record) {
  const int task = record.task_number;
  const int manager = valid_task(task) ? manager_of_task(task) : 0;
  // A record whose number the table gives to another manager is stale.
  if (manager == 0 || manager != record.manager_index) return store(record, kErrTaskNotOpen);

  const int kind = tool_kind(record.tool_code);
  if (kind != kToolKindMainProgram &&
      (record.port_kind == kPortModem || record.port_kind == kPortModemNoDial) &&
      holds_modem_line(record)) {
    hang_up_line(record, fixed_text(record.text2));
  }

  int result = kOk;
  {
    std::optional<CloseEventHold> closing;
    if ((record.flags & kOpenFlagNoCloseEvent) == 0) closing.emplace(manager);
    close_task_mutex(task);
    if (!runs_without_manager(record)) {
      RequestRecord request{};
      result = send_task_request(record, REQ_CLOSE, request);
    }
    remove_task_from_manager(task);
    // The lock goes with the task whatever the manager answered: nobody
    // else would ever free it.
    free_transaction_lock_of(task, manager);
    close_lock_handles(record);
    if (TaskBlock* block = mapped_task_block(task)) task_window_word(*block).store(0);
    unmap_task_block(task);
    record.task_number = 0;
  }
  if (user_count(manager) == 0) unmap_manager_block(manager);
  return store(record, result);
}

int check_server(OpenRecord& record) {
  if (!task_open(record)) return store(record, kErrTaskNotOpen);
  TaskMutexHold hold(record.task_number);
  RequestRecord request{};
  const int result = send_task_request(record, REQ_SERVER_CHECK, request);
  if (result == kMgrServerConnected) {
    if (const auto entries = read_ipunit_entries(record.manager_index)) {
      for (const IpunitEntry& entry : *entries) {
        if (entry.task_number != record.task_number) continue;
        record.unit_word = static_cast<std::int16_t>(entry.unit_port);
        store_fixed_text(record.unit_name, fixed_text(entry.unit_address));
        break;
      }
    }
  }
  return store(record, result);
}

int connect_server(OpenRecord& record) {
  if (!task_open(record)) return store(record, kErrTaskNotOpen);
  TaskMutexHold hold(record.task_number);
  OpenRecord copy = record;
  CopyDataRecord descriptor{REQ_SERVER_CONNECT, static_cast<std::uint32_t>(sizeof copy), &copy};
  TaskBlock* block = task_block(record.task_number);
  const std::uint32_t sender = block == nullptr ? 0 : task_window_word(*block).load();
  return store(record, send_request(record, manager_window(record.manager_index),
                                    platform::kMsgCopyData, sender, descriptor));
}

}  // namespace plclink
