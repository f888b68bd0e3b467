// prefedit's real windows offscreen on a work folder made by the fixture
// writer, played with the keyboard and the mouse, with a stand-in
// commsetup dialog and stand-in programs in the program folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "commonlib/location_ini.h"
#include "editor_qt_testing.h"
#include "editorshared/qt/qt_text.h"
#include "plclink/codes.h"
#include "plclink/result_texts.h"
#include "prefedit_testing.h"
#include "qt/prefedit_windows.h"
#include "testsupport/qt/when_shown.h"
#include "testsupport/wait.h"

namespace prefedit_test {
namespace {

using namespace prefedit;
using editorshared::Answer;
using editorshared_test::application;
using editorshared_test::child;
using editorshared_test::click;
using editorshared_test::red_text;
using editorshared_test::type_into;
using testsupport::when_shown;

// Drives prefedit's real EnvironWindow offscreen with the keyboard and mouse; dialog replies are
// set through answer(). open() builds a session in the asked language, then the EnvironModel on
// it, then the window on the model, and loads and shows the window and waits until it is active.
// TearDown destroys them in the reverse order, since each is built on the one before. with_form
// arms when_shown before clicking the button that opens a form, so the handler is in place when
// the form appears.
class PrefeditWindows : public PrefeditFixture {
 protected:
  void open(const char* language = "English") {
    application();
    // Each open() builds its own session, since the language varies; the fixture's session_ stays
    // English.
    window_session_ = std::make_unique<editorshared::EditorSession>(identity(), language, prompts_,
                                                             neighbours_);
    model_ = std::make_unique<EnvironModel>(*window_session_, bound_task_link(), find_places(),
                                            window_session_->caption(kCaption));
    window_ = std::make_unique<EnvironWindow>(*model_, QApplication::font());
    window_->load();
    window_->show();
    // Keys reach the active window, and a box learns that it has the
    // focus only there.
    window_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  void TearDown() override {
    window_.reset();
    model_.reset();
    window_session_.reset();
  }
  QWidget* window() { return window_.get(); }
  QLineEdit* box(int i) { return child<QLineEdit>(window(), ("txtDB" + std::to_string(i)).c_str()); }
  QLabel* message() { return child<QLabel>(window(), "lblMsg"); }
  std::string files() const {
    return testsupport::read_file(tavro_ini()) + testsupport::read_file(location_ini()) +
           testsupport::read_file(comm_ini());
  }
  // Runs a form opened by `button` and lets `act` play it.
  void with_form(const char* name, const char* button, const std::function<void(QWidget*)>& act) {
    // The form is activated before act runs, so keys reach it. A form still open after act is
    // cancelled, so a test never leaves it showing.
    auto done = when_shown(name, [&](QWidget* form) {
      form->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(form));
      act(form);
      if (form->isVisible()) click(form, "cmdCancel");
    });
    click(window(), button);
    // done is false if the form never appeared, and the form's name is added to the failure.
    EXPECT_TRUE(*done) << name;
  }

  // The windows' session, in the language each test asks for.
  std::unique_ptr<editorshared::EditorSession> window_session_;
  std::unique_ptr<EnvironModel> model_;
  std::unique_ptr<EnvironWindow> window_;
};

TEST_F(PrefeditWindows, NumberBoxesMoveOnKeepAndLimitTheirText) {
  open();
  // A third digit moves on, unless the box holds what it held on entry.
  type_into(window(), "txtDB0", "123");
  EXPECT_TRUE(box(1)->hasFocus());
  box(0)->setFocus(Qt::TabFocusReason);
  box(0)->selectAll();
  // The box held 123 on entry, so typing 123 again keeps the focus there.
  QTest::keyClicks(box(0), "12");
  QTest::keyClicks(box(0), "3");
  EXPECT_TRUE(box(0)->hasFocus());
  // Esc puts back what the box held on entry.
  QTest::keyClicks(box(0), "\b");
  QTest::keyClick(box(0), Qt::Key_Escape);
  EXPECT_EQ(box(0)->text(), "123");
  // Letters are dropped.
  const QString link = box(1)->text();
  type_into(window(), "txtDB1", "a.");
  EXPECT_EQ(box(1)->text(), link);

  auto* first = child<QLabel>(window(), "lblDetail0");
  auto* second = child<QLabel>(window(), "lblDetail1");
  type_into(window(), "txtDB5", "150");  // moves on: the box is left
  // 150 is cut to 100, which shows one detail line and hides the second.
  EXPECT_EQ(box(5)->text(), "100");
  EXPECT_EQ(editorshared::from_qt(first->text()), cp932("全領域非保持"));
  EXPECT_FALSE(second->isVisible());
  // 10 splits V into two ranges, and both detail lines update once the focus leaves box 5.
  type_into(window(), "txtDB5", "10");
  box(4)->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(editorshared::from_qt(first->text()), cp932("非保持領域:") + "V0 - 9F");
  EXPECT_EQ(editorshared::from_qt(second->text()), cp932("保持領域  :") + "V100 - 99F");
  EXPECT_TRUE(second->isVisible());
  box(5)->setFocus(Qt::TabFocusReason);
  box(5)->selectAll();
  // A box left empty becomes 0, which switches the details back to a single line.
  QTest::keyClick(box(5), Qt::Key_Delete);
  box(4)->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(box(5)->text(), "0");
  EXPECT_EQ(editorshared::from_qt(first->text()), cp932("全領域保持"));
}

TEST_F(PrefeditWindows, PcType1IsRefusedWhileTheNetworkIsTheVivevuBoard) {
  open("Japanese");  // the PC type is fixed in other builds
  auto* pc = child<QComboBox>(window(), "cmbSystem0");
  pc->setCurrentIndex(0);
  QTest::keyClick(pc, Qt::Key_Up);  // index 0: nothing above
  // The reply is OK with network kind 3, which network_type() then reports.
  answer(1, 3, 2);
  click(window(), "cmdConnection");
  ASSERT_EQ(model_->network_type(), 3);
  pc->setFocus();
  // Down would pick PC type 1, which is refused: the box stays at 0 and a single message box shows
  // the kBoardRefused text.
  QTest::keyClick(pc, Qt::Key_Down);
  EXPECT_EQ(pc->currentIndex(), 0);
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text,
            window_session_->messages.text(editorshared::Table::message_box, msg::kBoardRefused));
}

TEST_F(PrefeditWindows, DialogAnswersAndTheCloseQuestion) {
  open();
  const std::string before = files();
  // The window shows in red the text QorGetErrMsg gives for the code, read from the 256-byte
  // buffer up to its first null.
  answer(plclink::kErrSettingsFile);
  click(window(), "cmdConnection");
  std::string expected(256, '\0');
  QorGetErrMsg(plclink::kErrSettingsFile, expected.data());
  EXPECT_EQ(red_text(message()), editorshared::to_qt(expected.substr(0, expected.find('\0'))));
  answer(2);
  click(window(), "cmdConnection");
  EXPECT_TRUE(window()->close());  // nothing changed: no question
  EXPECT_TRUE(prompts_.asked.empty());

  open();
  answer(1);  // OK without a change
  click(window(), "cmdConnection");
  // Cancel makes the first close fail and keeps the window open; No lets the second close go
  // without writing, so the files match their start.
  prompts_.answers = {Answer::cancel, Answer::no};
  EXPECT_FALSE(window()->close());
  EXPECT_TRUE(window()->isVisible());
  EXPECT_TRUE(window()->close());
  EXPECT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(files(), before);
}

// The work folder typed into its box: a folder that is not a full path is
// refused with a box; another folder's settings stay byte for byte on No,
// while the work folder changes.
TEST_F(PrefeditWindows, ATypedWorkFolderKeepsItsSettingsOnNoAndMustBeAFullPath) {
  std::filesystem::create_symlink(editorshared_test::built_folder() / "prefedit.ini",
                                  layout_.program_folder / "prefedit.ini");
  const std::filesystem::path other = testsupport::make_temp_dir("otherwork");
  const std::string theirs = "[TIME]\r\nDISPTIME=33\r\nPCLKTIME=66\r\n";
  testsupport::write_file(other / "TAVRO.INI", theirs);
  open();
  auto* work = child<QComboBox>(window(), "cmbSystem3");
  auto type_folder = [&](const std::string& folder) {
    work->lineEdit()->setFocus(Qt::TabFocusReason);
    work->lineEdit()->selectAll();
    QTest::keyClicks(work->lineEdit(), QString::fromStdString(folder));
  };
  auto save = [&] { window()->findChild<QAction*>("mnuFileUpdate")->trigger(); };

  const std::string before = files();
  // TAVRO is not a full path: saving refuses with a box, gives the focus back to the work box and
  // writes nothing.
  type_folder("TAVRO");
  box(0)->setFocus(Qt::TabFocusReason);
  save();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text,
            "Enter the work folder TAVRO as a full path (beginning with /).");
  EXPECT_EQ(prompts_.asked[0].caption, "TAVRO Preferences");
  EXPECT_TRUE(work->hasFocus());
  EXPECT_EQ(files(), before);

  prompts_.asked.clear();
  prompts_.answers = {Answer::no};
  type_folder(other.string());
  type_into(window(), "txtDB0", "9");
  save();
  ASSERT_EQ(prompts_.asked.size(), 2u);  // the question, then the restart message
  EXPECT_EQ(prompts_.asked[0].text,
            "The work folder " + other.string() +
                " already holds settings. Replace them with the settings shown?\r\n"
                "No keeps them as they are and saves the settings shown in " +
                tavro_ini().string() + ".");
  EXPECT_EQ(message()->text(), "Saved.");
  EXPECT_EQ(testsupport::read_file(other / "TAVRO.INI"), theirs);
  EXPECT_EQ(commonlib::work_folder_setting(), other.string());
  // DISPTIME=9 from box 0 lands in tavro_ini(), the file the question names.
  EXPECT_NE(testsupport::read_file(tavro_ini()).find("DISPTIME=9\r\n"), std::string::npos);
}

TEST_F(PrefeditWindows, TheReceptionFormShowsWhatIsStored) {
  open();
  // The OK reply with the modem port kind and port 4 makes cmdModem usable once chkDB1 is ticked.
  answer(1, plclink::kPortModem, 4);
  click(window(), "cmdConnection");
  QTest::mouseClick(child<QCheckBox>(window(), "chkDB1"), Qt::LeftButton);
  ASSERT_TRUE(child<QPushButton>(window(), "cmdModem")->isEnabled());
  const struct {
    std::int16_t stored;
    bool automatic;
    const char* shown;
  } cases[] = {{0, true, "5"}, {31, false, "31"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The record is changed behind the window; the form reads it when it opens, and OK without an
    // edit writes the same value back, 0 included.
    model_->record().rec_time = c.stored;
    with_form("Modem", "cmdModem", [&](QWidget* form) {
      EXPECT_EQ(child<QCheckBox>(form, "chkDB0")->isChecked(), c.automatic);
      auto* minutes = child<QComboBox>(form, "cmbDB0");
      EXPECT_EQ(minutes->isEnabled(), !c.automatic);
      EXPECT_EQ(minutes->currentText(), c.shown);
      click(form, "cmdOK");
    });
    EXPECT_EQ(model_->record().rec_time, c.stored);
  }
}

TEST_F(PrefeditWindows, The65OrMoreFormByKeyboard) {
  open();
  model_->record().in_relay = "X10";
  QTest::mouseClick(child<QCheckBox>(window(), "chkDB2"), Qt::LeftButton);
  with_form("Modem65", "cmdModem65", [&](QWidget* form) {
    EXPECT_EQ(child<QComboBox>(form, "cmbDB0")->currentText(), "X *");  // a letter the list does not offer
    EXPECT_EQ(child<QLineEdit>(form, "txtDB0")->text(), "10");
    auto* letter = child<QComboBox>(form, "cmbDB0");
    letter->setFocus();
    QTest::keyClick(letter, Qt::Key_Home);  // "L"
    type_into(form, "txtDB0", "640f");       // upper-cased; L6400 is beyond L639F
    EXPECT_EQ(child<QLineEdit>(form, "txtDB0")->text(), "640F");
    // L640F fails the check, so OK leaves the form open.
    click(form, "cmdOK");
    EXPECT_TRUE(form->isVisible());
    type_into(form, "txtDB0", "639F");
    // txtDB2 is written to in_device.
    type_into(form, "txtDB2", "12");
    click(form, "cmdOK");
  });
  EXPECT_EQ(model_->record().in_relay, "L639F");
  EXPECT_EQ(model_->record().in_device, "12");
}

TEST_F(PrefeditWindows, CancelInTheOptionsChangesNothing) {
  open();
  const PreferencesRecord before = model_->record();
  auto done = when_shown("OptionChk", [&](QWidget* form) {
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_FALSE(child<QCheckBox>(form, "chkDB6")->isVisible());  // not in an English build
    QTest::mouseClick(child<QCheckBox>(form, "chkDB0"), Qt::LeftButton);
    click(form, "cmdCancel");
  });
  window()->findChild<QAction*>("mnuSetOption")->trigger();
  EXPECT_TRUE(*done);
  // Cancel after ticking chkDB0 leaves the whole record as it was, so closing asks nothing.
  EXPECT_EQ(model_->record(), before);
  EXPECT_TRUE(window()->close());
}

TEST_F(PrefeditWindows, TheRegistrationToolStartsWithItsArgument) {
  open();
  // Without unitreg in the program folder the click shows a red message naming cmdLocal_Click.
  // Once it is written, the click clears the message and runs it with -0.
  click(window(), "cmdLocal");
  EXPECT_TRUE(red_text(message()).contains("cmdLocal_Click"));
  const std::filesystem::path args = stand_in_program("unitreg");
  click(window(), "cmdLocal");
  EXPECT_EQ(message()->text(), "");
  // The program runs while the test goes on, so the test polls up to 30000 ms for its complete
  // args file.
  ASSERT_TRUE(testsupport::eventually([&] { return std::filesystem::exists(args); }, 30000));
  EXPECT_EQ(testsupport::read_file(args), "-0\n");
}

}  // namespace
}  // namespace prefedit_test
