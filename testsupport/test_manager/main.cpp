// test_manager: a stand-in for the manager process of a port, for tests.
// It starts, publishes itself and ends as the manager does, and serves the
// open, close and text requests of the core library from a script instead
// of a line (see testsupport/manager_script.h).
//
// Command line, as the core library starts a manager: "-<manager> -<language>
// -<tool code>"; the first number after a '-' is the manager index, the next
// one the language, and scanning stops there.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "plclink/plclink.h"
#include "platform/clock.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/process.h"
#include "platform/program_help.h"
#include "platform/sync.h"
#include "served_requests.h"
#include "testsupport/manager_script.h"

namespace {

using namespace plclink;

constexpr std::string_view kUsage =
    "usage: test_manager -INDEX -LANGUAGE -TOOL\n"
    "A stand-in manager process for the tests: it serves the core library's open,\n"
    "close and text requests from the script that PLCSUITE_TEST_MANAGER_SCRIPT\n"
    "names instead of a line.\n";
constexpr platform::ProgramHelp kHelp{
    .name = "test_manager", .usage = kUsage, .takes = platform::number_switch};

struct CommandLine {
  int manager = 1;
  int language = 0;
};

CommandLine parse_command_line(const std::string& line) {
  CommandLine parsed;
  const std::size_t first = line.find('-');
  if (first == std::string::npos) return parsed;
  parsed.manager = std::atoi(line.c_str() + first + 1);
  const std::size_t second = line.find('-', first + 1);
  if (second != std::string::npos) parsed.language = std::atoi(line.c_str() + second + 1);
  return parsed;
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::uint32_t env_ms(const char* name, std::uint32_t fallback) {
  const std::string value = env_text(name);
  if (value.empty()) return fallback;
  return static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
}

// Ends the manager after it has been without clients for longer than the
// idle time, counted in whole ticks as the manager does.
class IdleClock {
 public:
  explicit IdleClock(std::uint32_t idle_ms) : idle_ms_(idle_ms) {}
  bool expired(bool has_clients, std::uint32_t now_ms) {
    if (has_clients) {
      idle_ = false;
      return false;
    }
    if (!idle_) {
      idle_ = true;
      since_ms_ = now_ms;
      return false;
    }
    return now_ms - since_ms_ > idle_ms_;
  }

 private:
  std::uint32_t idle_ms_;
  bool idle_ = false;
  std::uint32_t since_ms_ = 0;
};

void log_start(const std::string& command_line) {
  const std::string path = env_text(testsupport::kManagerStartLogVariable);
  if (path.empty()) return;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << platform::current_pid() << '\t' << command_line << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  const CommandLine command = parse_command_line(line);
  const int manager = command.manager;
  if (!valid_manager(manager)) {
    std::fprintf(stderr, "test_manager: no manager index %d\n", manager);
    return 2;
  }

  QorMgrMemoryAllocforAPI(manager);
  // One process per manager index.
  auto single = platform::NamedMutex::open_or_create(numbered_name(kManagerMutexPrefix, manager));
  if (!single || !single->created_new()) {
    std::fprintf(stderr, "test_manager: manager %d is already running\n", manager);
    return 1;
  }

  log_start(line);
  // Each stand-in starts with no route on its line, whatever an earlier
  // one of the same index left in the shared block.
  QorClrLCArea(manager);
  // Ethernet managers keep the table of their tasks' connections.
  const bool ethernet = manager >= kManagerEtherFirst && manager <= kManagerEtherLast;
  if (ethernet) QorMgrIpunitAreaAlloc(manager);

  test_manager::ServedRequests requests(manager, env_text(testsupport::kManagerScriptVariable),
                                        env_text(testsupport::kManagerLogVariable));
  platform::EventLoop loop;
  auto endpoint = platform::Endpoint::publish(
      numbered_name(kManagerEndpointPrefix, manager), kManagerEndpointClass, loop,
      [&](const platform::IncomingMessage& message) -> std::int32_t {
        if (message.message == platform::kMsgCopyData && message.has_data) {
          return requests.serve(message.data_kind, message.data);
        }
        // A posted kMsgQuit ends the loop without coming here.
        if (message.message == platform::kMsgClose) loop.quit();
        return 0;
      });
  QorSetHandle(endpoint ? endpoint.value()->id() : 0, manager);

  IdleClock idle(env_ms(testsupport::kManagerIdleVariable, 3000));
  loop.add_timer(env_ms(testsupport::kManagerTickVariable, 1000), [&] {
    requests.check_clients();
    if (idle.expired(requests.has_clients(), platform::tick_count())) {
      // As the manager: not while a task start may be about to open a task.
      auto start = platform::NamedMutex::open_or_create(kStartMutexName);
      if (!start) return;
      const platform::WaitResult got = start->try_lock();
      if (got != platform::WaitResult::signalled && got != platform::WaitResult::abandoned) return;
      QorSetHandle(0, manager);
      start->release();
      loop.quit();
    }
  });

  ManagerEventCtl(numbered_name(kLockEventPrefix, manager).c_str());
  if (endpoint) loop.run();

  single->close();
  QorSetHandle(0, manager);
  requests.close_all();
  if (ethernet) QorMgrIpunitAreaFree(manager);
  QorMgrMemoryFreeforAPI(manager);
  return endpoint ? 0 : 3;
}
