// charchange against a stand-in library: the arguments it is called with
// and the exit codes its results give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

std::optional<int> run_charchange(const fs::path& install, const std::string& result, const fs::path& record) {
  platform::StartOptions options;
  options.env = {{"PLCSUITE_INSTALL_DIR", install.string()},
                 {"CHARCHANGE_RESULT", result},
                 {"CHARCHANGE_RECORD", record.string()}};
  auto process = platform::Process::start(testsupport::built_program("charchange"), {}, options);
  if (!process) return std::nullopt;
  return process->wait(30000);
}

TEST(Charchange, ExitsWithThePositiveResultsOfTheLibrary) {
  const fs::path record = testsupport::make_temp_dir("record") / "args.txt";
  const struct {
    const char* result;
    int exit_code;
  } cases[] = {{"0", 0}, {"-5", 0}, {"7", 7}, {"1", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    fs::remove(record);
    EXPECT_EQ(run_charchange(CHARCHANGE_STANDIN_DIR, c.result, record), std::optional<int>(c.exit_code));
    EXPECT_EQ(testsupport::read_file(record), "1 1 0\n");
  }
}

TEST(Charchange, AMissingLibraryIsNoSuccess) {
  const fs::path empty = testsupport::make_temp_dir("install");
  const fs::path record = empty / "args.txt";
  EXPECT_EQ(run_charchange(empty, "3", record), std::optional<int>(127));
  EXPECT_FALSE(fs::exists(record));
}

}  // namespace
