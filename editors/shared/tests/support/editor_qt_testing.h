// What the offscreen window tests of the settings editors share: the
// application, finding a control by its name, clicking and typing as a
// user does, the message line's colour, and the fixture that opens an
// editor on a work folder made by the fixture writer (and the one of an
// editor with a list of entries and a page an entry).
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "editor_testing.h"
#include "editorshared/qt/list_window.h"
#include "editorshared/session.h"
#include "editorshared/startup.h"
#include "editorshared/ui_texts.h"
#include "mkwork/work_folder.h"
#include "testsupport/environment.h"
#include "testsupport/qt/when_shown.h"

namespace editorshared_test {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "editor_qt_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's input devices do not outlive the exit handlers.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

template <typename T>
T* child(QWidget* window, const char* name) {
  T* c = window->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

inline void click(QWidget* window, const char* name) {
  QTest::mouseClick(child<QPushButton>(window, name), Qt::LeftButton);
}

// Focuses a box (its text selected, as a click into it does) and types.
inline void type_into(QWidget* window, const char* name, const QString& text) {
  auto* box = child<QLineEdit>(window, name);
  box->setFocus(Qt::TabFocusReason);
  box->selectAll();
  QTest::keyClicks(box, text);
}

// The label's text when it is shown in red.
inline QString red_text(QLabel* label) {
  return label->styleSheet().contains("#ff0000") ? label->text()
                                                 : QString("(not red) ") + label->text();
}

// Whether `act` opens the modal form `name`; one that opens is closed at
// once. Nothing of the check outlives the call.
inline bool form_opens(const char* name, const std::function<void()>& act) {
  bool opened = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* form = QApplication::activeModalWidget();
    if (form != nullptr && form->objectName() == name && form->isVisible()) {
      opened = true;
      form->close();
    }
  });
  closer.start(5);
  act();
  return opened;
}

// An editor's windows on a program folder of the test's own (the
// libraries bound by name and the English texts `ini` beside them) and a
// work folder made by the fixture writer.
template <typename Editor>
class EditorWindows : public testing::Test {
 protected:
  EditorWindows(const editorshared::EditorIdentity& identity, std::string ini)
      : identity_(identity), ini_(std::move(ini)) {}

  void SetUp() override {
    program_ =
        make_program_folder({"libcsvexport.so", "csvexportEnu.res", "libsheetlink.so", ini_});
    ASSERT_EQ(mkwork::write_all({program_, work_}), "");
  }
  void TearDown() override {
    editor_.reset();
    session_.reset();
  }

  Editor& open() {
    application();
    session_ = std::make_unique<editorshared::EditorSession>(
        identity_, editorshared::kBuildLanguage, prompts_, editorshared::bound_neighbours());
    editor_ = std::make_unique<Editor>(*session_);
    EXPECT_TRUE(editor_->open());
    return *editor_;
  }
  QWidget* window() { return &editor_->window(); }
  QLabel* list_message() { return child<QLabel>(window(), "lblMsg"); }
  void trigger(const char* menu) { child<QAction>(window(), menu)->trigger(); }

  // Opens the form `name` with the button `button` and runs `act` on it;
  // `act` leaves it open or closes it itself.
  void with_form(const char* name, const char* button, const std::function<void(QWidget*)>& act) {
    const auto shown = testsupport::when_shown(name, [&](QWidget* form) {
      // Keys reach the active window, and a box learns that it has the
      // focus only there.
      form->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(form));
      act(form);
      if (form->isVisible()) click(form, "cmdExit");
    });
    click(window(), button);
    EXPECT_TRUE(*shown);
  }

  // The text of an entry of the editor's English texts.
  QString english(const char* section, const char* key) const {
    const editorshared::UiTextIni ini(built_folder() / ini_);
    return QString::fromStdString(ini.text(section, key).value_or("?"));
  }

  const editorshared::EditorIdentity& identity_;
  const std::string ini_;
  std::filesystem::path program_;
  std::filesystem::path work_ = testsupport::make_temp_dir("work");
  RecordingPrompts prompts_;
  std::unique_ptr<editorshared::EditorSession> session_;
  std::unique_ptr<Editor> editor_;
};

// An editor whose list window (lstData) holds one entry a line over the
// file `file` of the work folder, and whose form `page` shows the entry of
// the current line; its golden files lie in `golden`.
template <typename Editor>
class ListEditorWindows : public EditorWindows<Editor> {
 protected:
  ListEditorWindows(const editorshared::EditorIdentity& identity, std::string ini, std::string file,
                    const char* page, std::filesystem::path golden)
      : EditorWindows<Editor>(identity, std::move(ini)),
        file_(std::move(file)),
        page_(page),
        golden_(std::move(golden)) {}

  std::filesystem::path data_file() const { return this->work_ / file_; }
  QListWidget* list() { return child<QListWidget>(this->window(), "lstData"); }
  // The page of line `line`, opened by the list's details button.
  void with_page(int line, const std::function<void(QWidget*)>& act) {
    list()->setFocus();
    list()->setCurrentRow(line, QItemSelectionModel::NoUpdate);
    this->with_form(page_, "cmdDetail", act);
  }
  // Whether the details button opens the page of the first line.
  bool first_page_opens() {
    list()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    return form_opens(page_, [&] { click(this->window(), "cmdDetail"); });
  }

  // A golden file, written anew under PLCSUITE_UPDATE_GOLDEN.
  std::string golden(const char* name, const std::string& made) const {
    if (std::getenv("PLCSUITE_UPDATE_GOLDEN") != nullptr)
      testsupport::write_file(golden_ / name, made);
    return testsupport::read_file(golden_ / name);
  }

  // The device information file of the program folder without `section`
  // and what follows it.
  void cut_device_info_at(const char* section) {
    const std::filesystem::path info = this->program_ / "W_vDevInfo.ini";
    std::string text = testsupport::read_file(info);
    text = text.substr(0, text.find(section));
    std::filesystem::remove(info);
    testsupport::write_file(info, text);
  }

  // A start without the file lists 100 blank entries (the first one's
  // line golden as `line_golden`, of which the list shows the first
  // `visible_columns`, the visible columns of the editor's line layout);
  // Yes at the close question writes the blank file of `bytes` bytes,
  // golden as `file_golden`.
  void check_blank_start(std::size_t bytes, std::size_t visible_columns, const char* line_golden,
                         const char* file_golden) {
    std::filesystem::remove(data_file());
    this->open();
    ASSERT_EQ(list()->count(), 100);
    const std::string whole = list()->item(0)->data(editorshared::kWholeLineRole).toString().toStdString();
    EXPECT_EQ(whole + "\n", golden(line_golden, whole + "\n"));
    // The visible columns are shown whole, the fields after them not at all.
    ASSERT_GT(whole.size(), visible_columns);
    EXPECT_EQ(list()->item(0)->text().toStdString(), whole.substr(0, visible_columns));
    this->prompts_.answers = {editorshared::Answer::yes};
    EXPECT_TRUE(this->window()->close());
    ASSERT_EQ(this->prompts_.asked.size(), 1u);
    const std::string written = testsupport::read_file(data_file());
    EXPECT_EQ(written.size(), bytes);
    EXPECT_EQ(written, golden(file_golden, written));
  }

  // On the open editor: the save writes the file as `before` and says so;
  // a switch toggled on line `line` then, Cancel and No at the close
  // question leave the file as it is.
  void check_save_then_cancel_and_no(const std::string& before, int line) {
    this->trigger("mnuUpdate");
    EXPECT_EQ(this->list_message()->text(), this->english("Information", "Message1"));
    EXPECT_EQ(testsupport::read_file(data_file()), before);
    this->prompts_.answers = {editorshared::Answer::cancel, editorshared::Answer::no};
    list()->setCurrentRow(line, QItemSelectionModel::NoUpdate);
    QTest::keyClick(list(), Qt::Key_Space);
    EXPECT_FALSE(this->window()->close());
    EXPECT_TRUE(this->window()->close());
    EXPECT_EQ(testsupport::read_file(data_file()), before) << "No and Cancel leave the file";
  }

 private:
  const std::string file_;
  const char* const page_;
  const std::filesystem::path golden_;
};

}  // namespace editorshared_test
