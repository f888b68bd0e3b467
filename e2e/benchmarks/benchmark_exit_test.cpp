// A benchmark ended by a signal while it runs the main program, its
// spreadsheet watch, a manager and the simulator leaves none of them
// running: its world ends with it.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/namespace_processes.h"
#include "platform/process.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kStartMs = 60000;
constexpr std::uint32_t kEndMs = 30000;

bool runs(const std::vector<int>& pids, const std::string& program) {
  for (int pid : pids) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (!ec && exe.filename() == program) return true;
  }
  return false;
}

TEST(BenchmarkExit, ASignalEndsTheProgramsOfTheBenchmarksWorld) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    platform::StartOptions options;
    options.output_file = testsupport::make_temp_dir("output") / "out";
    auto benchmark = platform::Process::start(fs::path(PLCSUITE_BIN) / "tavro_request_benchmark",
                                              {"--requests", "100000000"}, options);
    ASSERT_TRUE(benchmark) << benchmark.error().message;
    const std::string world = "bench" + std::to_string(benchmark->pid());
    // The watch starts once tavro runs on its manager and the simulator.
    const bool running = testsupport::eventually(
        [&] {
          const std::vector<int> pids = platform::namespace_processes(world);
          return (runs(pids, "sheetctl") && runs(pids, "commmanager")) || !benchmark->alive();
        },
        kStartMs);
    ASSERT_TRUE(running && benchmark->alive()) << testsupport::read_file(options.output_file);
    for (const char* program : {"tavro", "plcsim"}) EXPECT_TRUE(runs(platform::namespace_processes(world), program)) << program;

    ::kill(benchmark->pid(), signal);
    EXPECT_EQ(benchmark->wait(kEndMs), std::optional<int>(128 + signal));
    EXPECT_EQ(platform::namespace_processes(world), std::vector<int>{});
    platform::end_namespace_processes(world, kEndMs);
  }
}

}  // namespace
