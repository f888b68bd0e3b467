// prefedit's windows: the preferences window Environ as its program
// assembles it over a work folder made by the fixture writer, and the
// forms it opens, in the run's language (the built-in Japanese texts, or
// the English UI-text INI beside the program).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <memory>

#include "editorshared/qt/qt_prompts.h"
#include "editorshared/qt/window_parts.h"
#include "editorshared/session.h"
#include "mkwork/work_folder.h"
#include "platform/folders.h"
#include "qt/prefedit_windows.h"
#include "records/prefedit_texts.h"
#include "row_world.h"
#include "rows.h"
#include "testsupport/environment.h"

namespace windows_test {
namespace {

// The preferences window over a fixture writer's work folder.
class PreferencesWorld {
 public:
  explicit PreferencesWorld(WindowProbe& p)
      : texts_(link_texts(world_)),
        prompts_(language_word(p)),
        session_(prefedit::identity(), language_word(p), prompts_, editorshared::bound_neighbours()) {
    layout_.program_folder = world_.install();
    layout_.work_folder = testsupport::make_temp_dir("work");
    EXPECT_EQ(mkwork::write_all(layout_), "");
    model_ = std::make_unique<prefedit::EnvironModel>(session_, prefedit::bound_task_link(),
                                                      prefedit::find_places(),
                                                      session_.caption(prefedit::kCaption));
    window_ = std::make_unique<prefedit::EnvironWindow>(*model_,
                                                        editorshared::editor_font(session_));
    window_->load();
  }

  prefedit::EnvironWindow& window() { return *window_; }
  prefedit::EnvironModel& model() { return *model_; }
  editorshared::EditorSession& session() { return session_; }

 private:
  // The English texts beside the program, before the session reads them,
  // and the main program a save looks for there.
  static bool link_texts(const RowWorld& world) {
    std::error_code ec;
    std::filesystem::create_symlink(platform::executable_path().parent_path() / "prefedit.ini",
                                    world.install() / "prefedit.ini", ec);
    testsupport::write_file(world.install() / "tavro", "");
    return !ec;
  }
  static std::string language_word(WindowProbe& p) {
    return p.language() == Language::japanese ? "Japanese" : "English";
  }

  RowWorld world_;
  mkwork::Layout layout_;
  bool texts_;
  editorshared::QtPrompts prompts_;
  editorshared::EditorSession session_;
  std::unique_ptr<prefedit::EnvironModel> model_;
  std::unique_ptr<prefedit::EnvironWindow> window_;
};

Step trigger(const char* stage, const char* action) {
  return {stage, [action](QWidget* window) {
            auto* item = window->findChild<QAction*>(action);
            ASSERT_NE(item, nullptr) << action;
            item->trigger();
          }};
}

Step click(const char* stage, const char* name) {
  return {stage, [name](QWidget* window) {
            auto* button = window->findChild<QAbstractButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            button->click();
          }};
}

void environ_window(WindowProbe& p) {
  PreferencesWorld world(p);
  // The retry interval grows the window; the change asks at the close.
  p.expect_window("QMessageBox", {}, answer_no);
  p.check_and_close(&world.window(),
                    {{"retry on", [](QWidget* window) {
                        auto* retry = window->findChild<QComboBox*>("cmbDetail0");
                        ASSERT_NE(retry, nullptr);
                        retry->setCurrentIndex(1);
                        Q_EMIT retry->activated(1);
                      }}});
}

void option_form(WindowProbe& p) {
  p.expect_window("OptionChk");
  PreferencesWorld world(p);
  p.check_and_close(&world.window(), {trigger("options", "mnuSetOption")});
}

void modem65_form(WindowProbe& p) {
  p.expect_window("Modem65");
  p.expect_window("QMessageBox", {}, answer_no);  // the box ticked on the way
  PreferencesWorld world(p);
  p.check_and_close(&world.window(), {click("65 or more", "chkDB2"), click("form", "cmdModem65")});
}

void modem_form(WindowProbe& p) {
  p.expect_window("Modem");
  PreferencesWorld world(p);
  prefedit::PreferencesRecord& record = world.model().record();
  editorshared::EditorSession& session = world.session();
  p.check_and_close(&world.window(), {{"reception", [&](QWidget* window) {
                                         prefedit::ModemModel modem(session, "", record);
                                         prefedit::ModemWindow form(modem, window->font(), window);
                                         form.setWindowTitle(window->windowTitle());
                                         form.exec();
                                       }}});
}

void about_box(WindowProbe& p) {
  p.expect_window("About");
  PreferencesWorld world(p);
  p.check_and_close(&world.window(), {trigger("about", "mnuHelpVersion")});
}

// The work folder's Browse: the toolkit's folder chooser "System".
void folder_chooser(WindowProbe& p) {
  p.expect_window("System");
  PreferencesWorld world(p);
  p.check_and_close(&world.window(), {click("browse", "cmdDrive1")});
}

// A step that types `folder` into the work-folder box.
Step type_work_folder(const char* stage, std::string folder) {
  return {stage, [folder](QWidget* window) {
            auto* box = window->findChild<QComboBox*>("cmbSystem3");
            ASSERT_NE(box, nullptr);
            box->setEditText(QString::fromStdString(folder));
          }};
}

// Two boxes one after the other: the second is looked for once the first
// has been answered (`first`, else its close button), so that the first
// is not taken for it.
std::function<void(QWidget*)> then_box(WindowProbe& p, std::function<void(QWidget*)> first,
                                       std::function<void(QWidget*)> second) {
  return [&p, first = std::move(first), second = std::move(second)](QWidget* box) {
    if (first) {
      first(box);
    } else {
      box->close();
    }
    p.expect_window("QMessageBox", {}, second);
  };
}

// A work folder that is not a full path: the save's refusal; the close
// then asks about the change.
void work_folder_not_full(WindowProbe& p) {
  PreferencesWorld world(p);
  p.expect_window("QMessageBox", {}, then_box(p, {}, answer_no));
  p.check_and_close(&world.window(), {type_work_folder("relative folder", "TAVRO"),
                                      trigger("save", "mnuFileUpdate")});
}

// A work folder that holds settings of its own: the save asks before it
// replaces them (No keeps them); the restart message follows.
void work_settings_question(WindowProbe& p) {
  PreferencesWorld world(p);
  const std::filesystem::path other = testsupport::make_temp_dir("otherwork");
  testsupport::write_file(other / "TAVRO.INI", "[TIME]\r\nDISPTIME=33\r\n");
  p.expect_window("QMessageBox", {}, then_box(p, answer_no, {}));
  p.check_and_close(&world.window(), {type_work_folder("other folder", other.string()),
                                      trigger("save", "mnuFileUpdate")});
}

void save_question(WindowProbe& p) {
  PreferencesWorld world(p);
  world.model().fields.numbers[0] = "9";
  p.expect_window("QMessageBox", {}, answer_no);
  p.check_and_close(&world.window());
}

}  // namespace

std::vector<WindowRow> prefedit_rows() {
  return {
      {"prefedit Environ", environ_window},
      {"prefedit OptionChk", option_form},
      {"prefedit Modem", modem_form},
      {"prefedit Modem65", modem65_form},
      {"prefedit About", about_box},
      {"prefedit save question", save_question},
      {"prefedit work folder not a full path", work_folder_not_full},
      {"prefedit work folder settings question", work_settings_question},
      {"prefedit folder chooser", folder_chooser},
  };
}

}  // namespace windows_test
