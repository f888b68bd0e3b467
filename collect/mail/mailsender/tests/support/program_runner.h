// The mail manager started as a program by a test, its standard error (its
// boxes) joined to its output in a file; one that a failed check leaves
// running is killed with the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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
