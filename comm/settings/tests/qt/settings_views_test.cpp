// The Qt dialogs offscreen, played with the keyboard and the mouse
// through QTest: what the user types reaches the file, and only that.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <memory>
#include <sstream>

#include "commsetup/commsetup.h"
#include "platform/text.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "settings_fixture.h"
#include "testsupport/qt/when_shown.h"

namespace {

// The function-local static creates the application once, on the first call from any test's SetUp.
QApplication& application() {
  static int argc = 1;
  static char name[] = "commsetup_qt_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's input devices do not outlive the exit handlers.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

using testsupport::when_shown;

template <typename T>
T* control(QWidget* window, int id) {
  T* c = window->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << "control " << id;
  return c;
}

void click(QWidget* window, int id) { QTest::mouseClick(control<QPushButton>(window, id), Qt::LeftButton); }

// Replaces the text of an editable list by typing.
void type_into_list(QWidget* window, int id, const QString& text) {
  QLineEdit* edit = control<QComboBox>(window, id)->lineEdit();
  edit->setFocus();
  // Ctrl+A then Backspace empties the list's edit, so the typed text replaces the old value
  // instead of being added to it.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

// Picks the next or previous entry of a list with the arrow keys.
void arrow(QWidget* window, int id, Qt::Key key) {
  QComboBox* list = control<QComboBox>(window, id);
  list->setFocus();
  QTest::keyClick(list, key);
}

// Settings texts are CP932 bytes. Converting them through UTF-8 lets them be compared with the
// texts Qt shows, and the lossy conversion does not fail on bytes it cannot map.
QString qt_text(const std::string& cp932) { return QString::fromStdString(platform::cp932_to_utf8_lossy(cp932)); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of `after` that differ from those of `before` (same count).
std::vector<std::string> changed_lines(const std::string& before, const std::string& after) {
  const auto a = lines_of(before);
  const auto b = lines_of(after);
  // The files are compared line by line, so a dialog that adds or drops a line fails here. After
  // that, only the common lines are compared.
  EXPECT_EQ(a.size(), b.size());
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    // Only the reported copy is cut at '\r', because lines_of splits at '\n' alone. For example,
    // "TIMEOUT=7\r" is reported as "TIMEOUT=7".
    if (a[i] != b[i]) changed.push_back(b[i].substr(0, b[i].find('\r')));
  }
  return changed;
}

// COM1 and COM2 are made usable in SetUp. One step down the port list changes RUN=101 to RUN=102,
// as the rows of OkChangesExactlyTheEditedKeys expect.
constexpr const char* kEveryKey =
    "[SOFTNAME]\nRUN=101\n"
    "[COM1]\nRATE=3\nDATA=8\nPARITY=1\nSTOP=1\nTIMEOUT=5\n"
    "[COM2]\nRATE=4\nDATA=8\nPARITY=1\nSTOP=1\nTIMEOUT=9\n"
    "[AUTOSET_RUN]\nAUTOENTRY=11\n"
    "[THROUGH_RS232C_RUN]\nTARGETPORTNO=0\n";

class SettingsViews : public commsetup_test::SettingsTest {
 protected:
  void SetUp() override {
    application();
    SettingsTest::SetUp();
    commsetup::set_settings_ui(nullptr);  // the Qt dialogs
    make_usable(1);
    make_usable(2);
    write_settings(kEveryKey);
    ASSERT_EQ(QorFileOpen(&record_, "RUN"), 0);
  }

  // QorParamSet and QorParamSet02 take the same arguments, so one call serves both. The kind
  // list's length is passed as its count, and status_ receives the status bits of the run.
  int param_set(std::vector<std::int16_t> kinds, int write = 1, bool full = true) {
    auto fn = full ? &QorParamSet : &QorParamSet02;
    return fn(&record_, "RUN", 0, "Line", nullptr, contexts_.data(), 17, kinds.data(),
              static_cast<std::int16_t>(kinds.size()), nullptr, &status_, nullptr, write, 0);
  }

  std::array<std::int32_t, 17> contexts_{};
  std::int16_t status_ = 0;
};

TEST_F(SettingsViews, ATimeOutBelow1IsRefusedWithItsTextAndTheDialogStays) {
  const std::string before = settings_bytes();
  QString warning_text;
  bool still_open = false;
  // "0" is refused, and the file is checked unchanged before the retry. "7" is then accepted and
  // must be the only line that differs.
  const auto shown = when_shown("130", [&](QWidget* dialog) {
    type_into_list(dialog, commsetup::kIdTimeoutList, "0");
    // Registered before the OK click so the warning box is answered with Return as soon as it
    // opens, and its text is kept for the check.
    when_shown("warning", [&](QWidget* box) {
      warning_text = static_cast<QMessageBox*>(box)->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    click(dialog, commsetup::kIdOk);
    still_open = dialog->isVisible();
    EXPECT_EQ(settings_bytes(), before);
    type_into_list(dialog, commsetup::kIdTimeoutList, "7");
    click(dialog, commsetup::kIdOk);
  });
  EXPECT_EQ(param_set({1}), kCommSetupOk);
  ASSERT_TRUE(*shown);
  EXPECT_TRUE(still_open);
  EXPECT_EQ(warning_text, qt_text(message_of(-11020)));
  EXPECT_EQ(changed_lines(before, settings_bytes()), std::vector<std::string>{"TIMEOUT=7"});
}

TEST_F(SettingsViews, AnotherKindAndBack) {
  std::vector<QString> titles;
  // Each kind change opens a new window named 130. So the next handler is registered from inside
  // the current one, one level deeper per window.
  when_shown("130", [&](QWidget* dialog) {
    titles.push_back(dialog->windowTitle());
    type_into_list(dialog, commsetup::kIdTimeoutList, "30");
    arrow(dialog, commsetup::kIdNetworkType, Qt::Key_Down);  // "RS232C"
    when_shown("130", [&](QWidget* second) {
      EXPECT_EQ(control<QComboBox>(second, commsetup::kIdNetworkType)->currentIndex(), 1);
      arrow(second, commsetup::kIdNetworkType, Qt::Key_Up);  // back
      when_shown("130", [&](QWidget* third) {
        // The 30 typed into the first window is gone, and the third window shows the file's 5
        // again.
        EXPECT_EQ(control<QComboBox>(third, commsetup::kIdTimeoutList)->currentText(), "5");
        click(third, commsetup::kIdOk);
      });
    });
  });
  EXPECT_EQ(param_set({1, 0, 0, 0, 0, 0, 1}), kCommSetupOk);
  // Only the outer handler records a title, so there is one entry. The run ends on the kind it
  // started with, so the kind-changed bit stays clear.
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], QString::fromUtf8("通信設定 - Line"));
  EXPECT_EQ(status_ & commsetup::kStatusKindChanged, 0);
}

TEST_F(SettingsViews, CancelAndEscapeLeaveTheFileAsItWas) {
  const std::string before = settings_bytes();
  // Both Cancel and Escape follow a changed time-out and port, and each must leave the file byte
  // for byte as before.
  for (bool escape : {false, true}) {
    const auto shown = when_shown("130", [&](QWidget* dialog) {
      type_into_list(dialog, commsetup::kIdTimeoutList, "40");
      arrow(dialog, commsetup::kIdPortList, Qt::Key_Down);
      if (escape) QTest::keyClick(dialog, Qt::Key_Escape);
      else click(dialog, commsetup::kIdCancel);
    });
    EXPECT_EQ(param_set({1}), kCommSetupCancel) << "escape " << escape;
    EXPECT_TRUE(*shown);
    EXPECT_EQ(settings_bytes(), before) << "escape " << escape;
  }
}

TEST_F(SettingsViews, OkChangesExactlyTheEditedKeys) {
  struct Row {
    const char* what;
    bool other_port;
    int write;
    bool full;
    std::vector<std::string> changed;
  };
  // The port change writes RUN=102 only through QorParamSet. QorParamSet02 keeps just the
  // time-out, and write 0 leaves every line as it was.
  const Row rows[] = {
      {"time-out", false, 1, true, {"TIMEOUT=12"}},
      {"new port", true, 1, true, {"RUN=102", "TIMEOUT=12"}},
      {"new port, QorParamSet02", true, 1, false, {"TIMEOUT=12"}},
      {"no write flag", true, 0, true, {}},
  };
  for (const Row& r : rows) {
    // The file is rewritten and the record reopened for each row, since the row before may have
    // changed both.
    write_settings(kEveryKey);
    ASSERT_EQ(QorFileOpen(&record_, "RUN"), 0);
    const std::string before = settings_bytes();
    when_shown("130", [&](QWidget* dialog) {
      if (r.other_port) arrow(dialog, commsetup::kIdPortList, Qt::Key_Down);
      type_into_list(dialog, commsetup::kIdTimeoutList, "12");
      click(dialog, commsetup::kIdOk);
    });
    EXPECT_EQ(param_set({1}, r.write, r.full), kCommSetupOk) << r.what;
    EXPECT_EQ(changed_lines(before, settings_bytes()), r.changed) << r.what;
  }
}

TEST_F(SettingsViews, EnglishDialogsTakeTheDialogFontButNotInTheirLists) {
  // With an English record, the dialog labels take the MS Sans Serif face while the lists keep
  // another one. The Cancel button reads "Cancel", and the label face holds in the window reopened
  // after the kind change.
  record_.language = plclink::kLanguageEnglish;
  QString label_face;
  QString list_face;
  QString next_label_face;
  QString cancel_text;
  when_shown("130", [&](QWidget* dialog) {
    label_face = control<QLabel>(dialog, commsetup::kIdPortLabel)->font().family();
    list_face = control<QComboBox>(dialog, commsetup::kIdPortList)->font().family();
    cancel_text = control<QPushButton>(dialog, commsetup::kIdCancel)->text();
    arrow(dialog, commsetup::kIdNetworkType, Qt::Key_Down);
    when_shown("130", [&](QWidget* next) {
      next_label_face = control<QLabel>(next, commsetup::kIdPortLabel)->font().family();
      click(next, commsetup::kIdCancel);
    });
  });
  EXPECT_EQ(param_set({1, 0, 0, 0, 0, 0, 1}), kCommSetupCancel);
  EXPECT_EQ(label_face, "MS Sans Serif");
  EXPECT_NE(list_face, "MS Sans Serif");
  EXPECT_EQ(next_label_face, "MS Sans Serif") << "the font lasts the whole run";
  EXPECT_EQ(cancel_text, "Cancel") << "the English resources";
}

}  // namespace
