// Starting the suite's programs: always with an argument vector, never
// through a shell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/sync.h"

namespace platform {

struct StartOptions {
  std::filesystem::path working_dir;                          // empty: inherit
  std::vector<std::pair<std::string, std::string>> env;       // added or replaced
  bool detached = false;  // the child outlives this object; no zombie is left
};

class Process {
 public:
  // Starts `program` (a path) with `args` (argv[1..]).
  static Result<Process> start(const std::filesystem::path& program,
                               const std::vector<std::string>& args,
                               const StartOptions& options = {});
  // Starts the program `name` from the install folder.
  static Result<Process> start_installed(std::string_view name,
                                         const std::vector<std::string>& args,
                                         const StartOptions& options = {});

  Process() = default;
  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  ~Process();  // neither waits nor kills

  int pid() const { return pid_; }
  bool alive();
  // Exit code (128 + signal for a killed child); nullopt on time-out.
  std::optional<int> wait(std::uint32_t timeout_ms = kInfinite);
  void kill();       // SIGKILL
  void terminate();  // SIGTERM

 private:
  explicit Process(int pid, bool detached) : pid_(pid), detached_(detached) {}
  int pid_ = -1;
  bool detached_ = false;
  std::optional<int> exit_code_;
};

bool process_alive(int pid);
int current_pid();

// Splits a Windows-style command line ("-69 -0 -3") into arguments:
// blanks separate, double quotes group.
std::vector<std::string> split_command_line(std::string_view line);

}  // namespace platform
