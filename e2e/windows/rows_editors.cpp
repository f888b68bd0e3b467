// The form-based settings editors' windows: soundevents, lanevents,
// dialevents, evfiletrig, macroevents, weektimer, velmo and trigevents,
// each as its program assembles it over a work folder made by the fixture
// writer, its texts in the run's language (the built-in Japanese ones, or
// the English UI-text INI beside the program).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QListWidget>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "editorshared/instance_guard.h"
#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "editorshared/session.h"
#include "mkwork/work_folder.h"
#include "platform/folders.h"
#include "qt/ether_editor.h"
#include "qt/filetrig_editor.h"
#include "qt/interval_editor.h"
#include "qt/macro_editor.h"
#include "qt/modem_editor.h"
#include "qt/sound_editor.h"
#include "qt/trigger_editor.h"
#include "qt/weekly_editor.h"
#include "records/ether_texts.h"
#include "records/filetrig_texts.h"
#include "records/interval_texts.h"
#include "records/macro_texts.h"
#include "records/modem_texts.h"
#include "records/sound_texts.h"
#include "records/trigger_texts.h"
#include "records/weekly_texts.h"
#include "row_world.h"
#include "rows.h"
#include "testsupport/environment.h"

namespace windows_test {
namespace {

// The visible columns of each line-list editor's line, as its line layout
// puts them: the bytes before the fields that carry the record (device
// kinds and numbers, a path), which the list never shows.
constexpr std::pair<std::string_view, std::size_t> kVisibleColumns[] = {
    {"soundevents", 92}, {"dialevents", 141}, {"evfiletrig", 124}, {"macroevents", 124},
    {"weektimer", 90},   {"velmo", 84},       {"trigevents", 116}};

// The editor's session over a work folder made by the fixture writer, in
// the run's language; the program folder holds the UI-text INI and the
// neighbours the editors bind by name. A line-list editor's windows are
// also checked to show its lines' visible columns only.
class EditorWorld {
 public:
  // Sets up in a fixed order: the column check is registered with the probe, the program folder is
  // installed, a fresh work folder is filled by the fixture writer, the built neighbours are
  // linked into the program folder, and only then is the session made, since it needs all of these
  // in place.
  EditorWorld(WindowProbe& p, const editorshared::EditorIdentity& identity)
      : prompts_(language_word(p)), session_(nullptr) {
    // Each program listed in kVisibleColumns gets check_line_list with its own column count on
    // every window the probe checks; for example, identity.program "velmo" passes 84. lanevents
    // has no entry, so its windows get no such check.
    for (const auto& [program, columns] : kVisibleColumns) {
      if (identity.program == program)
        p.also_check([columns](QWidget* window) { return check_line_list(window, columns); });
    }
    // The program folder comes from the row world's install, and the work folder is a new
    // temporary folder, so no two rows share records.
    layout_.program_folder = world_.install();
    layout_.work_folder = testsupport::make_temp_dir("work");
    // A writer result other than the empty text fails the row through EXPECT, but setup goes on,
    // so the editor still opens over whatever was written.
    EXPECT_EQ(mkwork::write_all(layout_), "");
    // The INI and libraries the editors bind by name are built beside the test executable, and
    // links to them are made inside the program folder.
    const std::filesystem::path built = platform::executable_path().parent_path();
    for (const std::string& name : {identity.program + ".ini", std::string("libcsvexport.so"),
                                    std::string("csvexportEnu.res"), std::string("libsheetlink.so"),
                                    std::string("libnetsetup.so")}) {
      // With the error_code form, a link that cannot be made does not throw; the session simply
      // starts without that neighbour.
      std::error_code ec;
      std::filesystem::create_symlink(built / name, world_.install() / name, ec);
    }
    // The session is made last and keeps a reference to prompts_, which is declared before
    // session_ and so outlives it.
    session_ = std::make_unique<editorshared::EditorSession>(identity, language_word(p), prompts_,
                                                             editorshared::bound_neighbours());
  }

  // Dereferences without a check; session_ is set by the end of the constructor.
  editorshared::EditorSession& session() { return *session_; }
  const std::filesystem::path& work_folder() const { return layout_.work_folder; }

 private:
  // The same word chooses the prompts' language and the session's texts, so both speak the run's
  // language.
  static std::string language_word(WindowProbe& p) {
    return p.language() == Language::japanese ? "Japanese" : "English";
  }

  // Members are built in declaration order (world, layout, prompts, session) and destroyed in
  // reverse, so the session goes before the prompts and folders it uses.
  RowWorld world_;
  mkwork::Layout layout_;
  editorshared::QtPrompts prompts_;
  std::unique_ptr<editorshared::EditorSession> session_;
};

// The first line made current and its page opened, as a double click does.
Step open_first_line() {
  // Covers both list kinds: a QListWidget named lstData or a QTreeWidget named lvData. Either may
  // be missing, but the Detail button must exist.
  return {"page", [](QWidget* window) {
            // The list's selection is the records' switch: the current line
            // moves without it.
            if (auto* list = window->findChild<QListWidget*>("lstData")) {
              // The current row is moved to 0 with NoUpdate, so the selection stays as it was.
              list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
            }
            if (auto* tree = window->findChild<QTreeWidget*>("lvData"))
              tree->setCurrentItem(tree->topLevelItem(0));
            // A missing Detail button fails the step at the ASSERT, which returns from the lambda,
            // so nothing is clicked.
            auto* detail = window->findChild<QAbstractButton*>("cmdDetail");
            ASSERT_NE(detail, nullptr);
            detail->click();
          }};
}

// Builds a step titled `stage` that clicks the button whose object name is `name`; a missing
// button fails with that name in the message.
Step click_named(const char* stage, const char* name) {
  return {stage, [name](QWidget* window) {
            auto* button = window->findChild<QAbstractButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            button->click();
          }};
}

// Triggers the mnuVersion menu action, which opens the window the About rows expect.
Step about() {
  return {"about", [](QWidget* window) {
            auto* item = window->findChild<QAction*>("mnuVersion");
            ASSERT_NE(item, nullptr);
            item->trigger();
          }};
}

// Without its settings file an editor starts with the default records and
// asks at the close whether to save them.
template <typename Editor>
void question_at_close(WindowProbe& p, const editorshared::EditorIdentity& identity,
                       const char* file) {
  // The fixture writer has just written the settings file. Removing it makes the editor fall back
  // to its default records, which count as unsaved.
  EditorWorld world(p, identity);
  std::filesystem::remove(world.work_folder() / file);
  Editor editor(world.session());
  ASSERT_TRUE(editor.open());
  // Registered before the close so that the probe is already waiting when closing raises the save
  // question; answer_no answers it, and the close then goes on.
  p.expect_window("QMessageBox", {}, answer_no);
  p.check_and_close(&editor.window());
}

// Callers register the windows they expect before calling this. `steps` run on the main window
// through check_and_close before it is closed, and they raise those windows.
template <typename Editor>
void open_editor(WindowProbe& p, const editorshared::EditorIdentity& identity,
                 std::vector<Step> steps = {}) {
  EditorWorld world(p, identity);
  Editor editor(world.session());
  // If open fails, the ASSERT ends the row before any window is checked.
  ASSERT_TRUE(editor.open());
  p.check_and_close(&editor.window(), std::move(steps));
}

// --- soundevents
void sound_list(WindowProbe& p) {
  open_editor<soundevents::SoundEditor>(p, soundevents::identity());
}

// SoundIn is expected before the editor opens, so the probe catches the page that the
// open_first_line step raises.
void sound_in(WindowProbe& p) {
  p.expect_window("SoundIn");
  open_editor<soundevents::SoundEditor>(p, soundevents::identity(), {open_first_line()});
}

// The sound file's Browse: the toolkit's file chooser "System".
void sound_file_chooser(WindowProbe& p) {
  // Chained: the browse step runs on SoundIn once it appears, and it raises the toolkit's chooser
  // named System.
  p.expect_window("SoundIn", {click_named("browse", "cmdBrowse")});
  p.expect_window("System");
  open_editor<soundevents::SoundEditor>(p, soundevents::identity(), {open_first_line()});
}

void sound_about(WindowProbe& p) {
  p.expect_window("About");
  open_editor<soundevents::SoundEditor>(p, soundevents::identity(), {about()});
}

void sound_question(WindowProbe& p) {
  // The file named here is the one the editor reads its records from; once it is gone, the close
  // asks whether to save.
  question_at_close<soundevents::SoundEditor>(p, soundevents::identity(), "W_Sound.plc");
}

// --- lanevents
void ether_list(WindowProbe& p) {
  open_editor<lanevents::EtherEditor>(p, lanevents::identity());
}

// cmdOption on the list window opens the overall settings window.
void ether_all(WindowProbe& p) {
  p.expect_window("EthernetAll");
  open_editor<lanevents::EtherEditor>(p, lanevents::identity(),
                                      {click_named("overall", "cmdOption")});
}

void ether_in(WindowProbe& p) {
  p.expect_window("EthernetIn");
  open_editor<lanevents::EtherEditor>(p, lanevents::identity(), {open_first_line()});
}

void ether_all_in(WindowProbe& p) {
  // The reception button lives in EthernetIn, so EthernetAllIn can only appear after the first
  // line's page is open.
  p.expect_window("EthernetIn", {click_named("reception", "cmdServer")});
  p.expect_window("EthernetAllIn");
  open_editor<lanevents::EtherEditor>(p, lanevents::identity(), {open_first_line()});
}

void ether_about(WindowProbe& p) {
  p.expect_window("About");
  open_editor<lanevents::EtherEditor>(p, lanevents::identity(), {about()});
}

void ether_question(WindowProbe& p) {
  question_at_close<lanevents::EtherEditor>(p, lanevents::identity(), "W_Ether.plc");
}

// --- dialevents
void modem_list(WindowProbe& p) {
  open_editor<dialevents::ModemEditor>(p, dialevents::identity());
}

void modem_all(WindowProbe& p) {
  p.expect_window("ModemAll");
  open_editor<dialevents::ModemEditor>(p, dialevents::identity(),
                                       {click_named("overall", "cmdOption")});
}

void modem_in(WindowProbe& p) {
  p.expect_window("ModemIn");
  open_editor<dialevents::ModemEditor>(p, dialevents::identity(), {open_first_line()});
}

void modem_about(WindowProbe& p) {
  p.expect_window("About");
  open_editor<dialevents::ModemEditor>(p, dialevents::identity(), {about()});
}

void modem_question(WindowProbe& p) {
  question_at_close<dialevents::ModemEditor>(p, dialevents::identity(), "W_Zeror.plc");
}

// --- evfiletrig
void filetrig_list(WindowProbe& p) {
  open_editor<evfiletrig::FileTriggerEditor>(p, evfiletrig::identity());
}

void filetrig_in(WindowProbe& p) {
  p.expect_window("FileTriggerIn");
  open_editor<evfiletrig::FileTriggerEditor>(p, evfiletrig::identity(), {open_first_line()});
}

void filetrig_about(WindowProbe& p) {
  p.expect_window("About");
  open_editor<evfiletrig::FileTriggerEditor>(p, evfiletrig::identity(), {about()});
}

void filetrig_question(WindowProbe& p) {
  question_at_close<evfiletrig::FileTriggerEditor>(p, evfiletrig::identity(), "W_FlTrig.plc");
}

// --- macroevents
void macro_list(WindowProbe& p) {
  open_editor<macroevents::MacroEditor>(p, macroevents::identity());
}

void macro_in(WindowProbe& p) {
  p.expect_window("MacroIn");
  open_editor<macroevents::MacroEditor>(p, macroevents::identity(), {open_first_line()});
}

void macro_about(WindowProbe& p) {
  p.expect_window("About");
  open_editor<macroevents::MacroEditor>(p, macroevents::identity(), {about()});
}

void macro_question(WindowProbe& p) {
  question_at_close<macroevents::MacroEditor>(p, macroevents::identity(), "W_Macro.plc");
}

// --- weektimer
void weekly_list(WindowProbe& p) {
  open_editor<weektimer::WeeklyEditor>(p, weektimer::identity());
}

void weekly_in(WindowProbe& p) {
  p.expect_window("WeeklyIn");
  open_editor<weektimer::WeeklyEditor>(p, weektimer::identity(), {open_first_line()});
}

void weekly_about(WindowProbe& p) {
  p.expect_window("About");
  open_editor<weektimer::WeeklyEditor>(p, weektimer::identity(), {about()});
}

void weekly_question(WindowProbe& p) {
  question_at_close<weektimer::WeeklyEditor>(p, weektimer::identity(), "W_TimSet.plc");
}

// --- velmo
void interval_list(WindowProbe& p) {
  open_editor<velmo::IntervalEditor>(p, velmo::identity());
}

void interval_in(WindowProbe& p) {
  p.expect_window("IntervalIn");
  open_editor<velmo::IntervalEditor>(p, velmo::identity(), {open_first_line()});
}

void interval_about(WindowProbe& p) {
  p.expect_window("About");
  open_editor<velmo::IntervalEditor>(p, velmo::identity(), {about()});
}

void interval_question(WindowProbe& p) {
  question_at_close<velmo::IntervalEditor>(p, velmo::identity(), "W_CycSet.plc");
}

// --- trigevents
void trigger_list(WindowProbe& p) {
  open_editor<trigevents::TriggerEditor>(p, trigevents::identity());
}

void trigger_in(WindowProbe& p) {
  p.expect_window("TriggerIn");
  open_editor<trigevents::TriggerEditor>(p, trigevents::identity(), {open_first_line()});
}

void trigger_question(WindowProbe& p) {
  // Each question row passes the settings file of its own editor; this row removes velmo.plc.
  question_at_close<trigevents::TriggerEditor>(p, trigevents::identity(), "velmo.plc");
}

void trigger_about(WindowProbe& p) {
  p.expect_window("About");
  open_editor<trigevents::TriggerEditor>(p, trigevents::identity(), {about()});
}

// A second start while the editor runs: one box, no window.
void already_running(WindowProbe& p) {
  // The guard is taken under the editor's program name and held in `running` until the function
  // returns, so start_editor finds a run already going.
  EditorWorld world(p, soundevents::identity());
  auto running = editorshared::InstanceGuard::take(soundevents::identity().program);
  ASSERT_TRUE(std::holds_alternative<editorshared::InstanceGuard>(running));
  // start_editor needs its own prompts, because EditorWorld keeps its prompts private.
  editorshared::QtPrompts prompts(p.language() == Language::japanese ? "Japanese" : "English");
  p.expect_window("MessageBox");
  bool ran = false;
  // The body lambda would set `ran`; a refused start must return kExitNotStarted, raise one
  // MessageBox, and never call the body.
  EXPECT_EQ(editorshared::start_editor(soundevents::identity(),
                                       p.language() == Language::japanese ? "Japanese" : "English", prompts,
                                       editorshared::bound_neighbours(),
                                       [&](editorshared::EditorSession&) {
                                         ran = true;
                                         return 0;
                                       }),
            editorshared::kExitNotStarted);
  EXPECT_FALSE(ran);
}

}  // namespace

// Each row pairs a display name with its open function; the probe opens the rows by these names.
std::vector<WindowRow> editors_rows() {
  return {
      {"soundevents Sound list", sound_list},
      {"soundevents SoundIn entry", sound_in},
      {"soundevents About", sound_about},
      {"soundevents file chooser", sound_file_chooser},
      {"soundevents save question", sound_question},
      {"lanevents Ethernet list", ether_list},
      {"lanevents EthernetAll", ether_all},
      {"lanevents EthernetIn", ether_in},
      {"lanevents EthernetAllIn", ether_all_in},
      {"lanevents About", ether_about},
      {"lanevents save question", ether_question},
      {"dialevents Modem list", modem_list},
      {"dialevents ModemAll", modem_all},
      {"dialevents ModemIn", modem_in},
      {"dialevents About", modem_about},
      {"dialevents save question", modem_question},
      {"evfiletrig FileTrigger list", filetrig_list},
      {"evfiletrig FileTriggerIn entry", filetrig_in},
      {"evfiletrig About", filetrig_about},
      {"evfiletrig save question", filetrig_question},
      {"macroevents Macro list", macro_list},
      {"macroevents MacroIn entry", macro_in},
      {"macroevents About", macro_about},
      {"macroevents save question", macro_question},
      {"weektimer Weekly list", weekly_list},
      {"weektimer WeeklyIn entry", weekly_in},
      {"weektimer About", weekly_about},
      {"weektimer save question", weekly_question},
      {"velmo Interval list", interval_list},
      {"velmo IntervalIn entry", interval_in},
      {"velmo About", interval_about},
      {"velmo save question", interval_question},
      {"trigevents Trigger list", trigger_list},
      {"trigevents TriggerIn entry", trigger_in},
      {"trigevents About", trigger_about},
      {"trigevents save question", trigger_question},
      {"editors already running box", already_running},
  };
}

}  // namespace windows_test
