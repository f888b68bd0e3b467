// The Qt windows behind the flat exports, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "../test_helpers.h"
#include "commonlib/device_info.h"
#include "commonlib/qt/combo_box_list.h"
#include "commonlib/ui_helpers.h"
#include "commonlib/user_interface.h"
#include "testsupport/environment.h"

namespace {

// One QApplication serves the whole test program and is created on the first call. The offscreen
// platform must be chosen before construction and is set only when the environment names none.
// argc and argv are static because QApplication keeps referring to them.
QApplication& application() {
  static int argc = 1;
  static char name[] = "commonlib_qt_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// Notice windows are recognised by their object name among all top-level widgets.
QList<QWidget*> notice_windows() {
  QList<QWidget*> found;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "TAVROMSG") found.append(w);
  }
  return found;
}

class QtWindows : public testing::Test {
 protected:
  void SetUp() override {
    application();
    commonlib::set_user_interface(nullptr);  // the default: Qt, as an application runs
  }
  // Removes any notice window a test left open, so the next test's count starts at zero.
  void TearDown() override { commonlib_K_DelMsgDisp(); }
};

// A null caption gives the default title. A second call reuses the same window rather than opening
// another. Its label, named "1002", shows the text converted from the Japanese code page.
TEST_F(QtWindows, NoticeWindowIsReusedAndDestroyed) {
  commonlib_K_MsgDisp(0, "first", nullptr);
  ASSERT_EQ(notice_windows().size(), 1);
  QWidget* window = notice_windows().front();
  EXPECT_EQ(window->windowTitle(), "Message Window");

  // The second text, in the Japanese code page, replaces the first.
  commonlib_K_MsgDisp(0, "\x83\x65\x83\x58\x83\x67", "Caption");
  ASSERT_EQ(notice_windows().size(), 1);
  EXPECT_EQ(notice_windows().front(), window);
  auto* label = window->findChild<QLabel*>("1002");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromUtf8("\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"));
  EXPECT_EQ(window->windowTitle(), "Caption");
  EXPECT_TRUE(window->isVisible());

  // The first call returns 1 because it destroyed the window; with none left, the second returns
  // 0.
  EXPECT_EQ(commonlib_K_DelMsgDisp(), 1);
  EXPECT_TRUE(notice_windows().isEmpty());
  EXPECT_EQ(commonlib_K_DelMsgDisp(), 0);
}

TEST_F(QtWindows, QuestionBoxReturnsTheButtonPressed) {
  const auto program = testsupport::make_temp_dir("program");
  commonlib_test::write_location_ini(program.string(), "");
  std::string general;
  for (int n = 1; n <= 91; ++n) general += "0000text " + std::to_string(n) + "\r\n";
  testsupport::write_file(program / "P_EANOTH.MSG", general);

  QString seen_text;
  QString seen_title;
  QTimer answer;
  // commonlib_K_ssComfirm blocks in a modal loop, so this timer polls every 10 ms for the box,
  // stops itself once found so that only one click is made, records the text and title, and
  // presses No.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    answer.stop();
    seen_text = box->text();
    seen_title = box->windowTitle();
    box->button(QMessageBox::No)->click();
  });
  answer.start(10);
  EXPECT_EQ(commonlib_K_ssComfirm(0, "Quit", 1), COMMONLIB_IDNO);
  EXPECT_EQ(seen_text, "text 90\ntext 91");
  EXPECT_EQ(seen_title, "Quit");
}

// DeviceSet replaces the stale item with the bitcnt entries of the named section, converting the
// second one from the code page.
TEST_F(QtWindows, ComboBoxTakesTheDeviceNames) {
  const auto program = testsupport::make_temp_dir("program");
  commonlib_test::write_location_ini(program.string(), "");
  testsupport::write_file(program / "W_vDevInfo.ini",
                          "[Weekly]\r\nbitcnt=2\r\nbit0=X\r\nbit1=\x83\x65\r\n");
  QComboBox box;
  box.addItem("stale");
  commonlib::ComboBoxList list(&box);
  EXPECT_EQ(commonlib_T_DeviceSet(&list, "Weekly", 1), 1);
  ASSERT_EQ(box.count(), 2);
  EXPECT_EQ(box.itemText(0), "X");
  EXPECT_EQ(box.itemText(1), QString::fromUtf8("\xE3\x83\x86"));
}

}  // namespace
