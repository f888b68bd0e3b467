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
#include <iterator>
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

// The processes whose program is `folder`/`name` (every program of the
// folder when `name` is empty).
std::vector<int> running_from(const fs::path& folder, const std::string& name = {}) {
  std::vector<int> pids;
  std::error_code ec;
  const std::string inside = fs::weakly_canonical(folder, ec).string() + "/";
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_ec;
    const std::string exe = fs::read_symlink(it->path() / "exe", link_ec).string();
    if (!link_ec && exe.starts_with(inside) && (name.empty() || exe == inside + name)) pids.push_back(std::stoi(pid));
  }
  return pids;
}

// Ends every program still running from `folder` when the test ends, also
// after a failed assertion: the trial run's simulator and main program,
// and what they started there (the message window sheetlink opens for a
// message of the main program).
class ProgramsEndedAtExit {
 public:
  explicit ProgramsEndedAtExit(fs::path folder) : folder_(std::move(folder)) {}
  ~ProgramsEndedAtExit() {
    const std::vector<int> pids = running_from(folder_);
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
    // Lexically: a link (a library's plain name) counts as itself.
    if (!entry.is_directory()) installed.insert(entry.path().lexically_relative(folder).generic_string());
  }
  ASSERT_TRUE(installed.erase("plcsuite.manifest") == 1) << "no manifest";
  const std::string manifest = testsupport::read_file(folder / "plcsuite.manifest");
  const std::set<std::string> listed = lines_of(manifest);
  std::vector<std::string> only_listed, only_installed;
  std::set_difference(listed.begin(), listed.end(), installed.begin(), installed.end(), std::back_inserter(only_listed));
  std::set_difference(installed.begin(), installed.end(), listed.begin(), listed.end(),
                      std::back_inserter(only_installed));
  EXPECT_EQ(only_listed, std::vector<std::string>{}) << "listed, not installed";
  EXPECT_EQ(only_installed, std::vector<std::string>{}) << "installed, not listed";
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

// `cmake --install --strip`, as the README advises: no program or library
// keeps its debugging information, and the programs still run.
TEST(Install, AStrippedInstallationRuns) {
  const fs::path prefix = testsupport::make_temp_dir("prefix");
  const Ran install =
      run(PLCSUITE_CMAKE, {"--install", kBuild.string(), "--prefix", prefix.string(), "--strip"}, kInstallMs);
  ASSERT_EQ(install.code, 0) << install.output;
  const fs::path folder = prefix / "lib" / "plcsuite";
  std::size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_symlink() || !is_elf(entry.path())) continue;
    const Ran sections = run("/usr/bin/readelf", {"-S", entry.path().string()});
    EXPECT_EQ(sections.output.find(".debug_info"), std::string::npos) << entry.path();
    ++checked;
  }
  EXPECT_GE(checked, 20u);
  const Ran help = run(prefix / "bin" / "tavro", {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.output.starts_with("usage: tavro")) << help.output;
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

// A program of one's own, as a user of the suite writes it: a task on the
// port of its program key, DT0 read, the task closed. It prints each
// result and ends with 0 only when every call succeeded.
constexpr const char* kUserProgram = R"(#include <cstdio>

#include "platform/endpoint.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"

int main() {
  auto window = platform::LivenessToken::create();
  if (!window) return 2;
  OpenRecord task{};
  const int opened = QorFileOpen(&task, "USER");
  const int started = opened == 0 ? QorStart((*window)->id(), &task) : -1;
  std::int16_t dt0 = -1;
  const int read = started == 0 ? QorWrdRead(&task, 1, plclink::kDeviceDT, 0, -1, 1, &dt0) : -1;
  const int closed = started == 0 ? QorClose(&task) : -1;
  std::printf("QorFileOpen %d\nQorStart %d\nQorWrdRead %d DT0=%d\nQorClose %d\n", opened, started, read, dt0, closed);
  return opened == 0 && started == 0 && read == 0 && closed == 0 ? 0 : 1;
}
)";

// A mail of one's own: QorMailSend starts the mail manager, and says so
// in a box when it cannot.
constexpr const char* kUserMailProgram = R"(#include <cstdio>
#include <string>

#include "maillink/maillink.h"
#include "maillink/message_box.h"

struct PrintedBox : maillink::MessageBox {
  void show_ok(std::string_view caption, std::string_view text) override {
    std::printf("box %s: %s\n", std::string(caption).c_str(), std::string(text).c_str());
  }
};

int main() {
  PrintedBox box;
  maillink::set_message_box(&box);
  std::printf("QorMailSend %d\n", QorMailSend(0, "to@example.com", "Subject", "Body"));
  maillink::set_message_box(nullptr);
}
)";

constexpr const char* kUserCMakeLists = R"(cmake_minimum_required(VERSION 3.25)
project(user LANGUAGES CXX)
find_package(plcsuite 0.1 REQUIRED)
add_executable(user_cmake main.cpp)
target_link_libraries(user_cmake PRIVATE plcsuite::plccmd plcsuite::plclink plcsuite::platform)
add_executable(user_mail mail.cpp)
target_link_libraries(user_mail PRIVATE plcsuite::maillink)
)";

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The public headers, the CMake package and the pkg-config module: a
// program of one's own, in a folder of its own, is built against the
// prefix both ways and run on the simulator. The libraries find their
// manager and settings in the suite's folder, not beside the program.
TEST(Install, AProgramOfOnesOwnBuildsAgainstThePrefixAndRuns) {
  const fs::path prefix = testsupport::make_temp_dir("prefix");
  const fs::path folder = install_into(prefix);
  const ProgramsEndedAtExit ended(folder);
  ::unsetenv("LD_LIBRARY_PATH");
  ::unsetenv("PLCSUITE_INSTALL_DIR");
  const std::string flags = PLCSUITE_USER_FLAGS;

  // Versioned libraries, with the name a program links beside them.
  for (const char* library : {"plclink", "plccmd", "commonlib", "sheetlink", "maillink", "plctools", "formularun",
                              "messagerun", "bitconvert", "platform"}) {
    SCOPED_TRACE(library);
    const std::string name = std::string("lib") + library + ".so";
    EXPECT_TRUE(fs::is_regular_file(folder / (name + ".0.1")) && !fs::is_symlink(folder / (name + ".0.1")));
    EXPECT_TRUE(fs::is_symlink(folder / name));
    const Ran readelf = run("/usr/bin/readelf", {"-d", (folder / name).string()});
    EXPECT_EQ(dynamic_entries(readelf.output, "SONAME"), std::vector<std::string>{name + ".0.1"});
  }

  const fs::path user = testsupport::make_temp_dir("user");
  testsupport::write_file(user / "main.cpp", kUserProgram);
  testsupport::write_file(user / "mail.cpp", kUserMailProgram);
  testsupport::write_file(user / "CMakeLists.txt", kUserCMakeLists);

  // Every installed header compiles, all of them in one unit.
  const fs::path include = prefix / "include" / "plcsuite";
  std::string all;
  std::size_t headers = 0;
  for (const auto& entry : fs::recursive_directory_iterator(include)) {
    if (entry.path().extension() != ".h") continue;
    all += "#include \"" + fs::relative(entry.path(), include).generic_string() + "\"\n";
    ++headers;
  }
  EXPECT_GE(headers, 100u);
  for (const char* header : {"plccmd/word_commands.h", "plclink/plclink.h", "commonlib/device_address.h",
                             "sheetlink/sheetlink.h", "maillink/maillink.h", "plctools/plctools.h",
                             "formularun/formularun.h", "messagerun/messagerun.h", "bitconvert/bitconvert.h"}) {
    EXPECT_TRUE(fs::exists(include / header)) << header;
  }
  testsupport::write_file(user / "all_headers.cpp", all);
  std::vector<std::string> compile_all = {"-std=c++20", "-fsyntax-only", "-I" + include.string(),
                                          (user / "all_headers.cpp").string()};
  const Ran headers_compiled = run(PLCSUITE_CXX, compile_all, kInstallMs);
  EXPECT_EQ(headers_compiled.code, 0) << headers_compiled.output;

  // Through the CMake package.
  const std::vector<std::string> configure = {"-S", user.string(), "-B", (user / "build").string(), "-G",
                                              PLCSUITE_GENERATOR, "-DCMAKE_PREFIX_PATH=" + prefix.string(),
                                              "-DCMAKE_CXX_COMPILER=" + std::string(PLCSUITE_CXX),
                                              "-DCMAKE_CXX_FLAGS=" + flags};
  const Ran configured = run(PLCSUITE_CMAKE, configure, kInstallMs);
  ASSERT_EQ(configured.code, 0) << configured.output;
  const Ran built = run(PLCSUITE_CMAKE, {"--build", (user / "build").string()}, kInstallMs);
  ASSERT_EQ(built.code, 0) << built.output;

  // Through pkg-config.
  platform::StartOptions pkg_path;
  pkg_path.env = {{"PKG_CONFIG_PATH", (prefix / "lib" / "pkgconfig").string()}};
  const Ran module = run(PLCSUITE_PKG_CONFIG, {"--cflags", "--libs", "plcsuite"}, kProgramMs, pkg_path);
  ASSERT_EQ(module.code, 0) << module.output;
  std::vector<std::string> compile = {"-std=c++20", (user / "main.cpp").string(), "-o", (user / "user_pkg").string()};
  for (const std::string& word : words_of(module.output + " " + flags)) compile.push_back(word);
  const Ran linked = run(PLCSUITE_CXX, compile, kInstallMs);
  ASSERT_EQ(linked.code, 0) << linked.output;

  // The suite's settings name the program key's port, COM1, the simulator.
  testsupport::write_file(folder / "KELM_QORCOMM.INI", "[SOFTNAME]\r\nUSER=101\r\n");
  const fs::path ready = testsupport::test_root() / "plcsim.ready";
  auto sim = platform::Process::start(prefix / "bin" / "plcsim", {"--pty", "--ready-file", ready.string()});
  ASSERT_TRUE(sim) << sim.error().message;
  ASSERT_TRUE(testsupport::eventually([&] { return fs::exists(ready); }, kProgramMs));
  std::string pty = testsupport::read_file(ready);
  while (!pty.empty() && (pty.back() == '\n' || pty.back() == ' ')) pty.pop_back();
  ::setenv("PLCSUITE_COM1", pty.c_str(), 1);

  const std::set<std::string> before = lines_of([&] {
    std::string names;
    for (const auto& entry : fs::directory_iterator(user)) names += entry.path().filename().string() + "\n";
    return names;
  }());
  for (const fs::path& program : {user / "build" / "user_cmake", user / "user_pkg"}) {
    SCOPED_TRACE(program.filename().string());
    platform::StartOptions in_user;
    in_user.working_dir = user;
    const Ran ran = run(program, {}, kProgramMs, in_user);
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_NE(ran.output.find("QorStart 0\nQorWrdRead 0 DT0=0\nQorClose 0\n"), std::string::npos) << ran.output;
  }
  // With a work folder whose mail is set up, the mail is queued and the
  // mail manager started from the suite's folder.
  const Ran work = run(prefix / "bin" / "tavro-mkwork", {"--mail", (testsupport::test_root() / "work").string()});
  ASSERT_EQ(work.code, 0) << work.output;
  platform::StartOptions in_user;
  in_user.working_dir = user;
  const Ran mail = run(user / "build" / "user_mail", {}, kProgramMs, in_user);
  EXPECT_EQ(mail.code, 0) << mail.output;
  EXPECT_EQ(mail.output, "QorMailSend 0\n");
  EXPECT_TRUE(testsupport::eventually([&] { return !running_from(folder, "mailsender").empty(); }, kProgramMs));

  // Nothing of the suite appeared beside the programs.
  std::set<std::string> after;
  for (const auto& entry : fs::directory_iterator(user)) after.insert(entry.path().filename().string());
  EXPECT_EQ(after, before);
  sim->terminate();
  sim->wait(kProgramMs);
}

}  // namespace
