// The mail manager started as a program by a test, its standard error (its
// boxes) joined to its output in a file; one that a failed check leaves
// running is killed with the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testsupport/child.h"

namespace mailsender_test {

inline constexpr std::uint32_t kLongWait = 60000;

struct Running {
  platform::Process process;
  Running(platform::Process p) : process(std::move(p)) {}
  Running(Running&&) = default;
  ~Running() {
    if (process.pid() > 0 && process.alive()) {
      process.kill();
      (void)process.wait(kLongWait);
    }
  }
  bool alive() { return process.alive(); }
  std::optional<int> wait(std::uint32_t ms) { return process.wait(ms); }
  void terminate() { process.terminate(); }
  void kill() { process.kill(); }
  // True while signal `number` was sent to the program and its handler has
  // not taken it yet.
  bool signal_pending(int number) const {
    std::ifstream status("/proc/" + std::to_string(process.pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
      const std::uint64_t mask = std::stoull(line.substr(7), nullptr, 16);
      if (mask >> (number - 1) & 1) return true;
    }
    return false;
  }
};

inline Running start_mailsender(const std::vector<std::string>& args, const std::filesystem::path& output) {
  platform::StartOptions options;
  options.output_file = output;
  std::vector<std::string> all = {"-c", "exec \"$0\" \"$@\" 2>&1", testsupport::built_program("mailsender"),
                                  "--headless"};
  all.insert(all.end(), args.begin(), args.end());
  auto process = platform::Process::start("/bin/sh", all, options);
  EXPECT_TRUE(process.ok());
  return Running(std::move(process.value()));
}

}  // namespace mailsender_test
