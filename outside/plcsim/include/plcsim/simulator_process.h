// The plcsim program run as a child process, for tests that want the
// simulator in a process of its own (to kill it, or to share it between
// processes):
//
//   auto sim = plcsim::SimulatorProcess::start({"--pty", "--fault", "no-answer skip=3"});
//   ASSERT_TRUE(sim.ok()) << sim.error().message;
//   ... open sim->pty_path() ...
//   auto frames = sim->frame_log();   // every frame so far, as the child logged it
//
// The child is started with "--ready-file" and "--log" files of its own in
// the temporary folder; start() returns once it has written its address line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/result.h"
#include "plcsim/frame_log.h"

namespace plcsim {

class SimulatorProcess {
 public:
  // `args`: the front ends and options of the command line. `program`:
  // default plcsim from the install folder.
  static platform::Result<SimulatorProcess> start(const std::vector<std::string>& args,
                                                  std::uint32_t timeout_ms = 10000,
                                                  std::filesystem::path program = {});

  SimulatorProcess() = default;
  SimulatorProcess(SimulatorProcess&& other) noexcept;
  SimulatorProcess& operator=(SimulatorProcess&&) noexcept;
  ~SimulatorProcess();  // stops the child and removes its files

  // The address line, split at blanks.
  const std::vector<std::string>& addresses() const { return addresses_; }
  // The pseudo-terminal's path (the first address that is a path).
  std::filesystem::path pty_path() const;
  // The TCP server's port (the first HOST:PORT address); 0 without one.
  std::uint16_t tcp_port() const;

  // What the child has logged so far, in order.
  platform::Result<std::vector<LogEntry>> frame_log() const;
  const std::filesystem::path& log_path() const { return log_path_; }

  platform::Process& process() { return process_; }
  // Ends the child (SIGTERM, then SIGKILL when it lingers); its log stays
  // readable.
  void stop();

 private:
  void remove_files();

  platform::Process process_;
  std::vector<std::string> addresses_;
  std::filesystem::path ready_path_;
  std::filesystem::path log_path_;
  bool running_ = false;
};

}  // namespace plcsim
