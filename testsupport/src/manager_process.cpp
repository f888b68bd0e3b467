#include "testsupport/manager_process.h"

#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/object_names.h"
#include "platform/endpoint.h"
#include "platform/sync.h"
#include "testsupport/child.h"

namespace testsupport {

std::unique_ptr<ManagerProcess> ManagerProcess::start(const std::string& program, int manager,
                                                      const Env& env) {
  auto ready = platform::NamedEvent::open_or_create(
      plclink::numbered_name(plclink::kLockEventPrefix, manager),
      /*manual_reset=*/true, /*initially_set=*/false);
  if (!ready) return nullptr;
  ready->reset();
  platform::StartOptions options;
  options.env = env;
  auto process = platform::Process::start(built_program(program),
                                          {"-" + std::to_string(manager), "-1", "-0"}, options);
  if (!process) return nullptr;
  std::unique_ptr<ManagerProcess> started(new ManagerProcess(manager, std::move(process.value())));
  if (ready->wait(10000) != platform::WaitResult::signalled) return nullptr;
  if (started->window() == 0) return nullptr;
  return started;
}

ManagerProcess::~ManagerProcess() {
  if (!process_.alive()) return;
  quit();
  if (!process_.wait(3000)) {
    process_.kill();
    process_.wait(3000);
  }
}

std::uint32_t ManagerProcess::window() const {
  plclink::GlobalBlock* global = QorGetDataHandle(nullptr);
  return global == nullptr ? 0 : global->manager_windows[manager_ - 1];
}

void ManagerProcess::quit() {
  if (const std::uint32_t id = window(); id != 0) {
    (void)platform::post_message(id, platform::kMsgQuit, 0, 0);
  } else {
    process_.terminate();
  }
}

}  // namespace testsupport
