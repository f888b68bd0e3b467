/*
 * Helpers that start each test from its own install folder and open and close tasks on a running
 * manager the way the task start does. open_task takes a task number, sends the open request to
 * the manager's window, and only after the manager accepts it fills the TaskBlock, creates the
 * task mutex and counts the user. close_task sends the close request first and then undoes those
 * steps. text_request, send and reply_text build a request, deliver it through QorSendMessage and
 * read the task's reply area back as text.
 */
#include "plclink_fixture.h"

#include <cstdlib>
#include <cstring>

#include "platform/endpoint.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"
#include "transport/task_mutex.h"
#include "records/task_table.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/manager_script.h"

namespace plclink_test {

using namespace plclink;

// The variable is overwritten on every call, so each test and every program it starts use the
// folder made last.
std::filesystem::path private_install_dir() {
  const std::filesystem::path dir = testsupport::make_temp_dir("install");
  ::setenv("PLCSUITE_INSTALL_DIR", dir.c_str(), 1);
  return dir;
}

void SettingsTest::SetUp() {
  PlcLinkTest::SetUp();
  auto terminal = platform::PseudoTerminal::open();
  ASSERT_TRUE(terminal);
  // The terminal is kept as a member so its slave path, given as COM1, stays valid for the whole
  // test.
  com1_ = std::move(terminal.value());
  ::setenv("PLCSUITE_COM1", com1_.slave_path().c_str(), 1);
}

// Each '\n' gets a '\r' before it, so "A=1\nB=2" is written as "A=1\r\nB=2"; text that already
// holds "\r\n" would end up with "\r\r\n".
void SettingsTest::write_settings(const std::string& text) const {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  testsupport::write_file(settings_file(), crlf);
}

std::string SettingsTest::read_settings() const { return testsupport::read_file(settings_file()); }

void remove_all_com_ports() {
  // All fifteen names point at a path that does not exist, so no COM port can be found through
  // them.
  for (int n = 1; n <= 15; ++n) {
    const std::string name = "PLCSUITE_COM" + std::to_string(n);
    ::setenv(name.c_str(), "/nonexistent/plcsuite-tty", 1);
  }
}

ManagerProcess::Env fast_manager_env(const std::string& log_path, const std::string& script_path) {
  // The tick variable is always set; the log and script variables are added only when their paths
  // are non-empty.
  ManagerProcess::Env env = {{testsupport::kManagerTickVariable, "50"}};
  if (!log_path.empty()) env.emplace_back(testsupport::kManagerLogVariable, log_path);
  if (!script_path.empty()) env.emplace_back(testsupport::kManagerScriptVariable, script_path);
  return env;
}

ManagerProcess::Env idle_end_manager_env() {
  return {{testsupport::kManagerTickVariable, "50"}, {testsupport::kManagerIdleVariable, "200"}};
}

int open_task(OpenRecord& record, int manager, std::uint32_t window) {
  record.manager_index = static_cast<std::int16_t>(manager);
  // The manager's shared memory is mapped before a task number is taken from it.
  QorMgrMemoryAllocforAPI(manager);
  const int task = QorTaskNoGet(manager);
  // A task number of 0 means every slot of this manager is taken, and nothing has been sent yet.
  if (task == 0) return kErrManagerFull;
  record.task_number = static_cast<std::int16_t>(task);

  // The descriptor carries a copy of the record that already holds the new task number.
  OpenRecord copy = record;
  CopyDataRecord descriptor{REQ_OPEN, sizeof copy, &copy};
  const int result =
      QorSendMessage(&record, 1, manager_window(manager), platform::kMsgCopyData, window,
                     &descriptor);
  // On a failed open the task's manager word is cleared so the number is free again, and the
  // record goes back to task 0.
  if (result != kOk) {
    task_manager_word(*global_block(), task).store(0);
    record.task_number = 0;
    return result;
  }
  // These steps run only after the manager has accepted the task; the user count is raised last.
  TaskBlock* block = task_block(task);
  task_window_word(*block).store(window);
  std::memcpy(block->task_name, record.task_name, sizeof block->task_name);
  block->tool_code = record.tool_code;
  create_task_mutex(task);
  user_count_word(*global_block(), manager).fetch_add(1);
  return kOk;
}

int close_task(OpenRecord& record) {
  const int task = record.task_number;
  RequestRecord request{};
  request.task_number = record.task_number;
  request.manager_index = record.manager_index;
  // The close request goes out while the task's block and mutex still exist; the teardown comes
  // after it whatever its result.
  const int result = send(record, REQ_CLOSE, request);
  remove_task_from_manager(task);
  close_task_mutex(task);
  // The window word is cleared only when the task block is still mapped.
  if (TaskBlock* block = mapped_task_block(task)) task_window_word(*block).store(0);
  unmap_task_block(task);
  record.task_number = 0;
  return result;
}

RequestRecord text_request(const OpenRecord& record, std::string_view frame, int station) {
  RequestRecord request{};
  request.task_number = record.task_number;
  request.manager_index = record.manager_index;
  request.station = static_cast<std::int16_t>(station);
  // At most one byte less than the data area is copied, so the zeroed request always keeps a NUL
  // after the frame text.
  std::memcpy(request.data, frame.data(), std::min(frame.size(), sizeof request.data - 1));
  return request;
}

int send(OpenRecord& record, std::uint32_t kind, RequestRecord& request, std::uint32_t sender) {
  CopyDataRecord descriptor{kind, sizeof request, &request};
  return QorSendMessage(&record, 0, manager_window(record.manager_index), platform::kMsgCopyData,
                        sender, &descriptor);
}

std::string reply_text(int task) {
  char reply[kReplyReadSize] = {};
  // One byte less than the buffer is read into a zeroed array, so the returned text is always
  // NUL-terminated.
  QorInterGetData(task, sizeof reply - 1, reply);
  return reply;
}

}  // namespace plclink_test
