// A manager program (the real commmanager, a test build of it, or the
// stand-in test_manager) run by a test as the task start runs it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace testsupport {

class ManagerProcess {
 public:
  using Env = std::vector<std::pair<std::string, std::string>>;

  // Starts `program` from the build folder as the core library does: the
  // ready event "PLCLINK<manager>" exists and is not set, the command line
  // is "-<manager> -1 -0", and the manager sets the event once it has
  // published its endpoint. nullptr when it did not get ready with one.
  // As the task start, it holds the start mutex meanwhile, so the manager
  // cannot end by its idle rule before its endpoint is read. Unless `env`
  // sets the idle time, the manager then waits a minute for its first
  // client, however long a loaded machine takes to open one.
  static std::unique_ptr<ManagerProcess> start(const std::string& program, int manager,
                                               const Env& env = {});
  // The same, and gives it its first client through `open` (0 when the task
  // is open) before the start mutex is let go: for tests of the idle end,
  // whose short idle time might otherwise run out before the open.
  static std::unique_ptr<ManagerProcess> start_with_client(const std::string& program,
                                                           int manager, const Env& env,
                                                           const std::function<int()>& open);
  // Asks it to end, and kills it when it does not within 3 s.
  ~ManagerProcess();

  int manager() const { return manager_; }
  platform::Process& process() { return process_; }
  // The endpoint it published in the GlobalBlock.
  std::uint32_t window() const;
  // Asks it to end, as the task start does after a failed first open.
  void quit();

 private:
  ManagerProcess(int manager, platform::Process process)
      : manager_(manager), process_(std::move(process)) {}
  int manager_;
  platform::Process process_;
};

}  // namespace testsupport
