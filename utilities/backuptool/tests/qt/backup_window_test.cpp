// The backup window's keys and buttons over a folder of the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QTest>

#include "backup_texts.h"
#include "editorshared/neighbours.h"
#include "editorshared/prompts.h"
#include "qt/backup_window.h"
#include "testsupport/environment.h"

namespace backuptool {
namespace {

namespace fs = std::filesystem;

struct SilentPrompts : editorshared::Prompts {
  editorshared::Answer ask(const editorshared::Prompt& prompt) override {
    asked.push_back(prompt);
    return editorshared::Answer::ok;
  }
  std::optional<std::string> choose_file(const editorshared::FileChoice&) override { return std::nullopt; }
  std::vector<editorshared::Prompt> asked;
};

class BackupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A.plc", "B.plc", "C.plc"}) testsupport::write_file(work_ / name, "x");
  }
  int argc_ = 1;
  char name_[16] = "backup";
  char* argv_[2] = {name_, nullptr};
  QApplication application_{argc_, argv_};
  fs::path work_ = testsupport::make_temp_dir("work");
  SilentPrompts prompts_;
  editorshared::EditorSession session_{identity(), "Japanese", prompts_, editorshared::bound_neighbours()};
};

TEST_F(BackupWindowTest, CtrlASelectsAllOnlyWithASelectionAndAddWithoutOneLeavesOkOff) {
  BackupWindow window(session_, work_, "pcbackup");
  auto* files = window.findChild<QListWidget*>("lstFile");
  auto* ok = window.findChild<QAbstractButton*>("cmdOK");
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(files->count(), 3);

  QTest::keyClick(files, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(files->selectedItems().isEmpty());
  window.findChild<QAbstractButton*>("cmdEntry0")->click();
  EXPECT_FALSE(ok->isEnabled());

  files->item(1)->setSelected(true);
  QTest::keyClick(files, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(files->selectedItems().size(), 3);
  window.findChild<QAbstractButton*>("cmdEntry0")->click();
  EXPECT_EQ(files->count(), 0);
  EXPECT_EQ(window.findChild<QListWidget*>("lstEntry")->count(), 3);
  EXPECT_TRUE(ok->isEnabled());

  window.findChild<QAbstractButton*>("cmdEntry3")->click();
  EXPECT_EQ(files->count(), 3);
  EXPECT_FALSE(ok->isEnabled());
}

// OK without the extractor: the failure is shown as an error, never as
// the message of a made backup.
TEST_F(BackupWindowTest, AFailedBackupIsShownAsAnError) {
  BackupWindow window(session_, work_, work_ / "no-extractor");
  window.findChild<QAbstractButton*>("cmdEntry2")->click();
  window.findChild<QAbstractButton*>("cmdOK")->click();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].icon, editorshared::Icon::exclamation);
  EXPECT_NE(prompts_.asked[0].text.find("cmdOK_Click"), std::string::npos);
  EXPECT_FALSE(fs::exists(work_ / "PCBackup.exe"));
}

}  // namespace
}  // namespace backuptool
