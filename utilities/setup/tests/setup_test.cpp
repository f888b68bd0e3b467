// setupcopy and setuplaunch in a private install folder with a stand-in
// set-up program that writes down where and with what it was started.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "setup_rules.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

TEST(SetupRules, CommandLines) {
  const struct {
    std::vector<std::string> words;
    CopyCommand command;
  } cases[] = {
      {{}, CopyCommand::none},
      {{"RESET"}, CopyCommand::reset},
      {{"reset"}, CopyCommand::copy},
      {{"REMOVEALL"}, CopyCommand::remove_all},
      {{"REMOVEALLRESET"}, CopyCommand::remove_all_reset},
      {{"REMOVEALL", "RESET"}, CopyCommand::copy},
      {{"anything"}, CopyCommand::copy},
  };
  // {"REMOVEALL", "RESET"} joins into "REMOVEALL RESET", which matches no word and so copies.
  for (const auto& c : cases) EXPECT_EQ(copy_command(command_line(c.words)), c.command) << command_line(c.words);
  // Two words and one word with a blank join to the same line; a trailing blank spoils the match.
  EXPECT_TRUE(is_reinstall(command_line({"TAVRO", "Installer"})));
  EXPECT_TRUE(is_reinstall(command_line({"TAVRO Installer"})));
  EXPECT_FALSE(is_reinstall(command_line({"TAVRO Installer "})));
  EXPECT_FALSE(is_reinstall("tavro installer"));
}

TEST(SetupRules, PackageFilesAreTheManifestsTopLevelFiles) {
  // Setup.exe loses its \r; en/tavro.res, /etc/passwd and ../x hold a slash; ".." and the empty
  // line are skipped; the second convtool is a repeat; last needs no newline.
  EXPECT_EQ(package_files("Setup.exe\r\nconvtool\nen/tavro.res\n/etc/passwd\n..\n\n../x\nconvtool\nlast"),
            (std::vector<std::string>{"Setup.exe", "convtool", "last"}));
  for (const char* name : {"tavro_pack.exe", "TAVRO_PACK.EXE", "Tavro_Pack.exe"}) EXPECT_TRUE(is_kept_package(name));
  EXPECT_FALSE(is_kept_package("tavro_pack.exe.bak"));
}

// An install folder with a manifest and a stand-in set-up program.
struct Install {
  fs::path folder = testsupport::make_temp_dir("install");
  fs::path record = testsupport::make_temp_dir("record") / "setup.txt";

  Install() {
    // The program writes its working folder and arguments to a .tmp file and renames it, so the
    // record appears only when complete and polling never reads half of it.
    testsupport::write_file(folder / kSetupProgram,
                            "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '" + record.string() + ".tmp'\n"
                            "mv '" + record.string() + ".tmp' '" + record.string() + "'\n");
    // owner_all makes it executable, so the helpers can start it.
    fs::permissions(folder / kSetupProgram, fs::perms::owner_all);
    // Listed in upper case, to check that the kept name matches in any case.
    testsupport::write_file(folder / "TAVRO_PACK.EXE", "pack");
    testsupport::write_file(folder / "convtool", "program");
    // Not in the manifest, so it is neither copied nor removed.
    testsupport::write_file(folder / "users_notes.txt", "not ours");
    // Listed, but in a subfolder, so package_files passes it over.
    testsupport::write_file(folder / "en" / "tavro.res", "resources");
    testsupport::write_file(folder / kManifestName, "Setup.exe\nTAVRO_PACK.EXE\nconvtool\nen/tavro.res\n");
  }

  // Runs a helper; its exit code and what it said on standard error.
  std::pair<std::optional<int>, std::string> run(const std::string& program, std::vector<std::string> args) {
    const fs::path errors = record.parent_path() / "errors.txt";
    const std::string path = testsupport::built_program(program);
    const std::string install = folder.string();
    // The child points the helper at this install folder and sends its standard error to
    // errors.txt; 121 and 122 come back only when the redirection or execv fails.
    testsupport::Child child([&] {
      ::setenv("PLCSUITE_INSTALL_DIR", install.c_str(), 1);
      const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || ::dup2(err, 2) < 0) return 121;
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      return 122;
    });
    const auto code = child.wait();
    return {code, testsupport::read_file(errors)};
  }

  std::vector<std::string> recorded() {
    std::vector<std::string> lines;
    std::string text = testsupport::read_file(record);
    // Splits on newlines; the closing newline of the record adds no empty line.
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }
};

TEST(Setupcopy, CopiesTheManifestsFilesIntoAFreshFolderAndStartsSetup) {
  Install install;
  for (int round = 0; round < 2; ++round) {
    fs::remove(install.record);
    const auto [code, errors] = install.run("setupcopy", {"reset"});  // lower case is no RESET
    EXPECT_EQ(code, std::optional<int>(0));
    // Setup is started detached after a two-second wait and may write after setupcopy has exited,
    // hence the polling.
    ASSERT_TRUE(testsupport::eventually([&] { return fs::exists(install.record); }, 30000));
    const auto lines = install.recorded();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "PACKAGE");
    // The first recorded line is Setup's working folder, the package folder.
    const fs::path package = lines[0];
    EXPECT_NE(package.parent_path(), install.folder);
    // The folder comes from mkdtemp, which makes it for its owner alone.
    EXPECT_EQ(fs::status(package).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(testsupport::read_file(package / "convtool"), "program");
    // The kept file is spared only by removal; copying takes it like any other.
    EXPECT_TRUE(fs::exists(package / "TAVRO_PACK.EXE"));
    EXPECT_FALSE(fs::exists(package / "users_notes.txt"));
    EXPECT_FALSE(fs::exists(package / "tavro.res"));
    // static keeps the first round's folder for comparison in the second.
    static fs::path first;
    if (round == 0) first = package;
    else EXPECT_NE(package, first);  // never a folder an earlier run made
  }
}

TEST(Setupcopy, RemovesOnlyTheManifestsFilesAndNeverRestarts) {
  for (const char* word : {"REMOVEALL", "REMOVEALLRESET"}) {
    SCOPED_TRACE(word);
    Install install;
    const auto [code, errors] = install.run("setupcopy", {word});
    EXPECT_EQ(code, std::optional<int>(0));
    EXPECT_FALSE(fs::exists(install.folder / "convtool"));
    // Setup.exe is in the manifest too, so it goes.
    EXPECT_FALSE(fs::exists(install.folder / kSetupProgram));
    EXPECT_TRUE(fs::exists(install.folder / "TAVRO_PACK.EXE"));
    EXPECT_TRUE(fs::exists(install.folder / "users_notes.txt"));
    EXPECT_TRUE(fs::exists(install.folder / "en" / "tavro.res"));
    // The restart note is printed for REMOVEALLRESET only.
    EXPECT_EQ(errors.find("not restarted") != std::string::npos, std::string(word) == "REMOVEALLRESET");
  }
  Install install;
  // RESET alone neither removes nor copies, and no Setup runs, yet the note is printed.
  const auto [code, errors] = install.run("setupcopy", {"RESET"});
  EXPECT_EQ(code, std::optional<int>(0));
  EXPECT_NE(errors.find("not restarted"), std::string::npos);
  EXPECT_TRUE(fs::exists(install.folder / "convtool"));
  EXPECT_FALSE(fs::exists(install.record));
}

TEST(Setuplaunch, StartsSetupOnlyForTheInstallersWords) {
  Install install;
  // Nothing happens for other words; the program has ended when its
  // exit code is known, and it would have started Setup before.
  for (std::vector<std::string> words : {std::vector<std::string>{"TAVRO Installer "},
                                         std::vector<std::string>{}, std::vector<std::string>{"tavro", "installer"}}) {
    EXPECT_EQ(install.run("setuplaunch", words).first, std::optional<int>(0));
  }
  EXPECT_FALSE(fs::exists(install.record));
  // The two words join into exactly "TAVRO Installer".
  EXPECT_EQ(install.run("setuplaunch", {"TAVRO", "Installer"}).first, std::optional<int>(0));
  ASSERT_TRUE(testsupport::eventually([&] { return fs::exists(install.record); }, 30000));
  EXPECT_EQ(install.recorded().at(1), "REINSTALL");
}

}  // namespace
}  // namespace setup
