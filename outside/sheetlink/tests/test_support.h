// Shared set-up of the sheetlink tests: a fresh shared state per test, the
// work folder and its TAVRO.INI, the stand-in main program as a process of
// its own, and sheetctl run in this process.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client.h"
#include "platform/endpoint.h"
#include "platform/folders.h"
#include "platform/namespace_processes.h"
#include "platform/process.h"
#include "sheetlink/spreadsheet.h"
#include "stand_in/control.h"
#include "state/state.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace sheetlink_test {

// A copy of a field of a packed record: the checks take their values by
// reference, and a packed field may lie where no reference can point.
template <typename T>
T field(T value) {
  return value;
}

// What runs in a namespace left behind (a message window the library
// started for a channel) ends with it: the test's own end knows only the
// namespace it started in.
inline void end_fresh_namespace(const std::string& ns) {
  constexpr std::uint32_t kEndMs = 5000;
  if (!ns.empty()) platform::end_namespace_processes(ns, kEndMs);
}

// Drops this process's view of the shared state and moves this process
// (and the children it starts from now on) into a namespace of its own.
inline void fresh_state() {
  static int counter = 0;
  static std::string last;
  static const bool ended_at_exit = [] { return std::atexit([] { end_fresh_namespace(last); }) == 0; }();
  static_cast<void>(ended_at_exit);
  sheetlink::detail::State::close_for_tests();
  end_fresh_namespace(last);
  std::filesystem::remove(platform::common_appdata_dir() / "W_TAVRO.INI");
  // The namespace the test started in, taken once: each fresh one is that
  // and a number, not the last one grown by another number (its names
  // would soon be too long for a socket path).
  static const std::string base = [] {
    const char* ns = std::getenv("PLCSUITE_NS");
    return std::string(ns != nullptr ? ns : "t");
  }();
  last = base + "_s" + std::to_string(++counter);
  setenv("PLCSUITE_NS", last.c_str(), 1);
}

// W_TAVRO.INI naming a fresh work folder, and its TAVRO.INI with
// [ETC] WMUSERST when one is given.
inline std::filesystem::path write_work_folder(std::optional<int> user_start) {
  const auto work = testsupport::make_temp_dir("work");
  testsupport::write_file(platform::common_appdata_dir() / "W_TAVRO.INI",
                          "[TAVRO English]\r\nWORKFILE=" + work.string() + "\r\n");
  std::string ini = "[ETC]\r\n";
  if (user_start) ini += "WMUSERST=" + std::to_string(*user_start) + "\r\n";
  testsupport::write_file(work / "TAVRO.INI", ini);
  return work;
}

struct ClientRun {
  int code = -1;
  std::string out;
  std::string err;
};

// sheetctl, in this process.
inline ClientRun run_client(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  ClientRun run;
  run.code = sheetctl::run(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The stand-in main program, started as its own process.
class StandIn {
 public:
  static std::unique_ptr<StandIn> start() {
    auto self = std::unique_ptr<StandIn>(new StandIn());
    self->log_ = testsupport::make_temp_dir("stand-in") / "served.log";
    platform::StartOptions options;
    // No message-window program is found from it.
    options.env = {{"PLCSUITE_INSTALL_DIR", testsupport::make_temp_dir("no-programs").string()}};
    auto process = platform::Process::start(testsupport::built_program("sheetlink_stand_in"),
                                            {self->log_.string()}, options);
    if (!process) return nullptr;
    self->process_ = std::move(*process);
    const bool ready = testsupport::eventually([&] {
      self->frame_ = platform::find_endpoint(stand_in::kFrameName);
      return self->frame_ != 0 && self->control(stand_in::kCollecting) >= 0;
    }, 10000);
    if (!ready) return nullptr;
    return self;
  }

  ~StandIn() {
    if (process_.alive()) process_.kill();
    process_.wait(10000);
  }

  // A control message's answer; -1000 when it could not be sent.
  std::int32_t control(std::uint32_t message, std::uint32_t wparam = 0, std::uint32_t lparam = 0) {
    auto answer = platform::send_message(frame_, message, wparam, lparam, 10000);
    return answer ? *answer : -1000;
  }

  std::string log() const { return std::filesystem::exists(log_) ? testsupport::read_file(log_) : ""; }
  // Waits until the log holds `line` (a part of one).
  bool logged(const std::string& line) const {
    return testsupport::eventually([&] { return contains(log(), line); }, 10000);
  }

  platform::Process& process() { return process_; }
  platform::EndpointId frame() const { return frame_; }

 private:
  StandIn() = default;
  std::filesystem::path log_;
  platform::Process process_;
  platform::EndpointId frame_ = 0;
};

}  // namespace sheetlink_test
