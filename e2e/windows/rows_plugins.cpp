// The plug-in editors' windows, each opened through its registration
// entry as a program of the suite calls it, over a work folder made by the
// fixture writer. Their texts are English; their boxes, and the window of
// a wait for another program's lock, answer in the language of the program
// that opened them, on a desktop that speaks the other language.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <cstring>

#include "editorshared/qt/qt_prompts.h"
#include "filelock/file_lock.h"
#include "filemaster/filemaster.h"
#include "formulaop/formulaop.h"
#include "mkwork/work_folder.h"
#include "msgop/msgop.h"
#include "netsetup/netsetup.h"
#include "row_world.h"
#include "rows.h"
#include "testsupport/environment.h"
#include "testsupport/qt/lock_wait_player.h"

namespace windows_test {
namespace {

constexpr short kEditorMode = 1;

// The work folder; an editor of the run's language that opens the
// plug-in (its boxes have set the toolkit's language), on a desktop of
// the other language.
class PluginWorld {
 public:
  explicit PluginWorld(WindowProbe& p)
      : desktop_(other_than(p.language())), caller_(p.language() == Language::japanese ? "Japanese" : "English") {
    layout_.program_folder = world_.install();
    layout_.work_folder = testsupport::make_temp_dir("work");
    EXPECT_EQ(mkwork::write_all(layout_), "");
  }

 private:
  RowWorld world_;
  mkwork::Layout layout_;
  UserLanguage desktop_;
  editorshared::QtPrompts caller_;
};

Step typed(const char* stage, int id, const char* text) {
  return {stage, [id, text](QWidget* window) {
            auto* edit = window->findChild<QLineEdit*>(QString::number(id));
            ASSERT_NE(edit, nullptr) << "box " << id;
            edit->setText(text);
            Q_EMIT edit->editingFinished();
          }};
}

Step menu(const char* stage, const char* name) {
  return {stage, [name](QWidget* window) {
            auto* action = window->findChild<QAction*>(name);
            ASSERT_NE(action, nullptr) << name;
            action->trigger();
          }};
}

// The editor's window with `steps`; a changed editor asks at its close.
void open_plugin(WindowProbe& p, short (*entry)(short, short, const char*), const char* window,
                 std::vector<Step> steps = {}, bool asks = false) {
  PluginWorld world(p);
  p.expect_window(window, std::move(steps));
  if (asks) p.expect_window("QMessageBox", {}, answer_no);
  entry(1, kEditorMode, nullptr);
}

void filemaster_window(WindowProbe& p) {
  open_plugin(p, filemaster_W_ssRegist, "filemaster");
}
void filemaster_question(WindowProbe& p) {
  open_plugin(p, filemaster_W_ssRegist, "filemaster", {typed("changed", 420, "Line 2")}, true);
}

void formulaop_window(WindowProbe& p) {
  open_plugin(p, formulaop_W_ssRegist, "W_TENZAN");
}
void formulaop_errors(WindowProbe& p) {
  p.expect_window("W_COMPERR");
  open_plugin(p, formulaop_W_ssRegist, "W_TENZAN",
              {typed("an error", 220, "1+"), menu("compiled", "MenuRun"),
               menu("error list", "MenuErrorList")},
              true);
}

void msgop_window(WindowProbe& p) {
  open_plugin(p, msgop_W_ssRegist, "msgop");
}
// The wait window starts its work from a single-shot timer once it is up
// and goes when the work is done. While it stands unchecked, the
// application's single-shot timers are held back (a held one comes again
// on its next round), so that the check sees the window however slowly
// the machine runs.
class HoldWorkWhileWaitWindowShown final : public QObject {
 public:
  HoldWorkWhileWaitWindowShown() { QApplication::instance()->installEventFilter(this); }
  ~HoldWorkWhileWaitWindowShown() override { release(); }
  HoldWorkWhileWaitWindowShown(const HoldWorkWhileWaitWindowShown&) = delete;
  HoldWorkWhileWaitWindowShown& operator=(const HoldWorkWhileWaitWindowShown&) = delete;

  void release() {
    if (held_) QApplication::instance()->removeEventFilter(this);
    held_ = false;
  }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    return event->type() == QEvent::Timer &&
           std::strcmp(target->metaObject()->className(), "QSingleShotTimer") == 0 &&
           shown_window("W_WAITDISP") != nullptr;
  }

 private:
  bool held_ = true;
};

void msgop_wait(WindowProbe& p) {
  PluginWorld world(p);
  HoldWorkWhileWaitWindowShown hold;
  p.expect_window("W_WAITDISP", {}, [&hold](QWidget* wait) {
    hold.release();
    wait_until_gone(wait);
  });
  p.expect_window("msgop");
  msgop_W_ssRegist(1, kEditorMode, nullptr);
}
// A save while another program reads W_WRDMSG.PLC: the wait window over
// the editor (and its own wait window) names the file and offers Cancel,
// and goes by itself once the reader is done.
void msgop_lock_wait(WindowProbe& p) {
  testsupport::LockHolder reader =
      testsupport::holding<filelock::FileLock>(filelock::kWordMessagesLock, filelock::Side::read);
  ASSERT_TRUE(reader.holding());
  open_plugin(p, msgop_W_ssRegist, "msgop", {{"saved while another program reads", [&](QWidget* window) {
                                                p.expect_window("LockWait", {}, [&reader](QWidget* wait) {
                                                  reader.let_go();
                                                  wait_until_gone(wait);
                                                });
                                                menu("save", "MenuSave").act(window);
                                              }}});
  EXPECT_EQ(reader.ended(), 0);
}
void msgop_question(WindowProbe& p) {
  open_plugin(p, msgop_W_ssRegist, "msgop", {menu("added", "60")}, true);
}

void netsetup_window(WindowProbe& p) {
  open_plugin(p, netsetup_W_ssRegist, "netsetup");
}
void netsetup_version(WindowProbe& p) {
  p.expect_window("W_VERSION");
  open_plugin(p, netsetup_W_ssRegist, "netsetup", {menu("version", "MenuVersion")});
}
void netsetup_question(WindowProbe& p) {
  open_plugin(p, netsetup_W_ssRegist, "netsetup", {typed("changed", 400, "Line 2")}, true);
}

}  // namespace

std::vector<WindowRow> plugins_rows() {
  return {
      {"filemaster window", filemaster_window},
      {"filemaster save question", filemaster_question},
      {"formulaop W_TENZAN", formulaop_window},
      {"formulaop W_COMPERR error list", formulaop_errors},
      {"msgop window", msgop_window},
      {"msgop W_WAITDISP wait window", msgop_wait},
      {"msgop lock wait at a save", msgop_lock_wait},
      {"msgop save question", msgop_question},
      {"netsetup window", netsetup_window},
      {"netsetup W_VERSION", netsetup_version},
      {"netsetup save question", netsetup_question},
  };
}

}  // namespace windows_test
