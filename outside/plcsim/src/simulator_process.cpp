/*
 * Runs plcsim as a child process: start hands it a ready file and a log file in the temporary
 * folder, then polls until the ready file appears or the child dies or time runs out. The ready
 * file's whitespace-separated words are the addresses the child serves, and pty_path and tcp_port
 * pick from them. frame_log parses the complete lines of the log. stop asks the child to end and
 * kills it if it does not, and the destructor and move assignment also delete both files.
 */
#include "plcsim/simulator_process.h"

#include <atomic>
#include <charconv>
#include <utility>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/folders.h"

namespace plcsim {

namespace {

std::filesystem::path unique_temp_path(const char* kind) {
  // The process id and this counter keep paths distinct between processes and between calls, e.g.
  // "plcsim-1234-0.ready" and then "plcsim-1234-1.log".
  static std::atomic<unsigned> counter{0};
  return platform::temp_dir() / ("plcsim-" + std::to_string(platform::current_pid()) + "-" +
                                 std::to_string(counter++) + "." + kind);
}

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

platform::Result<SimulatorProcess> SimulatorProcess::start(const std::vector<std::string>& args,
                                                           std::uint32_t timeout_ms,
                                                           std::filesystem::path program) {
  // The temporary folder must exist before the child can write its files there.
  if (auto made = platform::ensure_dir(platform::temp_dir()); !made) return made.error();
  SimulatorProcess sim;
  sim.ready_path_ = unique_temp_path("ready");
  sim.log_path_ = unique_temp_path("log");
  std::error_code ec;
  // Old files of the same name are removed first, so a leftover ready file cannot end the wait
  // early; failures are ignored through ec.
  std::filesystem::remove(sim.ready_path_, ec);
  std::filesystem::remove(sim.log_path_, ec);
  std::vector<std::string> full = args;
  full.insert(full.end(), {"--ready-file", sim.ready_path_.string(), "--log", sim.log_path_.string()});
  // An empty program path starts the installed "plcsim".
  auto process = program.empty() ? platform::Process::start_installed("plcsim", full)
                                 : platform::Process::start(program, full);
  if (!process) return process.error();
  sim.process_ = std::move(*process);
  sim.running_ = true;

  std::uint32_t began = platform::tick_count();
  for (;;) {
    // The child writes the file under another name and renames it, so a
    // file that exists is complete.
    if (std::filesystem::exists(sim.ready_path_, ec)) break;
    // A child that died before it was ready gets up to 1000 ms to report its exit code; -1 stands
    // in the message when none comes.
    if (!sim.process_.alive()) {
      auto code = sim.process_.wait(1000);
      sim.running_ = false;
      return platform::make_error("plcsim ended before it was ready (exit code " +
                                  std::to_string(code.value_or(-1)) + ")");
    }
    if (platform::ticks_since(began) > timeout_ms) {
      // On time-out, stop terminates the child and then kills it if needed, so no child outlives a
      // failed start.
      sim.stop();
      return platform::make_error("plcsim was not ready in time");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::istringstream line(read_whole(sim.ready_path_));
  for (std::string word; line >> word;) sim.addresses_.push_back(word);
  return sim;
}

SimulatorProcess::SimulatorProcess(SimulatorProcess&& other) noexcept { *this = std::move(other); }

SimulatorProcess& SimulatorProcess::operator=(SimulatorProcess&& other) noexcept {
  if (this != &other) {
    // This object's own child is stopped and its files removed before it takes the other's. The
    // other is left with empty paths and running_ false, so its destructor neither stops a child
    // nor deletes files.
    stop();
    remove_files();
    process_ = std::move(other.process_);
    addresses_ = std::move(other.addresses_);
    ready_path_ = std::exchange(other.ready_path_, {});
    log_path_ = std::exchange(other.log_path_, {});
    running_ = std::exchange(other.running_, false);
  }
  return *this;
}

SimulatorProcess::~SimulatorProcess() {
  stop();
  remove_files();
}

void SimulatorProcess::remove_files() {
  std::error_code ec;
  if (!ready_path_.empty()) std::filesystem::remove(ready_path_, ec);
  if (!log_path_.empty()) std::filesystem::remove(log_path_, ec);
}

std::filesystem::path SimulatorProcess::pty_path() const {
  for (const auto& a : addresses_) {
    // The first address that begins with '/' is taken as the pseudo-terminal; an empty path means
    // there is none.
    if (!a.empty() && a[0] == '/') return a;
  }
  return {};
}

std::uint16_t SimulatorProcess::tcp_port() const {
  for (const auto& a : addresses_) {
    std::size_t colon = a.rfind(':');
    if (colon == std::string::npos || a[0] == '/') continue;
    unsigned port = 0;
    auto [end, ec] = std::from_chars(a.data() + colon + 1, a.data() + a.size(), port);
    if (ec == std::errc() && end == a.data() + a.size() && port <= 0xFFFF) {
      return static_cast<std::uint16_t>(port);
    }
  }
  return 0;
}

platform::Result<std::vector<LogEntry>> SimulatorProcess::frame_log() const {
  // A line still being written has no newline yet: leave it for the next read.
  std::string text = read_whole(log_path_);
  // Everything after the last newline is dropped; with no newline at all the whole text is
  // dropped.
  text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  return FrameLog::parse(text);
}

void SimulatorProcess::stop() {
  if (running_) {
    process_.terminate();
    // The child gets 2000 ms after terminate, then is killed and waited on for another 2000 ms.
    if (!process_.wait(2000)) {
      process_.kill();
      process_.wait(2000);
    }
    running_ = false;
  }
}

}  // namespace plcsim
