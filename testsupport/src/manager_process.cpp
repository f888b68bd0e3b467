#include "testsupport/manager_process.h"

#include <algorithm>

#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/object_names.h"
#include "platform/endpoint.h"
#include "platform/sync.h"
#include "testsupport/child.h"
#include "testsupport/manager_script.h"

namespace testsupport {
namespace {

// The longest idle time the managers accept.
constexpr const char* kIdleOfAMinute = "60000";

// The task start's mutex, held as the core library holds it from starting
// a manager to its first open: a manager does not end by its idle rule
// while it is held.
class StartHold {
 public:
  // A missing mutex, or a 30 s wait that neither gets the mutex nor finds it abandoned, leaves
  // held() false; an abandoned mutex is owned too.
  StartHold() {
    auto mutex = platform::NamedMutex::open_or_create(plclink::kStartMutexName);
    if (!mutex) return;
    mutex_ = std::move(mutex.value());
    const platform::WaitResult got = mutex_.wait(30000);
    held_ = got == platform::WaitResult::signalled || got == platform::WaitResult::abandoned;
  }
  ~StartHold() {
    if (held_) mutex_.release();
  }
  StartHold(const StartHold&) = delete;
  StartHold& operator=(const StartHold&) = delete;
  bool held() const { return held_; }

 private:
  platform::NamedMutex mutex_;
  bool held_ = false;
};

}  // namespace

std::unique_ptr<ManagerProcess> ManagerProcess::start(const std::string& program, int manager,
                                                      const Env& env) {
  StartHold hold;
  if (!hold.held()) return nullptr;
  auto ready = platform::NamedEvent::open_or_create(
      plclink::numbered_name(plclink::kLockEventPrefix, manager),
      /*manual_reset=*/true, /*initially_set=*/false);
  if (!ready) return nullptr;
  // The event is manual-reset, so a signal left by an earlier manager of this index is cleared
  // before the new one starts.
  ready->reset();
  platform::StartOptions options;
  options.env = env;
  const bool idle_given = std::any_of(env.begin(), env.end(), [](const auto& variable) {
    return variable.first == kManagerIdleVariable;
  });
  if (!idle_given) options.env.emplace_back(kManagerIdleVariable, kIdleOfAMinute);
  // The switches are "-N -1 -0": the manager index, language 1 and tool code 0.
  auto process = platform::Process::start(built_program(program),
                                          {"-" + std::to_string(manager), "-1", "-0"}, options);
  if (!process) return nullptr;
  std::unique_ptr<ManagerProcess> started(new ManagerProcess(manager, std::move(process.value())));
  if (ready->wait(10000) != platform::WaitResult::signalled) return nullptr;
  if (started->window() == 0) return nullptr;
  return started;
}

std::unique_ptr<ManagerProcess> ManagerProcess::start_with_client(
    const std::string& program, int manager, const Env& env, const std::function<int()>& open) {
  StartHold hold;
  if (!hold.held()) return nullptr;
  auto started = start(program, manager, env);
  // open runs while the start mutex is still held, so the manager cannot end by its idle rule
  // between its start and the client's first open.
  if (!started || open() != 0) return nullptr;
  return started;
}

ManagerProcess::~ManagerProcess() {  if (!process_.alive()) return;
  quit();
  if (!process_.wait(3000)) {
    process_.kill();
    process_.wait(3000);
  }
}

std::uint32_t ManagerProcess::window() const {
  plclink::GlobalBlock* global = QorGetDataHandle(nullptr);
  // manager_windows is indexed from 0, so manager 1 reads slot 0; a missing shared block gives 0,
  // meaning no window.
  return global == nullptr ? 0 : global->manager_windows[manager_ - 1];
}

void ManagerProcess::quit() {
  // Without a published window there is no one to post to, so the process is terminated instead.
  if (const std::uint32_t id = window(); id != 0) {
    (void)platform::post_message(id, platform::kMsgQuit, 0, 0);
  } else {
    process_.terminate();
  }
}

}  // namespace testsupport
