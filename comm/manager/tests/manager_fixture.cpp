/*
 * Builds what the manager tests share: a private install folder holding the built program's
 * language resources, and open and request records filled as the core library fills them. It also
 * provides PortTest, which drives a CCommPort over fake lines on a virtual clock, and helpers that
 * open, use and close a task on a manager running as its own process. PortTest::SetUp must run
 * before open, text or close, because it allocates kCom1's manager area and installs the pause and
 * clock hooks. new_port repeats only the port part. open_task, send and close_task reach the
 * manager through the window published in the global block.
 */
#include "manager_fixture.h"

#include <cstdlib>
#include <cstring>

#include "platform/endpoint.h"
#include "platform/sync.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "timing.h"

namespace commmanager_test {

using namespace plclink;

// Each call makes a new temp folder and copies the English and Japanese resource folders from
// beside the built commmanager program. It then overwrites PLCSUITE_INSTALL_DIR, so this process
// and every program it starts later look there.
std::filesystem::path private_install_dir() {
  const std::filesystem::path dir = testsupport::make_temp_dir("install");
  // The manager's resources, as an installation has them.
  const std::filesystem::path built =
      std::filesystem::path(testsupport::built_program("commmanager")).parent_path();
  for (const char* language : {"English", "Japanese"}) {
    std::filesystem::copy(built / language, dir / language,
                          std::filesystem::copy_options::recursive);
  }
  ::setenv("PLCSUITE_INSTALL_DIR", dir.c_str(), 1);
  return dir;
}

OpenRecord open_record(int task, int port_kind, int manager) {
  OpenRecord record{};
  record.task_number = static_cast<std::int16_t>(task);
  record.manager_index = static_cast<std::int16_t>(manager);
  // snprintf truncates the name to the field and always zero-terminates it, e.g. "task3".
  std::snprintf(record.task_name, sizeof record.task_name, "task%d", task);
  record.language = kLanguageEnglish;
  record.port_kind = static_cast<std::int16_t>(port_kind);
  // The port number is derived from the index: manager minus kManagerComBase.
  record.port_number = static_cast<std::int16_t>(manager - kManagerComBase);
  record.timeout = 3;
  record.line_word1 = 3;
  record.line_word2 = 8;
  record.line_word3 = 1;
  record.line_word4 = 1;
  return record;
}

RequestRecord text_request(int task, std::string_view frame, int station, int manager) {
  RequestRecord request{};
  request.task_number = static_cast<std::int16_t>(task);
  request.manager_index = static_cast<std::int16_t>(manager);
  request.station = static_cast<std::int16_t>(station);
  // At most sizeof data - 1 bytes are copied into the zero-initialised record, so data always ends
  // in a zero byte even when the frame is longer and gets truncated.
  std::memcpy(request.data, frame.data(), std::min(frame.size(), sizeof request.data - 1));
  return request;
}

std::string reply_text(int task) {
  // The buffer starts zeroed and one byte fewer is asked for than it holds, so the returned string
  // stops at a zero even when the reply fills the read.
  char reply[kReplyReadSize] = {};
  QorInterGetData(task, sizeof reply - 1, reply);
  return reply;
}

void PortTest::SetUp() {
  install_dir_ = private_install_dir();
  for (int kind : {kPortSerial, kPortModem}) {
    // Both port kinds' factories share the one line_ state, so a line made again after a close or
    // re-open records into the same sent list and counters the test reads.
    lines_.add(kind, [state = line_] { return std::make_unique<FakeLine>(state); });
  }
  // The clock pointer is set before the port exists, so the fake line and the port's pauses move
  // one and the same now_.
  line_->virtual_clock = &now_;
  port_ = std::make_unique<commmanager::CCommPort>(kCom1, timing_, lines_);
  use_virtual_time(*port_);
  QorMgrMemoryAllocforAPI(kCom1);
}

void PortTest::TearDown() {
  // The port is destroyed before kCom1's manager area is freed.
  port_.reset();
  QorMgrMemoryFreeforAPI(kCom1);
}

void PortTest::new_port() {
  port_ = std::make_unique<commmanager::CCommPort>(kCom1, timing_, lines_);
  use_virtual_time(*port_);
  // Only the traffic lists are cleared; opens, closes, the answer function and now_ carry over
  // from the previous row.
  line_->sent.clear();
  line_->pending.clear();
  line_->arrivals.clear();
  line_->after_look.clear();
}

void PortTest::use_virtual_time(commmanager::CCommPort& port) {
  // Each pause is recorded and advances now_ by its length. For example, twenty pauses of 1000 at
  // now_ = 0 leave now_ = 20000, so a 20 s wait times out without real sleeping.
  port.set_sleeper([this](std::uint32_t ms) {
    pauses_.push_back(ms);
    now_ += ms;
  });
  port.set_line_clock([this] { return now_; });
}

int PortTest::open(int task, int port_kind) {
  const OpenRecord record = open_record(task, port_kind);
  return port_->Dispatch(REQ_OPEN, bytes_of(record));
}

// Returns null when no token can be made. Otherwise the task's window word holds the token's id,
// and destroying the token is how a test makes the task look dead.
std::unique_ptr<platform::LivenessToken> PortTest::give_window(int task) {
  auto token = platform::LivenessToken::create();
  if (!token) return nullptr;
  QorTaskGetDataHandle(task)->task_window = token.value()->id();
  return std::move(token.value());
}

ManagerProcess::Env fast_env() { return {{commmanager::kTickVariable, "50"}}; }

ManagerProcess::Env idle_end_env() {
  return {{commmanager::kTickVariable, "50"}, {commmanager::kIdleVariable, "200"}};
}

namespace {

// Yields 0 when no global block is mapped, so a send then goes to window 0.
std::uint32_t manager_window(int manager) {
  GlobalBlock* global = QorGetDataHandle(nullptr);
  return global == nullptr ? 0 : global->manager_windows[manager - 1];
}

}  // namespace

// QorTaskNoGet hands out a task number, and 0 means the manager has none left. The open travels as
// a copy of the record. If it fails, the task's manager slot and record.task_number go back to 0
// so the number is free again. Only an accepted open fills the TaskBlock and counts one more user.
int open_task(OpenRecord& record, std::uint32_t window) {
  const int manager = record.manager_index;
  QorMgrMemoryAllocforAPI(manager);
  const int task = QorTaskNoGet(manager);
  if (task == 0) return kErrManagerFull;
  record.task_number = static_cast<std::int16_t>(task);
  OpenRecord copy = record;
  CopyDataRecord descriptor{REQ_OPEN, sizeof copy, &copy};
  const int result = QorSendMessage(&record, 1, manager_window(manager), platform::kMsgCopyData,
                                    window, &descriptor);
  if (result != kOk) {
    QorGetDataHandle(nullptr)->task_managers[task - 1] = 0;
    record.task_number = 0;
    return result;
  }
  TaskBlock* block = QorTaskGetDataHandle(task);
  block->task_window = window;
  std::memcpy(block->task_name, record.task_name, sizeof block->task_name);
  ++QorGetDataHandle(nullptr)->user_counts[manager - 1];
  return kOk;
}

int send(OpenRecord& record, std::uint32_t kind, RequestRecord& request) {
  CopyDataRecord descriptor{kind, sizeof request, &request};
  // Unlike the open in open_task, the request goes with a 0 in place of open_task's 1 and of the
  // caller's window.
  return QorSendMessage(&record, 0, manager_window(record.manager_index), platform::kMsgCopyData, 0,
                        &descriptor);
}

// The task's local data is deleted and freed, and its number cleared, whatever the manager answers
// to the close. The manager's answer is returned.
int close_task(OpenRecord& record) {
  const int task = record.task_number;
  RequestRecord request = text_request(task, "", 0, record.manager_index);
  const int result = send(record, REQ_CLOSE, request);
  QorMgrDelTaskinf(task);
  QorTaskMemoryFree(task);
  record.task_number = 0;
  return result;
}

}  // namespace commmanager_test
