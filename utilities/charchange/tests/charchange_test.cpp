// charchange against a stand-in library: the arguments it is called with
// and the exit codes its results give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

std::optional<int> run_charchange(const fs::path& install, const std::string& result, const fs::path& record,
                                  const fs::path& errors = {}, const std::vector<std::string>& words = {}) {
  platform::StartOptions options;
  options.env = {{"PLCSUITE_INSTALL_DIR", install.string()},
                 {"CHARCHANGE_RESULT", result},
                 {"CHARCHANGE_RECORD", record.string()}};
  std::vector<std::string> args = words;
  fs::path program = testsupport::built_program("charchange");
  if (!errors.empty()) {  // standard error into a file, through a shell
    args = {"-c", "e=$1; shift; exec \"$0\" \"$@\" 2>\"$e\"", program.string(), errors.string()};
    args.insert(args.end(), words.begin(), words.end());
    program = "/bin/sh";
  }
  auto process = platform::Process::start(program, args, options);
  if (!process) return std::nullopt;
  return process->wait(30000);
}

// Each result has an exit code of its own: none is cut to 8 bits, and
// none takes the code of a missing library.
TEST(Charchange, ExitsWithThePositiveResultsOfTheLibrary) {
  const fs::path folder = testsupport::make_temp_dir("record");
  const fs::path record = folder / "args.txt";
  const fs::path errors = folder / "errors.txt";
  const struct {
    const char* result;
    int exit_code;
    const char* said;  // on standard error
  } cases[] = {
      {"0", 0, ""},      {"-5", 0, ""},       {"7", 7, ""},         {"1", 1, ""},
      {"123", 123, ""},  {"124", 124, "124"}, {"125", 124, "125"}, {"127", 124, "127"},
      {"256", 124, "256"}, {"300", 124, "300"}, {"32767", 124, "32767"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    fs::remove(record);
    EXPECT_EQ(run_charchange(CHARCHANGE_STANDIN_DIR, c.result, record, errors), std::optional<int>(c.exit_code));
    EXPECT_EQ(testsupport::read_file(record), "1 1 0\n");
    const std::string said = testsupport::read_file(errors);
    EXPECT_EQ(said.empty(), *c.said == '\0') << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

// A command line it does not take ends before the library runs, with a
// code no result of the library shares (the usual 2 is one of them).
TEST(Charchange, AnUnknownOptionHasAnExitCodeOfItsOwn) {
  const fs::path folder = testsupport::make_temp_dir("record");
  const fs::path record = folder / "args.txt";
  const fs::path errors = folder / "errors.txt";
  const struct {
    std::vector<std::string> words;
    int exit_code;
    const char* said;  // on standard error
  } cases[] = {
      {{"--help"}, 0, ""},
      {{"-h"}, 0, ""},
      {{"--no-such-option"}, 125, "unknown option --no-such-option"},
      {{"-x"}, 125, "unknown option -x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    fs::remove(record);
    EXPECT_EQ(run_charchange(CHARCHANGE_STANDIN_DIR, "2", record, errors, c.words), std::optional<int>(c.exit_code));
    EXPECT_FALSE(fs::exists(record)) << "the library ran";
    const std::string said = testsupport::read_file(errors);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (*c.said != '\0') EXPECT_NE(said.find("usage: charchange"), std::string::npos) << said;
  }
}

TEST(Charchange, AMissingLibraryIsNoSuccess) {
  const fs::path empty = testsupport::make_temp_dir("install");
  const fs::path record = empty / "args.txt";
  EXPECT_EQ(run_charchange(empty, "3", record), std::optional<int>(127));
  EXPECT_FALSE(fs::exists(record));
}

}  // namespace
