// The modem programs' windows: the modem manager's window and dialogs as
// the program makes them, and the modem settings library's dialogs through
// its entry point.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <array>
#include <string>

#include "app/manager_app.h"
#include "book/book_file.h"
#include "book/properties_text.h"
#include "modemlink/modemlink.h"
#include "qt/main_window.h"
#include "qt/qt_prompts.h"
#include "row_world.h"
#include "rows.h"

namespace windows_test {
namespace {

// Tool numbers 10 and 11 name the modem manager's language (Japanese,
// English).
constexpr int kToolNumberOfLanguage = 10;

constexpr const char* kModemSettings = "[SOFTNAME]\nQORMODEM=501\n[MODEM1]\nDIALMODE=1\n";

// The modem manager as its program starts it, with a book of two sites.
class ManagerRun {
 public:
  explicit ManagerRun(WindowProbe& p)
      : world_(kModemSettings),
        app_("-" + std::to_string(kToolNumberOfLanguage + p.language_code())) {
    write_book();
    window_ = std::make_unique<modemmanager::MainWindow>(app_.state(), prompts_, timers_);
    prompts_.set_parent(window_.get());
  }
  modemmanager::MainWindow& start() {
    EXPECT_TRUE(window_->start());
    window_->show();
    return *window_;
  }

 private:
  void write_book();

  RowWorld world_;
  modemmanager::ManagerApp app_;
  modem_qt::QtPrompts prompts_;
  modem_qt::QtTimers timers_;
  std::unique_ptr<modemmanager::MainWindow> window_;
};

void open_manager(WindowProbe& p) {
  ManagerRun run(p);
  p.check_and_close(&run.start());
}

void open_manager_entry(WindowProbe& p) {
  ManagerRun run(p);
  p.expect_window("138");
  p.check_and_close(&run.start(), {press("add", 1004)});
}

void open_manager_about(WindowProbe& p) {
  ManagerRun run(p);
  p.expect_window("100");
  p.check_and_close(&run.start(), {command("about", 57664)});
}

// The toolkit's print preview and page set-up as the manager opens them,
// in the run's language.
void open_manager_preview(WindowProbe& p) {
  ManagerRun run(p);
  p.expect_window("PrintPreview");
  p.check_and_close(&run.start(), {command("print preview", 57609)});
}

void open_manager_page_setup(WindowProbe& p) {
  ManagerRun run(p);
  p.expect_window("PageSetup");
  p.check_and_close(&run.start(), {command("page set-up", 57606)});
}

// A changed port setting, and the window's close asks whether to save it.
void open_manager_question(WindowProbe& p) {
  ManagerRun run(p);
  p.expect_window("QMessageBox", {}, answer_no);
  modemmanager::MainWindow& window = run.start();
  p.check_and_close(&window, {{"changed", [](QWidget* w) {
                                 auto* edit = w->findChild<QLineEdit*>("30060");
                                 ASSERT_NE(edit, nullptr);
                                 edit->setText("ATZ");
                                 Q_EMIT edit->editingFinished();
                               }}});
}

struct EntryRun {
  std::int32_t kind = 1;
  std::array<std::int16_t, kModemEntryKinds> kinds{};
  std::array<std::int32_t, kModemEntryKinds> contexts{};
};

void modem_entry(WindowProbe& p) {
  RowWorld world(kModemSettings);
  plclink::OpenRecord record = world.record("QORMODEM", p.language_code());
  EntryRun run;
  run.kinds[0] = run.kinds[1] = run.kinds[4] = 1;
  QorModemEntry(&record, "QORMODEM", 0, "COM", "", run.contexts.data(), 68, run.kinds.data(), kModemEntryKinds,
                &run.kind, kModemEntryNormal);
}

void open_modem_settings(WindowProbe& p) {
  p.expect_window("101");
  modem_entry(p);
}

void open_modem_list(WindowProbe& p) {
  p.expect_window("101", {press("book", 1507)});
  p.expect_window("1004");
  modem_entry(p);
}

void open_modem_list_entry(WindowProbe& p) {
  p.expect_window("101", {press("book", 1507)});
  p.expect_window("1004", {press("add", 1004)});
  p.expect_window("138");
  modem_entry(p);
}

void ManagerRun::write_book() {
  std::vector<modem::DestinationEntry> entries;
  for (const modem::DestinationRow& row :
       {modem::DestinationRow{"Plant A", "0312345678", ""}, modem::DestinationRow{"Plant B", "0612345678", ""}}) {
    entries.push_back(modem::entry_of(row));
  }
  EXPECT_EQ(modem::save_book(world_.install() / modem::kBookFileName, modem::manager_header(0), entries),
            modem::BookStatus::ok);
}

}  // namespace

std::vector<WindowRow> modem_rows() {
  return {
      {"modemmanager main window", open_manager},
      {"modemmanager 138 entry", open_manager_entry},
      {"modemmanager about box", open_manager_about},
      {"modemmanager save question", open_manager_question},
      {"modemmanager print preview", open_manager_preview},
      {"modemmanager page set-up", open_manager_page_setup},
      {"modemlink 101 settings", open_modem_settings},
      {"modemlink 1004 list", open_modem_list},
      {"modemlink 138 entry", open_modem_list_entry},
  };
}

}  // namespace windows_test
