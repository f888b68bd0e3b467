// How close the communication layer comes to the limit of a serial line:
// register reads through the command library, the core library and the
// manager program against a simulator that keeps the line's byte time
// (plcsim --line-time), and the same frames written straight to its line.
// For each read size and baud rate:
//   line_ratio   the time measured / the line time of exactly the bytes that
//                crossed the line (every frame of the simulator's log, either
//                way, re-sends included) and the PLC's turnaround per answer
//   caller_cpu_us, manager_cpu_us
//                processor time per read of the calling process and of the
//                manager process
//   frame_gap_us from a reply's last byte to the next request's first, within
//                one read (the sender's own gap between frames)
//   answer_us    from a request's last byte to its reply's first (the
//                simulated PLC)
//   off_line_us  per read, the time before its first byte and after its last
//                (the call to the manager and its answer)
// Last, a caller that waits while another process's read of 600 words holds
// the line, and a manager with one open task and nothing to do for ten
// seconds.
// The table at the end sums it up.
//
//   taskset -c 2-3 line_time_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "benchmark_start.h"
#include "platform/endpoint.h"
#include "platform/serial.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "plclink/transport.h"
#include "plcsim/check_code.h"
#include "plcsim/line_time.h"
#include "plcsim/simulator_process.h"
#include "private_install.h"
#include "private_world.h"
#include "process_cpu.h"
#include "ratio_reporter.h"
#include "testsupport/child.h"

namespace {

using std::chrono::duration;
using std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

constexpr int kStation = 1;
constexpr int kFirstRegister = 0;
constexpr int kWordsPerFrame = 24;
constexpr std::int16_t kNoBank = -1;
constexpr std::uint32_t kTurnaroundMs = 0;
constexpr std::uint32_t kReplyTimeoutMs = 5000;
constexpr auto kIdleTime = std::chrono::seconds(10);
constexpr char kFrameEnd = '\r';

// One simulated line per baud rate, each on a COM port of its own, and a
// calling program whose port it is. The settings give every port 8 data
// bits, no parity and one stop bit: ten bit times a byte.
struct Line {
  std::uint32_t baud;
  int com;
  int rate_index;  // RATE of the port's section
  const char* program;
};
constexpr Line kLines[] = {
    {9600, 1, 3, "LINE9600"},
    {19200, 2, 4, "LINE19200"},
    {115200, 3, 7, "LINE115200"},
};
const plcsim::LineFormat kFormat{};  // 8N1

std::string settings_text() {
  std::string text = "[SOFTNAME]\r\n";
  for (const Line& line : kLines) {
    text += std::string(line.program) + "=" + std::to_string(100 + line.com) + "\r\n";
  }
  for (const Line& line : kLines) {
    text += "[COM" + std::to_string(line.com) + "]\r\nRATE=" + std::to_string(line.rate_index) +
            "\r\nDATA=8\r\nPARITY=0\r\nSTOP=1\r\nTIMEOUT=5\r\n";
  }
  return text;
}

std::map<std::uint32_t, plcsim::SimulatorProcess> g_simulators;  // by baud rate

const Line* line_at(std::int64_t baud) {
  for (const Line& line : kLines) {
    if (line.baud == baud) return &line;
  }
  return nullptr;
}

// A task on a line's port, closed again at the end of a benchmark.
class Task {
 public:
  explicit Task(const Line& line) {
    auto window = platform::LivenessToken::create();
    if (!window) return;
    window_ = std::move(window.value());
    open_ = QorFileOpen(&record_, line.program) == 0 && QorStart(window_->id(), &record_) == 0;
  }
  ~Task() {
    if (open_) QorClose(&record_);
  }
  bool open() const { return open_; }
  plclink::OpenRecord& record() { return record_; }
  std::optional<int> manager_pid() const {
    return e2e::find_child("commmanager", "-" + std::to_string(record_.manager_index));
  }

 private:
  std::unique_ptr<platform::LivenessToken> window_;
  plclink::OpenRecord record_{};
  bool open_ = false;
};

// The bytes that crossed a line after the first `from` entries of its log,
// and where the time between them went.
struct Crossed {
  std::size_t bytes = 0;
  std::size_t answers = 0;
  // From a reply's last byte to the next request's first within one read:
  // the sender's own gap between the frames of a read.
  nanoseconds between_frames{0};
  std::size_t frame_gaps = 0;
  // From a request's last byte to its reply's first: the simulated PLC.
  nanoseconds answering{0};
  // From the first request's first byte to the last reply's last, per read.
  nanoseconds on_line{0};
  std::size_t reads = 0;
};

std::size_t log_size(const plcsim::SimulatorProcess& sim) {
  auto log = sim.frame_log();
  return log ? log->size() : 0;
}

// `frames_in_a_read`: how many request frames one read takes.
Crossed crossed_since(const plcsim::SimulatorProcess& sim, std::size_t from, std::size_t frames_in_a_read) {
  Crossed crossed;
  auto log = sim.frame_log();
  if (!log) return crossed;
  const auto us = [](std::int64_t t) { return nanoseconds(std::chrono::microseconds(t)); };
  std::size_t requests = 0;
  const plcsim::LogEntry* read_start = nullptr;
  const plcsim::LogEntry* previous = nullptr;
  for (std::size_t i = from; i < log->size(); ++i) {
    const plcsim::LogEntry& entry = (*log)[i];
    crossed.bytes += entry.header.size() + entry.text.size();
    if (entry.direction == plcsim::Direction::sent) {
      ++crossed.answers;
      if (previous != nullptr && previous->direction == plcsim::Direction::received) {
        crossed.answering += us(entry.start_us - previous->end_us);
      }
      if (read_start != nullptr && requests % frames_in_a_read == 0) {
        crossed.on_line += us(entry.end_us - read_start->start_us);
        ++crossed.reads;
        read_start = nullptr;
      }
    } else if (entry.direction == plcsim::Direction::received) {
      if (requests % frames_in_a_read == 0) {
        read_start = &entry;
      } else if (previous != nullptr && previous->direction == plcsim::Direction::sent) {
        crossed.between_frames += us(entry.start_us - previous->end_us);
        ++crossed.frame_gaps;
      }
      ++requests;
    }
    previous = &entry;
  }
  return crossed;
}

nanoseconds line_time_of(const Line& line, const Crossed& crossed) {
  return plcsim::line_time(crossed.bytes, line.baud, kFormat) +
         std::chrono::milliseconds(kTurnaroundMs) * static_cast<std::int64_t>(crossed.answers);
}

std::size_t frames_per_read(int words) {
  return static_cast<std::size_t>((words + kWordsPerFrame - 1) / kWordsPerFrame);
}

double ms(nanoseconds time) { return duration<double, std::milli>(time).count(); }
double us(nanoseconds time) { return duration<double, std::micro>(time).count(); }

// The figures of one run, per read.
void report(benchmark::State& state, const Line& line, nanoseconds took, const Crossed& crossed,
            nanoseconds caller_cpu, std::optional<nanoseconds> manager_cpu) {
  const nanoseconds on_line = line_time_of(line, crossed);
  using benchmark::Counter;
  state.counters["line_ratio"] = on_line.count() > 0 ? static_cast<double>(took.count()) / on_line.count() : 0;
  state.counters["line_ms"] = Counter(ms(on_line), Counter::kAvgIterations);
  state.counters["bytes"] = Counter(static_cast<double>(crossed.bytes), Counter::kAvgIterations);
  state.counters["caller_cpu_us"] = Counter(us(caller_cpu), Counter::kAvgIterations);
  // Where the time off the line went: between the frames of a read, in the
  // simulated PLC's answers, and outside the line (the call to the manager,
  // its answer, the port's purges) per read.
  if (crossed.frame_gaps > 0) {
    state.counters["frame_gap_us"] = us(crossed.between_frames) / static_cast<double>(crossed.frame_gaps);
  }
  if (crossed.answers > 0) {
    state.counters["answer_us"] = us(crossed.answering) / static_cast<double>(crossed.answers);
  }
  if (crossed.reads > 0) {
    state.counters["off_line_us"] = us(took - crossed.on_line) / static_cast<double>(crossed.reads);
  }
  if (manager_cpu) state.counters["manager_cpu_us"] = Counter(us(*manager_cpu), Counter::kAvgIterations);
}

void ThroughTheLayer(benchmark::State& state) {
  const int words = static_cast<int>(state.range(0));
  const Line* line = line_at(state.range(1));
  if (line == nullptr || g_simulators.count(line->baud) == 0) {
    state.SkipWithError("no such line");
    return;
  }
  const plcsim::SimulatorProcess& sim = g_simulators.at(line->baud);
  Task task(*line);
  if (!task.open()) {
    state.SkipWithError("the task did not start");
    return;
  }
  std::vector<std::int16_t> buffer(static_cast<std::size_t>(words));
  auto read = [&] {
    return QorWrdRead(&task.record(), kStation, plclink::kDeviceDT, kFirstRegister, kNoBank,
                      static_cast<std::int16_t>(words), buffer.data());
  };
  // A first read opens the port and makes the pause of a new station.
  const std::optional<int> manager = task.manager_pid();
  if (read() != 0 || !manager) {
    state.SkipWithError(manager ? "the first read failed" : "no manager process");
    return;
  }
  const std::size_t logged = log_size(sim);
  const nanoseconds caller_before = e2e::own_cpu_time();
  const std::optional<nanoseconds> manager_before = e2e::cpu_time_of(*manager);
  const Clock::time_point began = Clock::now();
  for (auto _ : state) {
    if (read() != 0) {
      state.SkipWithError("a read failed");
      return;
    }
  }
  const nanoseconds took = Clock::now() - began;
  const nanoseconds caller_cpu = e2e::own_cpu_time() - caller_before;
  const std::optional<nanoseconds> manager_after = e2e::cpu_time_of(*manager);
  std::optional<nanoseconds> manager_cpu;
  if (manager_before && manager_after) manager_cpu = *manager_after - *manager_before;
  benchmark::DoNotOptimize(buffer.data());
  report(state, *line, took, crossed_since(sim, logged, frames_per_read(words)), caller_cpu, manager_cpu);
}

// The frames of a read of `words` registers from the first one, with their
// check codes, as the layer cuts them.
std::vector<std::string> read_frames(int words) {
  std::vector<std::string> frames;
  for (int first = 0; first < words; first += kWordsPerFrame) {
    const int last = std::min(words, first + kWordsPerFrame) - 1;
    char text[32];
    std::snprintf(text, sizeof text, "%%%02d#RDD%05d%05d", kStation, kFirstRegister + first,
                  kFirstRegister + last);
    frames.push_back(plcsim::add_check_code(text));
  }
  return frames;
}

void DirectOnTheLine(benchmark::State& state) {
  const int words = static_cast<int>(state.range(0));
  const Line* line = line_at(state.range(1));
  if (line == nullptr || g_simulators.count(line->baud) == 0) {
    state.SkipWithError("no such line");
    return;
  }
  const plcsim::SimulatorProcess& sim = g_simulators.at(line->baud);
  auto port = platform::SerialPort::open_path(sim.pty_path());
  platform::SerialSettings settings;
  settings.baud = line->baud;
  if (!port || !port->configure(settings)) {
    state.SkipWithError("the line did not open");
    return;
  }
  const std::vector<std::string> frames = read_frames(words);
  std::array<std::byte, 512> buffer;
  auto exchange = [&](const std::string& frame) {
    (void)port->flush_input();
    if (!port->write(frame)) return false;
    for (;;) {
      auto got = port->read(buffer, kReplyTimeoutMs);
      if (!got || got->bytes == 0) return false;
      const auto end = buffer.begin() + static_cast<std::ptrdiff_t>(got->bytes);
      if (std::find(buffer.begin(), end, static_cast<std::byte>(kFrameEnd)) != end) return true;
    }
  };
  const std::size_t logged = log_size(sim);
  const nanoseconds caller_before = e2e::own_cpu_time();
  const Clock::time_point began = Clock::now();
  for (auto _ : state) {
    for (const std::string& frame : frames) {
      if (!exchange(frame)) {
        state.SkipWithError("no reply");
        return;
      }
    }
  }
  const nanoseconds took = Clock::now() - began;
  report(state, *line, took, crossed_since(sim, logged, frames.size()), e2e::own_cpu_time() - caller_before,
         std::nullopt);
}

// A manager with one open task and nothing to do: what it costs to wait.
void IdleManager(benchmark::State& state) {
  Task task(kLines[0]);
  std::int16_t word = 0;
  const std::optional<int> manager = task.open() ? task.manager_pid() : std::nullopt;
  if (!manager ||
      QorWrdRead(&task.record(), kStation, plclink::kDeviceDT, kFirstRegister, kNoBank, 1, &word) != 0) {
    state.SkipWithError("the task did not start");
    return;
  }
  for (auto _ : state) {
    const nanoseconds caller_before = e2e::own_cpu_time();
    const std::optional<nanoseconds> manager_before = e2e::cpu_time_of(*manager);
    std::this_thread::sleep_for(kIdleTime);
    const std::optional<nanoseconds> manager_after = e2e::cpu_time_of(*manager);
    if (!manager_before || !manager_after) {
      state.SkipWithError("the manager ended");
      return;
    }
    using benchmark::Counter;
    state.counters["manager_cpu_ms"] = Counter(ms(*manager_after - *manager_before), Counter::kAvgIterations);
    state.counters["caller_cpu_ms"] = Counter(ms(e2e::own_cpu_time() - caller_before), Counter::kAvgIterations);
  }
}

// A caller whose read waits for the line while another process's long read
// holds it: what that wait costs the waiting caller and the manager.
void WaitingCaller(benchmark::State& state) {
  constexpr int kHeldWords = 600;
  constexpr std::uint32_t kHandshakeMs = 30000;
  const Line& line = kLines[0];
  Task task(line);
  std::int16_t word = 0;
  const std::optional<int> manager = task.open() ? task.manager_pid() : std::nullopt;
  if (!manager ||
      QorWrdRead(&task.record(), kStation, plclink::kDeviceDT, kFirstRegister, kNoBank, 1, &word) != 0) {
    state.SkipWithError("the task did not start");
    return;
  }
  nanoseconds waited{0}, caller_cpu{0}, manager_cpu{0};
  for (auto _ : state) {
    testsupport::Pipe holding;
    testsupport::Child holder([&] {
      holding.close_read();
      Task other(line);
      if (!other.open() || QorInterSetEvent(&other.record()) != 0) return 1;
      holding.send();
      std::vector<std::int16_t> words(kHeldWords);
      const int result = QorWrdRead(&other.record(), kStation, plclink::kDeviceDT, kFirstRegister, kNoBank,
                                    kHeldWords, words.data());
      QorInterEventSignal(&other.record());
      return result == 0 ? 0 : 2;
    });
    holding.close_write();
    if (!holding.receive(kHandshakeMs)) {
      state.SkipWithError("the other caller did not take the line");
      return;
    }
    const nanoseconds caller_before = e2e::own_cpu_time();
    const std::optional<nanoseconds> manager_before = e2e::cpu_time_of(*manager);
    const Clock::time_point began = Clock::now();
    const int result = QorWrdRead(&task.record(), kStation, plclink::kDeviceDT, kFirstRegister, kNoBank, 1, &word);
    waited += Clock::now() - began;
    caller_cpu += e2e::own_cpu_time() - caller_before;
    const std::optional<nanoseconds> manager_after = e2e::cpu_time_of(*manager);
    if (manager_before && manager_after) manager_cpu += *manager_after - *manager_before;
    if (result != 0 || holder.wait(kHandshakeMs) != 0) {
      state.SkipWithError("a read failed");
      return;
    }
  }
  using benchmark::Counter;
  state.counters["waited_ms"] = Counter(ms(waited), Counter::kAvgIterations);
  state.counters["caller_cpu_us"] = Counter(us(caller_cpu), Counter::kAvgIterations);
  state.counters["manager_cpu_us"] = Counter(us(manager_cpu), Counter::kAvgIterations);
}

void ReadSizesAndRates(benchmark::internal::Benchmark* b) {
  for (const Line& line : kLines) {
    for (int words : {1, 24, 100, 600}) b->Args({words, line.baud});
  }
}

BENCHMARK(ThroughTheLayer)->Apply(ReadSizesAndRates)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DirectOnTheLine)->Apply(ReadSizesAndRates)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(IdleManager)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(WaitingCaller)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr const char* kLayerName = "ThroughTheLayer";
constexpr const char* kDirectName = "DirectOnTheLine";

// The console output, the ratio of the layer to the direct exchange of 600
// words at 19200 baud, and a table of every run's figures.
class LineTimeReporter : public e2e::RatioReporter {
 public:
  LineTimeReporter()
      : RatioReporter(std::string(kLayerName) + "/600/19200", std::string(kDirectName) + "/600/19200",
                      "layer / direct, 600 words at 19200 baud") {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      // With repetitions, the median speaks for each.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      std::map<std::string, double>& figures = figures_[run.run_name.function_name + "/" + run.run_name.args];
      for (const auto& [name, counter] : run.counters) figures[name] = counter.value;
    }
    RatioReporter::ReportRuns(runs);
  }

  void Finalize() override {
    RatioReporter::Finalize();
    std::printf("\n%6s %7s %10s %11s %12s %11s %12s %11s %10s %10s %10s\n", "words", "baud", "line ms",
                "layer/line", "direct/line", "caller us", "manager us", "direct us", "gap us", "answer us",
                "outside us");
    for (const Line& line : kLines) {
      for (int words : {1, 24, 100, 600}) {
        const std::string args = "/" + std::to_string(words) + "/" + std::to_string(line.baud);
        const auto& layer = figures_[kLayerName + args];
        const auto& direct = figures_[kDirectName + args];
        auto get = [](const std::map<std::string, double>& figures, const char* name) {
          auto it = figures.find(name);
          return it == figures.end() ? 0.0 : it->second;
        };
        std::printf("%6d %7u %10.1f %11.3f %12.3f %11.0f %12.0f %11.0f %10.0f %10.0f %10.0f\n", words,
                    line.baud, get(layer, "line_ms"), get(layer, "line_ratio"), get(direct, "line_ratio"),
                    get(layer, "caller_cpu_us"), get(layer, "manager_cpu_us"), get(direct, "caller_cpu_us"),
                    get(layer, "frame_gap_us"), get(layer, "answer_us"), get(layer, "off_line_us"));
      }
    }
    for (const auto& [name, wait] : figures_) {
      if (name.rfind("WaitingCaller", 0) != 0 || wait.count("waited_ms") == 0) continue;
      std::printf("\na caller waiting %.0f ms while another reads 600 words at 9600 baud: caller %.1f ms CPU, "
                  "manager (busy with that read) %.1f ms CPU\n",
                  wait.at("waited_ms"), wait.at("caller_cpu_us") / 1000, wait.at("manager_cpu_us") / 1000);
    }
    for (const auto& [name, idle] : figures_) {
      if (name.rfind("IdleManager", 0) != 0 || idle.count("manager_cpu_ms") == 0) continue;
      std::printf("\nidle manager, one open task, %lld s: manager %.1f ms CPU, caller %.1f ms CPU\n",
                  static_cast<long long>(kIdleTime.count()), idle.at("manager_cpu_ms"), idle.at("caller_cpu_ms"));
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = bench::start(
          argc, argv, "line_time_benchmark",
          "Reads of 1 to 600 words at 9600, 19200 and 115200 baud against the time the\n"
          "line needs for their bytes, with the processor time of caller and manager.")) {
    return *code;
  }
  const e2e::PrivateWorld world = e2e::use_private_world();
  if (!world.ok()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  e2e::install_privately(world.root / "install", settings_text());
  int exit_code = 0;
  for (const Line& line : kLines) {
    auto simulator = plcsim::SimulatorProcess::start(
        {"--pty", "--baud", std::to_string(line.baud), "--line-time", "--line", "8N1", "--turnaround",
         std::to_string(kTurnaroundMs)});
    if (!simulator) {
      std::fprintf(stderr, "the simulator did not start: %s\n", simulator.error().message.c_str());
      exit_code = 1;
      break;
    }
    e2e::point_com_port(line.com, simulator->pty_path());
    g_simulators.emplace(line.baud, std::move(*simulator));
  }
  if (exit_code == 0) {
    LineTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();
  g_simulators.clear();
  e2e::remove_private_world(world);
  return exit_code;
}
