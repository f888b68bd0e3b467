// How long a spreadsheet request waits for its answer: single word requests
// (DT50 written and read back) through sheetlink's spreadsheet half against
// a tavro process on the simulator, while tavro collects the demo sheet and
// `sheetctl watch` takes what it publishes; next to the same exchanges made
// directly with the command library (QorWriteNew and QorReadNew on the same
// port), and a single QorReadNew.
//
// The request's time runs from its first post to its answer; a request
// refused because the watch's answer was open is posted again and counted
// in `refused`. Reported: median_ms and p95_ms of each.
//
//   tavro_request_benchmark [--requests N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mkwork/work_folder.h"
#include "platform/clock.h"
#include "platform/endpoint.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/program_help.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/simulator_process.h"
#include "private_install.h"
#include "private_world.h"
#include "sheetlink/spreadsheet.h"

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr std::uint32_t kAnswerMs = 20000;
constexpr std::uint32_t kStartMs = 30000;
// The sheet request names DT, "50" and station 1 as text, so kStation and kRegister must stay in
// step with it for both halves to touch the same word.
constexpr std::int16_t kStation = 1;
constexpr std::int16_t kRegister = 50;
constexpr std::int16_t kNoBank = -1;
constexpr std::int16_t kNoProgress = 0;

constexpr std::string_view kUsage =
    "usage: tavro_request_benchmark [--requests N]\n"
    "How long a spreadsheet request through a tavro process on the simulator waits\n"
    "for its answer while the demo sheet is collected, against the same exchanges\n"
    "made directly with the command library.\n"
    "  --requests N  requests of each kind (200)\n";
bool requests_option(std::string_view word) {
  return word == "--requests";
}
constexpr platform::ProgramHelp kHelp{
    .name = "tavro_request_benchmark", .usage = kUsage, .takes = requests_option};

struct Figures {
  double median = 0;
  double p95 = 0;
};

// Takes the samples by value, so sorting leaves the caller's vector alone. The empty check is
// needed because size() - 1 would wrap on zero samples. An index is found by truncating q * (n -
// 1): with 200 samples the median is sorted[99] and p95 is sorted[189], since 0.95 * 199 = 189.05.
Figures figures_of(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))]; };
  return {at(0.5), at(0.95)};
}

void print(const char* what, const Figures& f) { std::printf("%-36s median %8.2f ms   p95 %8.2f ms\n", what, f.median, f.p95); }

// Polls the condition every 20 ms until it holds, or until ms have passed, then returns false.
// With ms of 0 the loop never runs, so the condition is not checked even once.
bool wait_until(const auto& condition, std::uint32_t ms) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (condition()) return true;
    platform::sleep_ms(20);
  }
  return false;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "tavro_request_benchmark: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A present code means answer_help handled the arguments itself, so main ends with that code.
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  int requests = 200;
  for (int i = 1; i < argc; ++i) {
    // A --requests with no value after it, or any other word, falls to the usage message. atoi
    // turns a non-number into 0, which std::max raises to 1.
    if (std::strcmp(argv[i], "--requests") == 0 && i + 1 < argc) {
      requests = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
      return platform::kExitUsage;
    }
  }
  // Everything below runs inside the private world, with COM1 pointed at the simulator's
  // pseudo-terminal and the work folder written before tavro starts.
  const e2e::PrivateWorld world = e2e::use_private_world();
  if (!world.ok()) return fail("no private folders");
  const std::filesystem::path install = world.root / "install";
  e2e::install_privately(install, "");
  auto sim = plcsim::SimulatorProcess::start({"--pty"}, 10000, install / "plcsim");
  if (!sim) return fail("the simulator did not start: " + sim.error().message);
  e2e::point_com_port(1, sim->pty_path());
  mkwork::Layout layout;
  layout.program_folder = install;
  layout.work_folder = world.root / "work";
  if (mkwork::Failure f = mkwork::write_all(layout); !f.empty()) return fail(f);

  const std::filesystem::path programs = platform::executable_path().parent_path();
  platform::StartOptions quiet;
  quiet.background = true;
  auto tavro = platform::Process::start(programs / "tavro", {"--headless"}, quiet);
  if (!tavro) return fail("tavro did not start");
  std::string why;
  auto sheet = sheetlink::Spreadsheet::open(&why);
  if (!sheet) return fail(why);
  // Waits until tavro shows up as the main program, because the watch and the start command come
  // after it.
  if (!wait_until([&] { return sheet->status().main_program; }, kStartMs)) return fail("tavro did not register");
  auto watch = platform::Process::start(programs / "sheetctl", {"watch"}, quiet);
  if (!watch) return fail("the watch did not start");
  // The demo sheet must be collecting before any request is timed, so each request competes with
  // that collection and with the watch.
  const sheetlink::Outcome started = sheet->command(sheetlink::kCommandStart, "DEMO", "Sheet1", kAnswerMs);
  if (!started.answered() || started.code != 0) return fail("the demo sheet did not start: " + started.message);

  sheetlink::SheetRequest request{};
  request.kind = sheetlink::kRequestWord;
  request.station = kStation;
  std::strcpy(request.device, "DT");
  std::strcpy(request.number, "50");
  request.form = 1;
  std::vector<double> through_tavro;
  int refused = 0;
  // Each request writes i and must read i back. The clock starts before the first post, so reposts
  // after a busy refusal count toward that request's time.
  for (int i = 0; i < requests; ++i) {
    sheetlink::SheetValue value{};
    value.value = i;
    std::optional<sheetlink::SheetValue> result;
    const Clock::time_point began = Clock::now();
    sheetlink::Outcome outcome;
    for (;;) {
      outcome = sheet->request(request, value, sheetlink::SheetExtra{}, result, kAnswerMs);
      // Only a busy refusal is posted again; any other outcome leaves the loop and is checked
      // below.
      if (outcome.failure != sheetlink::Failure::busy) break;
      ++refused;
    }
    if (!outcome.answered() || !result || result->value != i) return fail("a request failed: " + outcome.message);
    through_tavro.push_back(Millis(Clock::now() - began).count());
  }

  // The same port directly, as another program of the suite would.
  auto window = platform::LivenessToken::create();
  if (!window) return fail("no window");
  plclink::OpenRecord task{};
  if (QorFileOpen(&task, "TAVRO") != 0 || QorStart((*window)->id(), &task) != 0) return fail("the task did not start");
  std::vector<double> write_and_read;
  std::vector<double> read_only;
  for (int i = 0; i < requests; ++i) {
    std::int16_t word = static_cast<std::int16_t>(i);
    Clock::time_point began = Clock::now();
    // The write and the read are timed together as one sample, and the read that follows is timed
    // alone, so both figures come from the same iteration and port.
    if (QorWriteNew(&task, kStation, plclink::kDeviceDT, kRegister, kNoBank, 1, &word, kNoProgress) != 0 ||
        QorReadNew(&task, kStation, plclink::kDeviceDT, kRegister, kNoBank, 1, &word, kNoProgress) != 0) {
      return fail("a direct exchange failed");
    }
    write_and_read.push_back(Millis(Clock::now() - began).count());
    began = Clock::now();
    if (QorReadNew(&task, kStation, plclink::kDeviceDT, kRegister, kNoBank, 1, &word, kNoProgress) != 0) {
      return fail("a direct read failed");
    }
    read_only.push_back(Millis(Clock::now() - began).count());
  }
  // The task is closed before printing, so the direct port is released before the sheet is
  // stopped.
  QorClose(&task);

  std::printf("%d requests of DT50 (written and read back) while the demo sheet is collected\n", requests);
  print("request through tavro", figures_of(through_tavro));
  print("QorWriteNew + QorReadNew", figures_of(write_and_read));
  print("QorReadNew", figures_of(read_only));
  std::printf("requests posted again (the watch's answer was open): %d\n", refused);

  // Stop comes before close, and tavro is waited for only after close. The watch is then killed
  // and reaped, and the simulator is stopped before the private world is removed.
  sheet->command(sheetlink::kCommandStop, "", "", kAnswerMs);
  sheet->command(sheetlink::kCommandClose, "", "", kAnswerMs);
  tavro->wait(kStartMs);
  watch->kill();
  watch->wait(kStartMs);
  sim->stop();
  e2e::remove_private_world(world);
  return 0;
}
