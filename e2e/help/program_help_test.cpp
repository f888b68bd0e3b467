// Every program the suite ships (the programs of its manifest), and every
// other program the build leaves in its program folder (examples,
// stand-ins, benchmarks), started as a newcomer starts it: --help and -h
// print a short usage and end with 0, an option the program does not know
// prints the usage on standard error and ends with an error. None of them
// opens a window, writes a file, starts another program or waits: each
// runs in a world of its own (working folder, home, temporary folder, the
// suite's folders, named objects), which must stay empty, and the build's
// program folder must not change.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/environment.h"
#include "testsupport/wait.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kBin = PLCSUITE_BIN;
constexpr std::uint32_t kEndMs = 30000;

bool is_elf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  return in && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

// The programs of the manifest: files that are ELF and no library.
std::vector<std::string> shipped_programs() {
  std::vector<std::string> programs;
  std::ifstream manifest(kBin / "plcsuite.manifest");
  for (std::string name; std::getline(manifest, name);) {
    if (name.find(".so") == std::string::npos && is_elf(kBin / name)) programs.push_back(name);
  }
  return programs;
}

// The programs of the build that it does not ship, tests and fuzz targets
// aside, as the build names them.
std::vector<std::string> build_only_programs() {
  std::vector<std::string> programs;
  std::istringstream names(PLCSUITE_BUILD_ONLY_PROGRAMS);
  for (std::string name; std::getline(names, name, ',');) programs.push_back(name);
  return programs;
}

std::set<std::string> everything_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(entry.path().lexically_relative(folder).generic_string());
  }
  return names;
}

struct Ran {
  std::optional<int> code;  // nullopt: it did not end (and was killed)
  std::string out;
  std::string err;
};

// Starts `program` with `argument` in the world `world`: its folders and
// variables point there, no display is named (a window gets the offscreen
// platform), and its output goes to files in `output`, outside the world.
pid_t start_in_world(const std::string& program, const std::vector<std::string>& arguments,
                     const fs::path& world, const fs::path& output) {
  std::vector<std::string> env;
  const std::vector<std::pair<std::string, std::string>> set = {
      {"HOME", (world / "home").string()},
      {"XDG_CONFIG_HOME", (world / "home" / ".config").string()},
      {"XDG_DATA_HOME", (world / "home" / ".local" / "share").string()},
      {"XDG_RUNTIME_DIR", (world / "runtime").string()},
      {"TMPDIR", (world / "tmp").string()},
      {"PLCSUITE_ROOT", (world / "root").string()},
      {"PLCSUITE_INSTALL_DIR", (world / "install").string()},
      {"PLCSUITE_RUNTIME_DIR", (world / "runtime").string()},
      {"PLCSUITE_NS", "help" + std::to_string(::getpid())},
      {"QT_QPA_PLATFORM", "offscreen"}};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name.starts_with("PLCSUITE_") || name == "DISPLAY" || name == "WAYLAND_DISPLAY") continue;
    bool replaced = false;
    for (const auto& [key, value] : set) replaced = replaced || key == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [key, value] : set) env.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const fs::path out = output / "out";
  const fs::path err = output / "err";
  std::string path = (kBin / program).string();
  std::vector<std::string> words = arguments;
  std::vector<char*> argv = {path.data()};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, (world / "work").c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Runs `program` to its end (at most kEndMs) in `world`.
Ran run_in_world(const std::string& program, const std::string& argument, const fs::path& world,
                 const fs::path& output) {
  const pid_t pid = start_in_world(program, {argument}, world, output);
  if (pid < 0) return {std::nullopt, "", "cannot start " + program};
  const fs::path out = output / "out";
  const fs::path err = output / "err";
  Ran ran;
  int status = 0;
  const bool ended = testsupport::eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, kEndMs);
  if (ended) {
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ran.out = testsupport::read_file(out);
  ran.err = testsupport::read_file(err);
  return ran;
}

struct Row {
  const char* argument;
  bool help;  // true: usage on standard output, 0; false: usage on standard error, an error
};

// modemmanager takes -h with a window handle (the calling tool's window),
// as the tools that start it pass it: there -h starts the program.
bool h_is_its_own(const std::string& program, const std::string& argument) {
  return program == "modemmanager" && argument == "-h";
}

fs::path make_world() {
  const fs::path world = testsupport::make_temp_dir("world");
  for (const char* folder : {"work", "home", "runtime", "tmp", "root", "install"}) {
    fs::create_directories(world / folder);
  }
  return world;
}

// Each program of `programs` with --help, -h and an option it does not
// know, each run in a fresh world.
void expect_help_answered(const std::vector<std::string>& programs) {
  const std::vector<Row> rows = {{"--help", true}, {"-h", true}, {"--no-such-option", false}};
  for (const std::string& program : programs) {
    for (const Row& row : rows) {
      if (h_is_its_own(program, row.argument)) continue;
      SCOPED_TRACE(program + " " + row.argument);
      const fs::path world = make_world();
      const std::set<std::string> empty_world = everything_in(world);
      const Ran ran = run_in_world(program, row.argument, world, testsupport::make_temp_dir("output"));
      ASSERT_TRUE(ran.code.has_value()) << "did not end\n" << ran.out << ran.err;
      if (row.help) {
        EXPECT_EQ(*ran.code, 0) << ran.err;
        EXPECT_TRUE(ran.out.starts_with("usage: ")) << ran.out;
        EXPECT_EQ(ran.err, "");
      } else {
        EXPECT_GT(*ran.code, 0);
        EXPECT_LT(*ran.code, 128) << "ended by a signal";
        EXPECT_NE(ran.err.find("usage: "), std::string::npos) << ran.err;
        EXPECT_EQ(ran.out, "");
      }
      EXPECT_EQ(everything_in(world), empty_world) << "made files";
    }
  }
}

TEST(ProgramHelp, EveryProgramAnswersHelpAndRefusesAnUnknownOptionTouchingNothing) {
  const std::vector<std::string> programs = shipped_programs();
  ASSERT_GE(programs.size(), 25u);
  const std::set<std::string> bin_before = everything_in(kBin);
  expect_help_answered(programs);
  EXPECT_EQ(everything_in(kBin), bin_before) << "changed the program folder";
}

// The example of the README runs against the simulator in a folder of the
// temporary folder, the stand-ins serve until they are killed and the
// benchmarks start simulators: asked for help, they only answer.
TEST(ProgramHelp, EveryUnshippedProgramAnswersHelpAndRefusesAnUnknownOptionTouchingNothing) {
  const std::vector<std::string> programs = build_only_programs();
  for (const char* program : {"register_example", "sheetlink_stand_in"}) {
    EXPECT_NE(std::ranges::find(programs, program), programs.end()) << program;
  }
  const std::set<std::string> bin_before = everything_in(kBin);
  for (const std::string& program : programs) {
    EXPECT_TRUE(is_elf(kBin / program)) << program;
  }
  expect_help_answered(programs);
  EXPECT_EQ(everything_in(kBin), bin_before) << "changed the program folder";
}

// The first start of the preferences editor, with no location INI: the
// work folder it proposes, and the TAVRO.INI it writes there, are the
// user's own, not the program folder (here the install folder the world
// names, which the user may write).
TEST(ProgramHelp, AFirstStartKeepsTheUsersFilesOutOfTheProgramFolder) {
  const fs::path world = make_world();
  const fs::path output = testsupport::make_temp_dir("output");
  const pid_t pid = start_in_world("prefedit", {}, world, output);
  ASSERT_GT(pid, 0);
  const fs::path users = world / "root" / "userdata" / "TAVRO";
  const bool written = testsupport::eventually(
      [&] {
        return fs::exists(users / "TAVRO.INI") || fs::exists(world / "install" / "TAVRO.INI");
      },
      kEndMs);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_TRUE(written) << testsupport::read_file(output / "err");
  EXPECT_TRUE(fs::exists(users / "TAVRO.INI"));
  EXPECT_FALSE(fs::exists(world / "install" / "TAVRO.INI"));
}

}  // namespace
