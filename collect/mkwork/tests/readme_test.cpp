// The steps the READMEs give for the fixture writer, taken as written: the
// "Try it" steps of the main program write their settings only into the
// private tree they name, and the shipped files lie where the writer's
// README says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/process.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

// The checkout's source directory is given when the test is built.
const fs::path kSource = PLCSUITE_SOURCE_DIR;

// The indented lines of the block that follows `heading`.
std::vector<std::string> code_block(const fs::path& readme, const std::string& heading) {
  std::istringstream text(testsupport::read_file(readme));
  std::vector<std::string> lines;
  bool in_section = false;
  // Lines starting with "#" are headings. The wanted heading opens the section and the next
  // heading closes it. Blank lines and prose before the first indented line are skipped. After
  // that, the first non-empty unindented line ends the block.
  for (std::string line; std::getline(text, line);) {
    if (line.rfind("#", 0) == 0) {
      if (in_section) break;
      in_section = line == heading;
      continue;
    }
    if (!in_section) continue;
    if (line.rfind("    ", 0) == 0) {
      // The four-space indent is dropped, so each line is the command as typed.
      lines.push_back(line.substr(4));
    } else if (!line.empty() && !lines.empty()) {
      break;
    }
  }
  return lines;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::optional<std::string> file_if_any(const fs::path& path) {
  std::error_code ec;
  // The error_code form turns a failed check into "absent" instead of throwing. nullopt keeps a
  // missing file apart from an empty one.
  if (!fs::exists(path, ec)) return std::nullopt;
  return testsupport::read_file(path);
}

TEST(Readme, TryItStepsWriteTheirSettingsOnlyIntoTheirPrivateTree) {
  const auto steps = code_block(kSource / "collect/main/README.md", "## Try it on the simulator");
  ASSERT_FALSE(steps.empty());
  const fs::path tree = testsupport::make_temp_dir("try");
  const fs::path checkout = testsupport::make_temp_dir("checkout");
  const fs::path bin = platform::executable_path().parent_path();
  fs::create_directory(checkout / "build");
  // build/bin in the fake checkout links to the real build output, so the README's relative paths
  // find the built programs.
  fs::create_directory_symlink(bin, checkout / "build" / "bin");

  // Everything up to the work folder, as a user types it in the checkout;
  // the simulator's pseudo-terminal is not needed for that.
  std::string script = "set -eu\ncd '" + checkout.string() + "'\nunset PLCSUITE_INSTALL_DIR\n";
  bool wrote_work = false;
  for (const std::string& step : steps) {
    // Trailing shell comments (whitespace, "#", the rest) are stripped first.
    const std::string command = std::regex_replace(step, std::regex("\\s+#.*$"), "");
    if (command.find("plcsim --pty") != std::string::npos) continue;
    // The README's temporary path becomes the private tree, and the placeholder for a printed path
    // becomes /dev/null.
    script += replaced(replaced(command, "/tmp/tavro-try", tree.string()), "<the path it printed>", "/dev/null") +
              "\n";
    // Only the steps up to and including the fixture writer run.
    if (command.find("tavro-mkwork") != std::string::npos) {
      wrote_work = true;
      break;
    }
  }
  ASSERT_TRUE(wrote_work) << "the steps write a work folder";

  // A snapshot taken before the script, compared afterwards so that any change beside the built
  // programs is caught.
  const auto built_settings = file_if_any(bin / "KELM_QORCOMM.INI");
  auto shell = platform::Process::start("/bin/bash", {"-c", script});
  ASSERT_TRUE(shell);
  EXPECT_EQ(shell->wait(60000), 0) << script;
  EXPECT_EQ(file_if_any(bin / "KELM_QORCOMM.INI"), built_settings)
      << "the settings file beside the built programs is left alone";
  bool tasks_written = false;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    // Symlinks are skipped, so a link back to the built programs' file does not count as written
    // into the tree.
    if (entry.path().filename() == "KELM_QORCOMM.INI" && !entry.is_symlink()) {
      tasks_written = testsupport::read_file(entry.path()).find("[SOFTNAME]") != std::string::npos;
    }
  }
  EXPECT_TRUE(tasks_written) << "the tasks are in a settings file of the private tree";
}

TEST(Readme, TheShippedFilesLieWhereTheFixtureWritersReadmeSays) {
  const std::string readme = testsupport::read_file(kSource / "collect/mkwork/README.md");
  const std::size_t item = readme.find("1. the program folder");
  ASSERT_NE(item, std::string::npos);
  // The text of item 1, up to the start of item 2 (or the end of the file when there is no item
  // 2).
  const std::string text = readme.substr(item, readme.find("\n2.", item) - item);
  const fs::path bin = platform::executable_path().parent_path();
  // Captures a backquoted name ending in .ini or .DAT; group 1 is the bare name.
  const std::regex shipped("`([^`]*\\.(ini|DAT))`");
  int named = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), shipped); it != std::sregex_iterator(); ++it) {
    ++named;
    EXPECT_TRUE(fs::exists(bin / (*it)[1].str())) << (*it)[1].str() << " beside the programs";
  }
  // Exactly two shipped files must be named in item 1.
  EXPECT_EQ(named, 2) << text;
}

}  // namespace
