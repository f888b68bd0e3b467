// The backup window's keys and buttons over a folder of the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileSystemModel>
#include <QListWidget>
#include <QTest>
#include <QTreeView>

#include "backup_texts.h"
#include "editorshared/neighbours.h"
#include "editorshared/prompts.h"
#include "qt/backup_window.h"
#include "testsupport/environment.h"

namespace backuptool {
namespace {

namespace fs = std::filesystem;

// Records every prompt and answers OK, so the window runs without dialogs and a test can check
// each box it would have shown. Choosing a file gives no file.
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
    // Three matching files in the work folder, so the window's lists start there.
    for (const char* name : {"A.plc", "B.plc", "C.plc"}) testsupport::write_file(work_ / name, "x");
  }
  int argc_ = 1;
  char name_[16] = "backup";
  char* argv_[2] = {name_, nullptr};
  // QApplication keeps references to argc_ and argv_. These are declared before it, so they are
  // built first and outlive it.
  QApplication application_{argc_, argv_};
  fs::path work_ = testsupport::make_temp_dir("work");
  SilentPrompts prompts_;
  // Built with the "Japanese" language and prompts_, so every box of the window lands in
  // prompts_.asked.
  editorshared::EditorSession session_{identity(), "Japanese", prompts_, editorshared::bound_neighbours()};
};

TEST_F(BackupWindowTest, CtrlASelectsAllOnlyWithASelectionAndAddWithoutOneLeavesOkOff) {
  // OK is not clicked here, so the extractor is never run.
  BackupWindow window(session_, work_, "pcbackup");
  auto* files = window.findChild<QListWidget*>("lstFile");
  auto* ok = window.findChild<QAbstractButton*>("cmdOK");
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(files->count(), 3);

  // Ctrl+A with nothing selected selects nothing, and Add (cmdEntry0) without a selection leaves
  // OK off.
  QTest::keyClick(files, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(files->selectedItems().isEmpty());
  window.findChild<QAbstractButton*>("cmdEntry0")->click();
  EXPECT_FALSE(ok->isEnabled());

  files->item(1)->setSelected(true);
  // With one item selected, Ctrl+A selects all three, and Add moves them all.
  QTest::keyClick(files, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(files->selectedItems().size(), 3);
  window.findChild<QAbstractButton*>("cmdEntry0")->click();
  EXPECT_EQ(files->count(), 0);
  EXPECT_EQ(window.findChild<QListWidget*>("lstEntry")->count(), 3);
  EXPECT_TRUE(ok->isEnabled());

  // cmdEntry3 returns every entry to the file list and turns OK off again.
  window.findChild<QAbstractButton*>("cmdEntry3")->click();
  EXPECT_EQ(files->count(), 3);
  EXPECT_FALSE(ok->isEnabled());
}

// The lists show names as the file system has them (UTF-8 here), and the
// box after Add names the file of an entered name that it refused.
TEST_F(BackupWindowTest, NamesShowAsTheFileSystemHasThemAndASecondOfANameIsRefused) {
  const std::string utf8 = "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.plc";  // "データ.plc"
  testsupport::write_file(work_ / utf8, "x");
  const fs::path other = testsupport::make_temp_dir("other");
  testsupport::write_file(other / "a.PLC", "y");
  BackupWindow window(session_, work_, "pcbackup");
  auto* files = window.findChild<QListWidget*>("lstFile");
  auto* entries = window.findChild<QListWidget*>("lstEntry");
  ASSERT_EQ(files->count(), 4);
  // The fourth item, after the ASCII names, shows the UTF-8 name unchanged.
  EXPECT_EQ(files->item(3)->text(), QString::fromStdString(utf8));
  // cmdEntry2 adds every listed file.
  window.findChild<QAbstractButton*>("cmdEntry2")->click();
  ASSERT_EQ(entries->count(), 4);
  // The entry line starts with the name padded with blanks and ends with its full path.
  EXPECT_TRUE(entries->item(3)->text().startsWith(QString::fromStdString(utf8 + "  ")));
  EXPECT_TRUE(entries->item(3)->text().endsWith(QString::fromStdString("/" + utf8)));

  auto* tree = window.findChild<QTreeView*>("dirList");
  auto* model = static_cast<QFileSystemModel*>(tree->model());
  // Choosing the other folder in the tree refills the file list with its one match.
  tree->setCurrentIndex(model->index(QString::fromStdString(other.string())));
  ASSERT_EQ(files->count(), 1);
  files->item(0)->setSelected(true);
  window.findChild<QAbstractButton*>("cmdEntry0")->click();
  // a.PLC clashes with the entered A.plc: one exclamation box carries the refused path, and
  // neither list changes.
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].icon, editorshared::Icon::exclamation);
  EXPECT_TRUE(prompts_.asked[0].text.starts_with(session_.messages.text(editorshared::Table::exclamation, 0)));
  EXPECT_NE(prompts_.asked[0].text.find((other / "a.PLC").string()), std::string::npos);
  EXPECT_EQ(files->count(), 1);
  EXPECT_EQ(entries->count(), 4);
}

// Select all after one of two names that differ in case alone: the box
// names the second, which stays listed.
TEST_F(BackupWindowTest, SelectAllRefusesANameInAnotherCaseWithTheBox) {
  testsupport::write_file(work_ / "W_Sound.plc", "first");
  testsupport::write_file(work_ / "w_sound.plc", "second");
  BackupWindow window(session_, work_, "pcbackup");
  auto* files = window.findChild<QListWidget*>("lstFile");
  auto* entries = window.findChild<QListWidget*>("lstEntry");
  const QList<QListWidgetItem*> first =
      files->findItems("W_Sound.plc", Qt::MatchExactly | Qt::MatchCaseSensitive);
  ASSERT_EQ(first.size(), 1);
  first[0]->setSelected(true);
  window.findChild<QAbstractButton*>("cmdEntry0")->click();
  EXPECT_TRUE(prompts_.asked.empty());

  // Add all refuses w_sound.plc with the kSameNameRefused message naming its path. B.plc and C.plc
  // go in, giving four entries.
  window.findChild<QAbstractButton*>("cmdEntry2")->click();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_TRUE(prompts_.asked[0].text.starts_with(
      session_.messages.text(editorshared::Table::exclamation, kSameNameRefused)));
  EXPECT_NE(prompts_.asked[0].text.find((work_ / "w_sound.plc").string()), std::string::npos);
  ASSERT_EQ(files->count(), 1);
  EXPECT_EQ(files->item(0)->text(), "w_sound.plc");
  EXPECT_EQ(entries->count(), 4);

  // A Delete refuses nothing: no box again.
  entries->item(0)->setSelected(true);
  // cmdEntry1 returns the selected entry to the file list without a box.
  window.findChild<QAbstractButton*>("cmdEntry1")->click();
  EXPECT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(files->count(), 2);
}

// OK without the extractor: the failure is shown as an error, never as
// the message of a made backup.
TEST_F(BackupWindowTest, AFailedBackupIsShownAsAnError) {
  // A path that does not exist as the extractor makes packing fail.
  BackupWindow window(session_, work_, work_ / "no-extractor");
  window.findChild<QAbstractButton*>("cmdEntry2")->click();
  window.findChild<QAbstractButton*>("cmdOK")->click();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].icon, editorshared::Icon::exclamation);
  // The error box names cmdOK_Click, and no program is made.
  EXPECT_NE(prompts_.asked[0].text.find("cmdOK_Click"), std::string::npos);
  EXPECT_FALSE(fs::exists(work_ / "PCBackup.exe"));
}

}  // namespace
}  // namespace backuptool
