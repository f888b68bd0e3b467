// The boot-file set-up of the link boards on temporary roots.
#include <gtest/gtest.h>

#include "records/link_setup.h"
#include "testsupport/environment.h"

namespace {

using namespace prefedit;

// Tests memory_manager_line, which builds an EMM386 DEVICE line from the Windows folder, PC type,
// board and a code, and update_boot_files, which edits AUTOEXEC.BAT and CONFIG.SYS under a
// temporary root. A boot file gets kBootMarker and the new line on top only when it does not
// already run that line. A changed AUTOEXEC.BAT first has its old text copied to Autoexec.qor.
// BootEdit reports which files changed, a summary made of the names passed in for them, and
// whether a restart is wanted.
TEST(LinkSetup, TheMemoryManagerLineFollowsTheTableOfWindows) {
  const struct {
    int pc_type;
    int board;
    int code;
    const char* line;
  } cases[] = {
      {0, kZiradaBoard, 9, "DEVICE=C:\\WINDOWS\\EMM386.EXE /UMB /P=64 /NE=E400-E7FF"},
      {1, kZiradaBoard, 31, "DEVICE=C:\\WINDOWS\\EMM386.EXE /X=DC00-DFFF"},
      {1, kZiradaBoard, 32, "DEVICE=C:\\WINDOWS\\EMM386.EXE /X="},
      {0, kVivevuBoard, 8, "DEVICE=C:\\WINDOWS\\EMM386.EXE /UMB /P=64 /NE=E800-EBFF"},
      {0, kVivevuBoard, 9, "DEVICE=C:\\WINDOWS\\EMM386.EXE /UMB /P=64 /NE="},
      {0, kZiradaBoard, 42, "DEVICE=C:\\WINDOWS\\EMM386.EXE /UMB /P=64 /NE=DC00-DFFF"},
      {0, kZiradaBoard, 43, "DEVICE=C:\\WINDOWS\\EMM386.EXE /UMB /P=64 /NE="},
      {1, kVivevuBoard, 0, ""},
  };
  // Codes outside the table leave the range empty after /X= or /NE=, and PC type 1 with the Vivevu
  // board gives an empty line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(memory_manager_line("C:\\WINDOWS", c.pc_type, c.board, c.code), c.line);
  }
}

class BootFiles : public testing::Test {
 protected:
  void SetUp() override { root_ = testsupport::make_temp_dir("root"); }
  // Every call uses C:\QORNET, PC type 0 and the Zirada board, and passes autoexec and config as
  // the names used in the summary.
  platform::Result<BootEdit> edit(const std::string& command_line = "") {
    return update_boot_files(root_, "C:\\QORNET", 0, kZiradaBoard, command_line, "autoexec",
                             "config");
  }
  std::filesystem::path root_;
};

TEST_F(BootFiles, TheLineGoesOnTopUnlessTheFileRunsItAlready) {
  const std::string marker = std::string(kBootMarker) + "\r\n";
  const struct {
    const char* name;
    const char* autoexec;
    bool changed;
  } cases[] = {
      {"present", "@ECHO OFF\r\nC:\\QORNET\\LNKRES.EXE -0\r\n", false},
      {"lower case", "c:\\qornet\\lnkres.exe -0\r\n", false},
      {"only behind REM", "rem C:\\QORNET\\LNKRES.EXE -0\r\nPATH C:\\\r\n", true},
      {"missing", "PATH C:\\\r\n", true},
  };
  // The search ignores case but skips REM lines, so a line that appears only behind REM still
  // counts as missing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::write_file(root_ / "AUTOEXEC.BAT", c.autoexec);
    // CONFIG.SYS already holds the driver line, so config_changed stays false in every case.
    testsupport::write_file(root_ / "CONFIG.SYS", "DEVICE=C:\\QORNET\\LBDRVA.SYS /I50/K1/B1\r\n");
    // The backup is removed each round, so its presence proves that this round made it.
    std::filesystem::remove(root_ / "Autoexec.qor");
    platform::Result<BootEdit> done = edit();
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(done->autoexec_changed, c.changed);
    EXPECT_FALSE(done->config_changed);
    const std::string now = testsupport::read_file(root_ / "AUTOEXEC.BAT");
    if (c.changed) {
      EXPECT_EQ(now, marker + "C:\\QORNET\\LNKRES.EXE -0\r\n" + c.autoexec);
      EXPECT_EQ(testsupport::read_file(root_ / "Autoexec.qor"), c.autoexec);
      EXPECT_EQ(done->summary, "autoexec\r\n");
      EXPECT_TRUE(done->restart_wanted);
    } else {
      EXPECT_EQ(now, c.autoexec);
      EXPECT_FALSE(std::filesystem::exists(root_ / "Autoexec.qor"));
      EXPECT_FALSE(done->restart_wanted);
    }
  }
}

TEST_F(BootFiles, TheInstallersCommandLineWantsNoRestart) {
  testsupport::write_file(root_ / "AUTOEXEC.BAT", "PATH C:\\\r\n");
  testsupport::write_file(root_ / "CONFIG.SYS", "FILES=40\r\n");
  // With "i" as the command line both files change, yet restart_wanted stays false.
  platform::Result<BootEdit> done = edit("i");
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->autoexec_changed);
  EXPECT_TRUE(done->config_changed);
  EXPECT_EQ(done->summary, "autoexec\r\nconfig");
  EXPECT_FALSE(done->restart_wanted);
  EXPECT_EQ(testsupport::read_file(root_ / "CONFIG.SYS"),
            std::string(kBootMarker) + "\r\nDEVICE=C:\\QORNET\\LBDRVA.SYS /I50/K1/B1\r\nFILES=40\r\n");
}

TEST_F(BootFiles, AMissingFileIsAnErrorAndAnEarlierChangeStays) {
  testsupport::write_file(root_ / "AUTOEXEC.BAT", "PATH C:\\\r\n");
  // CONFIG.SYS is missing, so the error names Config.sys, while AUTOEXEC.BAT, edited first, keeps
  // its new line.
  platform::Result<BootEdit> done = edit();
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().message.find("Config.sys"), std::string::npos);
  EXPECT_NE(testsupport::read_file(root_ / "AUTOEXEC.BAT").find("LNKRES"), std::string::npos);
}

}  // namespace
