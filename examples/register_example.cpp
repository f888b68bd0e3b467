// The communication layer from a caller's side. The bundled PLC simulator
// plays a PLC on a pseudo-terminal and COM1 is pointed at it; a task is
// opened on COM1, data register DT100 of station 1 is written and read
// back, and the task is closed again.
//
// Everything the run needs (settings file, folders, named objects) is kept
// in its own folder, "plcsuite-example" in the temporary folder, made
// afresh by each run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/endpoint.h"
#include "platform/folders.h"
#include "platform/program_help.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/result_texts.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/simulator_process.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramKey = "EXAMPLE";
// The program's port: 101 is COM1.
constexpr const char* kSettings = "[SOFTNAME]\r\nEXAMPLE=101\r\n";
constexpr std::int16_t kStation = 1;
constexpr std::int16_t kFirstRegister = 100;
constexpr std::int16_t kNoBank = -1;

constexpr std::string_view kUsage =
    "usage: register_example\n"
    "Starts the bundled PLC simulator on a pseudo-terminal as COM1, writes data\n"
    "register DT100 of station 1 and reads it back, in a folder of its own\n"
    "(plcsuite-example in the temporary folder, made afresh by each run).\n";
constexpr platform::ProgramHelp kHelp{.name = "register_example", .usage = kUsage};

// Prints the call's result, with its text in the task's language when it
// failed; true for success.
bool report(const OpenRecord& record, const char* call, int result) {
  char text[160] = {};
  if (result != 0) QorNewGetErrMsg(&record, result, text);
  std::printf("%-12s %6d %s\n", call, result, text);
  return result == 0;
}

// The run's own folder: settings, folders and named objects of this run
// only, and an install folder with the suite's programs in it.
fs::path set_up_run_folder() {
  const fs::path run = platform::temp_dir() / "plcsuite-example";
  std::error_code ec;
  fs::remove_all(run, ec);
  const fs::path install = run / "install";
  fs::create_directories(install);
  fs::create_directories(run / "objects");
  const fs::path programs = platform::executable_path().parent_path();
  for (const char* name : {"commmanager", "plcsim", "English", "Japanese"}) {
    fs::create_symlink(programs / name, install / name);
  }
  std::ofstream(install / "KELM_QORCOMM.INI", std::ios::binary) << kSettings;
  ::setenv("PLCSUITE_ROOT", run.c_str(), 1);
  ::setenv("PLCSUITE_RUNTIME_DIR", (run / "objects").c_str(), 1);
  ::setenv("PLCSUITE_INSTALL_DIR", install.c_str(), 1);
  ::setenv("PLCSUITE_NS", "example", 1);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  const fs::path run = set_up_run_folder();
  std::printf("run folder: %s\n", run.c_str());

  auto simulator = plcsim::SimulatorProcess::start({"--pty"});
  if (!simulator) {
    std::fprintf(stderr, "the simulator did not start: %s\n", simulator.error().message.c_str());
    return 1;
  }
  ::setenv("PLCSUITE_COM1", simulator->pty_path().c_str(), 1);
  std::printf("simulator on %s, which is COM1 now\n\n", simulator->pty_path().c_str());

  // The window that the manager watches to see that this program lives.
  auto window = platform::LivenessToken::create();
  if (!window) return 1;

  OpenRecord record{};
  record.language = plclink::kLanguageEnglish;
  if (!report(record, "QorFileOpen", QorFileOpen(&record, kProgramKey))) return 1;
  if (!report(record, "QorStart", QorStart(window.value()->id(), &record))) return 1;

  std::int16_t written[2] = {1234, 5678};
  bool ok = report(
      record, "QorWrdWrite",
      QorWrdWrite(&record, kStation, plclink::kDeviceDT, kFirstRegister, kNoBank, 2, written));
  std::int16_t read[2] = {};
  ok =
      report(record, "QorWrdRead",
             QorWrdRead(&record, kStation, plclink::kDeviceDT, kFirstRegister, kNoBank, 2, read)) &&
      ok;
  std::printf("\nDT%d..DT%d written: %d %d\n", kFirstRegister, kFirstRegister + 1, written[0],
              written[1]);
  std::printf("DT%d..DT%d read:    %d %d\n\n", kFirstRegister, kFirstRegister + 1, read[0],
              read[1]);

  ok = report(record, "QorClose", QorClose(&record)) && ok;
  ok = ok && read[0] == written[0] && read[1] == written[1];
  std::printf("%s\n", ok ? "the register reads back as written" : "FAILED");
  return ok ? 0 : 1;
}
