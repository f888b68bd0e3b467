// The start of a manager in this process: what it says when its index is
// taken, and what it loads.
#include <gtest/gtest.h>

#include "manager_app.h"
#include "manager_fixture.h"
#include "platform/sync.h"
#include "plcresources/message_box.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;
using namespace commmanager;

// Every text passed to show_ok is kept in shown, in order, so a test can count and compare what a
// start put up without any window appearing.
class RecordingBox final : public plcresources::MessageBox {
 public:
  void show_ok(std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

class ManagerAppTest : public ::testing::Test {
 protected:
  // Each test gets a fresh install folder, and private_install_dir points PLCSUITE_INSTALL_DIR at
  // it. Message boxes go to box_ until TearDown sets the box back to null, so no later test
  // records into a destroyed member.
  void SetUp() override {
    commmanager_test::private_install_dir();
    plcresources::set_message_box(&box_);
  }
  void TearDown() override { plcresources::set_message_box(nullptr); }
  RecordingBox box_;
  LineCatalog lines_;
};

// Holding index 77's single-instance mutex makes every start below find its index taken.
// InitInstance then returns 0 and leaves kExitAlreadyRunning as the exit code. It also shows
// exactly one text, in the language given on the command line.
TEST_F(ManagerAppTest, TakenIndexShowsString129InTheLanguageAsked) {
  auto held = platform::NamedMutex::open_or_create(numbered_name(kManagerMutexPrefix, 77));
  ASSERT_TRUE(held);
  const struct {
    std::int16_t language;
    std::string text;
  } cases[] = {
      {kLanguageEnglish, "QORNET Manager is already running."},
      // The program's own text, in CP932.
      {kLanguageJapanese,
       "\x82\xB7\x82\xC5\x82\xC9QORNET\xCF\xC8\xB0\xBC\xDE\xAC\xB0\x82\xCD\x8E\xC0\x8D"
       "s\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42"},
  };
  for (const auto& c : cases) {
    // shown is cleared per case so the size check counts only this start's boxes.
    box_.shown.clear();
    CManagerApp app({77, c.language, 0}, lines_, ManagerTiming{});
    EXPECT_EQ(app.InitInstance(), 0);
    EXPECT_EQ(app.exit_code(), kExitAlreadyRunning);
    EXPECT_EQ(app.resources().language(), c.language);
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0], c.text);
  }
  // A start that found its index taken leaves the index's slot in manager_windows at 0.
  EXPECT_EQ(QorGetDataHandle(nullptr)->manager_windows[77 - 1], 0u) << "nothing published";
}

// The English start runs in its own scope, so its ExitInstance has cleared the published window
// and the app is gone before the Japanese start takes index 78 again.
TEST_F(ManagerAppTest, StartTakesTheDialogFontOnlyForEnglish) {
  {
    CManagerApp app({78, kLanguageEnglish, 0}, lines_, ManagerTiming{});
    ASSERT_EQ(app.InitInstance(), 1);
    EXPECT_TRUE(app.dialog_font().font());
    EXPECT_NE(QorGetDataHandle(nullptr)->manager_windows[78 - 1], 0u);
    EXPECT_EQ(app.ExitInstance(), kExitDone);
    EXPECT_EQ(QorGetDataHandle(nullptr)->manager_windows[78 - 1], 0u);
  }
  CManagerApp app({78, kLanguageJapanese, 0}, lines_, ManagerTiming{});
  ASSERT_EQ(app.InitInstance(), 1) << "the index is free again after the exit";
  EXPECT_FALSE(app.dialog_font().font());
  app.ExitInstance();
}

TEST_F(ManagerAppTest, IndexOutsideTheRangeEndsTheStart) {
  // Each of 0, 85 and -3 makes InitInstance return 0 with kExitBadCommandLine.
  for (int manager : {0, 85, -3}) {
    CManagerApp app({manager, 0, 0}, lines_, ManagerTiming{});
    EXPECT_EQ(app.InitInstance(), 0);
    EXPECT_EQ(app.exit_code(), kExitBadCommandLine);
  }
}

TEST_F(ManagerAppTest, SettingsComeFromTheSettingsFile) {
  const auto file = commmanager_test::private_install_dir() / "KELM_QORCOMM.INI";
  // The file sets UNITCHK to 0 and SLPTIME to 20. These are read into station_change_check and
  // broadcast_pause_ms. ether_retry is not in the file, so 5 is the value the app uses without
  // one.
  testsupport::write_file(file, "[INTERVAL]\r\nUNITCHK=0\r\n[SLEEP0FF]\r\nSLPTIME=20\r\n");
  CManagerApp app({79, kLanguageEnglish, 0}, lines_, ManagerTiming{});
  ASSERT_EQ(app.InitInstance(), 1);
  EXPECT_EQ(app.settings().station_change_check, 0);
  EXPECT_EQ(app.settings().broadcast_pause_ms, 20);
  EXPECT_EQ(app.settings().ether_retry, 5);
  app.ExitInstance();
}

}  // namespace
