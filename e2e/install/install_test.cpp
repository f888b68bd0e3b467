// `cmake --install` of this build into a temporary prefix: the suite's
// folder with its manifest and the links of bin/, then the programs started
// through those links, with nothing of the build tree to lean on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kInstallMs = 240000;
constexpr std::uint32_t kProgramMs = 60000;

const fs::path kBuild = PLCSUITE_BUILD_DIR;

// The programs a person starts, as far as this build made them.
const std::vector<std::string> kStarted = {
    "tavro",    "tavro-mkwork", "plcsim",       "sheetctl",   "convtool",     "menulist",
    "commmonitor", "modemmanager", "soundevents", "lanevents", "dialevents", "appstarter",
    "weektimer", "velmo", "trigevents", "mailedit", "plugineditor", "backuptool"};

struct Ran {
  int code = -1;
  std::string output;
};

// Runs `program` to its end, its standard output in a file of the test.
Ran run(const fs::path& program, const std::vector<std::string>& args, std::uint32_t timeout_ms = kProgramMs,
        const platform::StartOptions& base = {}) {
  static int count = 0;
  platform::StartOptions options = base;
  options.output_file = testsupport::test_root() / ("output-" + std::to_string(++count) + ".txt");
  auto started = platform::Process::start(program, args, options);
  if (!started) return {-1, "cannot start " + program.string() + ": " + started.error().message};
  const std::optional<int> code = started->wait(timeout_ms);
  if (!code) {
    started->kill();
    started->wait(kProgramMs);
    return {-1, program.string() + " did not end"};
  }
  return {*code, testsupport::read_file(options.output_file)};
}

fs::path install_into(const fs::path& prefix) {
  const Ran install = run(PLCSUITE_CMAKE, {"--install", kBuild.string(), "--prefix", prefix.string()}, kInstallMs);
  EXPECT_EQ(install.code, 0) << install.output;
  return prefix / "lib" / "plcsuite";
}

std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.insert(line);
  }
  return lines;
}

bool is_elf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  return in && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

// The dynamic section's entries of one kind ("NEEDED", "RUNPATH", "RPATH"),
// as readelf shows them between square brackets.
std::vector<std::string> dynamic_entries(const std::string& readelf, const std::string& kind) {
  std::vector<std::string> values;
  std::istringstream in(readelf);
  for (std::string line; std::getline(in, line);) {
    if (line.find("(" + kind + ")") == std::string::npos) continue;
    const auto open = line.find('[');
    const auto close = line.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open) {
      values.push_back(line.substr(open + 1, close - open - 1));
    }
  }
  return values;
}

// Ends every program still running from `folder` when the test ends, also
// after a failed assertion: the trial run's simulator and main program,
// and what they started there (the message window sheetlink opens for a
// message of the main program).
class ProgramsEndedAtExit {
 public:
  explicit ProgramsEndedAtExit(fs::path folder) : folder_(std::move(folder)) {}
  ~ProgramsEndedAtExit() {
    std::vector<int> pids;
    std::error_code ec;
    const std::string inside = fs::weakly_canonical(folder_, ec).string() + "/";
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code link_ec;
      const fs::path exe = fs::read_symlink(it->path() / "exe", link_ec);
      if (!link_ec && exe.string().starts_with(inside)) pids.push_back(std::stoi(name));
    }
    for (int pid : pids) ::kill(pid, SIGTERM);
    for (int pid : pids) {
      if (!testsupport::eventually([pid] { return !platform::process_alive(pid); }, kProgramMs)) ::kill(pid, SIGKILL);
    }
  }

 private:
  fs::path folder_;
};

TEST(Install, PutsTheSuiteTogetherWithItsManifestAndTheLinksOfBin) {
  const fs::path prefix = testsupport::make_temp_dir("prefix");
  const fs::path folder = install_into(prefix);
  ASSERT_TRUE(fs::is_directory(folder));

  std::set<std::string> installed;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) installed.insert(fs::relative(entry.path(), folder).generic_string());
  }
  ASSERT_TRUE(installed.erase("plcsuite.manifest") == 1) << "no manifest";
  const std::string manifest = testsupport::read_file(folder / "plcsuite.manifest");
  EXPECT_EQ(lines_of(manifest), installed);
  EXPECT_EQ(manifest, testsupport::read_file(kBuild / "bin" / "plcsuite.manifest"));

  // What the programs read lies in the folder, as it does in the build's bin/.
  for (const char* file : {"English/commresEng.res", "Japanese/commresJpn.res", "English/commresEng.msg",
                           "P_EANOTH.MSG", "P_JQNET.MSG", "csvexportEnu.res", "W_vDevInfo.ini", "TAVRO.DAT",
                           "plcsim_models.txt", "soundevents.ini", "libplatform.so", "commmanager", "msgwindow", "pcbackup"}) {
    EXPECT_TRUE(installed.count(file)) << file;
  }
  std::size_t checked = 0;
  for (const std::string& name : installed) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(kBuild / "bin" / name)) << "not in the build's bin/";
    // Tests, stand-ins, benchmarks, fuzz targets and static libraries stay out.
    for (const char* kept_out : {"_tests", "stand_in", "standin", "_benchmark", "_fuzz", "test_", "e2e_"}) {
      EXPECT_EQ(name.find(kept_out), std::string::npos);
    }
    EXPECT_FALSE(name.ends_with(".a"));

    const fs::path file = folder / name;
    if (!is_elf(file)) continue;
    ++checked;
    const Ran readelf = run("/usr/bin/readelf", {"-d", file.string()});
    ASSERT_EQ(readelf.code, 0) << readelf.output;
    // The backup's extractor is linked statically (without sanitizers): it
    // has no dynamic section at all.
    if (name == "pcbackup" && readelf.output.find("(NEEDED)") == std::string::npos) continue;
    EXPECT_EQ(dynamic_entries(readelf.output, "RUNPATH"), std::vector<std::string>{"$ORIGIN"});
    EXPECT_TRUE(dynamic_entries(readelf.output, "RPATH").empty());
    EXPECT_EQ(readelf.output.find(kBuild.string()), std::string::npos) << "names the build tree";
    // A library of the suite that a program needs is installed with it.
    for (const std::string& needed : dynamic_entries(readelf.output, "NEEDED")) {
      if (fs::exists(kBuild / "bin" / needed)) {
        EXPECT_TRUE(installed.count(needed)) << needed;
      }
    }
  }

  EXPECT_GE(checked, 20u) << "programs and libraries checked";

  std::set<std::string> linked;
  for (const auto& entry : fs::directory_iterator(prefix / "bin")) {
    linked.insert(entry.path().filename().string());
    EXPECT_TRUE(entry.is_symlink()) << entry.path();
    EXPECT_EQ(fs::canonical(entry.path()), fs::canonical(folder / entry.path().filename()));
  }
  for (const std::string& program : kStarted) {
    if (fs::exists(kBuild / "bin" / program)) {
      EXPECT_TRUE(linked.count(program)) << program;
    }
  }
  EXPECT_FALSE(linked.count("commmanager"));
  EXPECT_FALSE(linked.count("msgwindow"));
}

// The programs from the prefix's bin/, in the test's own folders, with no
// library path and no install folder named: each finds its libraries and
// its files beside itself.
TEST(Install, ProgramsRunFromThePrefixAlone) {
  const fs::path prefix = testsupport::make_temp_dir("prefix");
  const ProgramsEndedAtExit ended(install_into(prefix));
  const fs::path bin = prefix / "bin";
  ::unsetenv("LD_LIBRARY_PATH");
  ::unsetenv("PLCSUITE_INSTALL_DIR");

  const fs::path data = testsupport::make_temp_dir("data");
  const Ran convert = run(bin / "convtool", {data.string()});
  EXPECT_EQ(convert.code, 0) << convert.output;
  for (const char* name : {"W_WINEXE.PLC", "W_Ether.plc", "W_MAILDATA.PLC", "W_DLUDATA.PLC", "W_FTPDL.PLC"}) {
    EXPECT_TRUE(fs::exists(data / name)) << name;
  }
  EXPECT_EQ(fs::file_size(data / "W_WINEXE.PLC"), 58624u);

  // The trial run of the README: the simulator on a pseudo-terminal as COM1,
  // a work folder, the main program and the spreadsheet side's status.
  const fs::path ready = testsupport::test_root() / "plcsim.ready";
  auto sim = platform::Process::start(bin / "plcsim", {"--pty", "--ready-file", ready.string()});
  ASSERT_TRUE(sim) << sim.error().message;
  ASSERT_TRUE(testsupport::eventually([&] { return fs::exists(ready); }, kProgramMs));
  std::string pty = testsupport::read_file(ready);
  while (!pty.empty() && (pty.back() == '\n' || pty.back() == ' ')) pty.pop_back();
  ::setenv("PLCSUITE_COM1", pty.c_str(), 1);

  const Ran work = run(bin / "tavro-mkwork", {(testsupport::test_root() / "work").string()});
  EXPECT_EQ(work.code, 0) << work.output;
  EXPECT_NE(work.output.find("program folder: " + fs::canonical(prefix / "lib" / "plcsuite").string()),
            std::string::npos) << work.output;

  auto tavro = platform::Process::start(bin / "tavro", {"--headless"});
  ASSERT_TRUE(tavro) << tavro.error().message;
  std::string status;
  EXPECT_TRUE(testsupport::eventually(
      [&] {
        status = run(bin / "sheetctl", {"status"}).output;
        return status.find("main program: running") != std::string::npos || !tavro->alive();
      },
      kProgramMs) && tavro->alive())
      << status;
  tavro->terminate();
  EXPECT_EQ(tavro->wait(kProgramMs), std::optional<int>(0));
  sim->terminate();
  sim->wait(kProgramMs);
}

}  // namespace
