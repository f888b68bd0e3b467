// Starting the suite's programs: always with an argument vector, never
// through a shell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/export.h"
#include "platform/result.h"
#include "platform/sync.h"

namespace platform {

struct StartOptions {
  std::filesystem::path working_dir;                          // empty: inherit
  std::vector<std::pair<std::string, std::string>> env;       // added or replaced
  // The child outlives this object and is reaped without the host program
  // doing anything (no SIGCHLD handler is installed); wait() still works.
  bool detached = false;
  // Standard input, output and error on the null device, in a session of
  // its own: it keeps no pipe of the starter open (`starter | cat` ends
  // with the starter) and no signal of the starter's terminal reaches it.
  bool background = false;
  // When set, the child's standard output goes to this file (created, or
  // emptied when it exists; owner-only).
  std::filesystem::path output_file;
};

class PLATFORM_API Process {
 public:
  // Starts `program` (a path) with `args` (argv[1..]).
  static Result<Process> start(const std::filesystem::path& program,
                               const std::vector<std::string>& args,
                               const StartOptions& options = {});
  // Starts the program `name` (a plain file name) from the install folder.
  static Result<Process> start_installed(std::string_view name,
                                         const std::vector<std::string>& args,
                                         const StartOptions& options = {});

  Process() = default;
  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  ~Process();  // neither waits nor kills

  int pid() const { return pid_; }
  bool alive();
  // Exit code (128 + signal for a killed child); nullopt on time-out. -1
  // when the exit code cannot be known (the host program reaped the child).
  std::optional<int> wait(std::uint32_t timeout_ms = kInfinite);
  void kill();       // SIGKILL
  void terminate();  // SIGTERM

  struct Reaper;  // the end of a detached child, as its reaping thread saw it

 private:
  Process(int pid, bool detached, std::shared_ptr<Reaper> reaper)
      : pid_(pid), detached_(detached), reaper_(std::move(reaper)) {}
  void signal(int number);
  int pid_ = -1;
  bool detached_ = false;
  std::optional<int> exit_code_;
  std::shared_ptr<Reaper> reaper_;
};

// True while the process exists and has not ended (a zombie has ended).
PLATFORM_API bool process_alive(int pid);
PLATFORM_API int current_pid();

// Splits a Windows-style command line ("-69 -0 -3") into arguments:
// blanks (spaces and tabs) separate, double quotes group and are removed
// ("a b" is one argument, "" an empty one); backslashes are plain
// characters.
PLATFORM_API std::vector<std::string> split_command_line(std::string_view line);

}  // namespace platform
