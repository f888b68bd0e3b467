// The modem programs' windows: the modem manager's window and dialogs as
// the program makes them, and the modem settings library's dialogs through
// its entry point.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "app/manager_app.h"
#include "book/book_file.h"
#include "book/properties_text.h"
#include "dialogs/connect_confirm_dialog.h"
#include "dialogs/destination_entry_dialog.h"
#include "line/hang_up_dialog.h"
#include "modemlink/modemlink.h"
#include "plcsim/simulator.h"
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
// COM1's modem as the simulator's answers it: in words, an escape with no
// guard time (the row looks at the windows: a loaded machine that stretched
// the manager's pause between the escape characters past a guard time would
// leave the call up and the hang-up refused), no RTS on a pseudo-terminal.
constexpr const char* kModemLineSettings =
    "[SOFTNAME]\nQORMODEM=501\n[MODEM1]\nDIALMODE=1\nATINIT=ATE0V1S0=0S12=0\nATEND=ATS0=0\n"
    "PLCOUT=3\nMODEMOUT=30\nRTSCTL=0\n[INTERVAL]\nRETRY=1\nRETRYTIME=1\n";

// The modem programs' timers, with those of the windows that end by
// themselves (the confirmation after 5 s, the hang-up at its first second)
// held back until the row lets them go: on a loaded machine such a window
// could otherwise be gone before it is looked at.
class RowTimers final : public modem::Timers {
 public:
  void start(modem::TimerClient& client, int id, std::uint32_t interval_ms) override {
    if (holding_ && ends_a_window(client, id)) {
      held_.push_back({&client, id, interval_ms});
      return;
    }
    timers_.start(client, id, interval_ms);
  }
  void stop(modem::TimerClient& client, int id) override {
    std::erase_if(held_, [&](const Held& h) { return h.client == &client && h.id == id; });
    timers_.stop(client, id);
  }
  // The held timers run from now on.
  void release() {
    holding_ = false;
    for (const Held& h : std::exchange(held_, {})) timers_.start(*h.client, h.id, h.interval_ms);
  }

 private:
  struct Held {
    modem::TimerClient* client;
    int id;
    std::uint32_t interval_ms;
  };
  static bool ends_a_window(modem::TimerClient& client, int id) {
    return (dynamic_cast<modem::ConnectConfirmDialog*>(&client) != nullptr && id == modem::kConfirmTimer) ||
           (dynamic_cast<modemmanager::HangUpDialog*>(&client) != nullptr && id == modemmanager::kHangUpPollTimer);
  }

  modem_qt::QtTimers timers_;
  bool holding_ = true;
  std::vector<Held> held_;
};

// The modem manager as its program starts it, with a book of two sites;
// `on_a_modem`: the simulator's modem answers on COM1.
class ManagerRun {
 public:
  explicit ManagerRun(WindowProbe& p, bool on_a_modem = false)
      : world_(on_a_modem ? kModemLineSettings : kModemSettings),
        app_("-" + std::to_string(kToolNumberOfLanguage + p.language_code())) {
    if (on_a_modem) simulator_ = &world_.start_simulator(true);
    write_book();
    window_ = std::make_unique<modemmanager::MainWindow>(app_.state(), prompts_, timers_);
    prompts_.set_parent(window_.get());
  }
  modemmanager::MainWindow& start() {
    EXPECT_TRUE(window_->start());
    window_->show();
    return *window_;
  }
  plcsim::Simulator& simulator() { return *simulator_; }
  RowTimers& timers() { return timers_; }

 private:
  void write_book();

  RowWorld world_;
  plcsim::Simulator* simulator_ = nullptr;
  modemmanager::ManagerApp app_;
  modem_qt::QtPrompts prompts_;
  RowTimers timers_;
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

// Connect on the first site of the list: its entry dialog's Connect
// dials it. The far end holds its answer until `while_dialling` has run.
Step call_first_site(ManagerRun& run, std::function<void(QWidget*)> while_dialling = {}) {
  return {"called", [&run, while_dialling](QWidget* window) {
            plcsim::DialAnswer held;
            held.held = true;
            run.simulator().modem().dial_script().add(held);
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
              if (!run.simulator().modem().dialling()) return;
              watch.stop();
              if (while_dialling) while_dialling(window);
              run.simulator().modem().release_dial();
            });
            watch.start(10);
            auto* list = window->findChild<QTableWidget*>(QString::number(modemmanager::kDestinationList));
            ASSERT_NE(list, nullptr);
            list->selectRow(0);
            command("connect", modemmanager::kCmdConnect).act(window);
            watch.stop();
            EXPECT_TRUE(static_cast<modemmanager::MainWindow*>(window)->form().connected());
            // The manager minimises itself once the line is up; the user
            // brings it back.
            window->showNormal();
          }};
}

void press_connect(QWidget* entry) {
  auto* connect = entry->findChild<QAbstractButton*>(QString::number(modem::kEntryConnect));
  ASSERT_NE(connect, nullptr);
  connect->click();
}

// A call as the user makes it: the manager's window while the modem dials
// (the dial's steps in its status list), the confirmation that the line is
// up (144), the window while connected (its controls off, the site in its
// title), Disconnect's hang-up window (145) and the window after it.
void open_manager_call(WindowProbe& p) {
  ManagerRun run(p, true);
  p.expect_window("138", {}, press_connect);
  p.expect_window("144");
  p.expect_window("145", {}, [&run](QWidget* hang_up) {
    run.timers().release();
    wait_until_gone(hang_up);
  });
  p.check_and_close(&run.start(),
                    {call_first_site(run, [&p](QWidget* window) { p.look_at(window, "dialling"); }),
                     command("hung up", modemmanager::kCmdDisconnect)});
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
      {"modemmanager call", open_manager_call},
      {"modemmanager print preview", open_manager_preview},
      {"modemmanager page set-up", open_manager_page_setup},
      {"modemlink 101 settings", open_modem_settings},
      {"modemlink 1004 list", open_modem_list},
      {"modemlink 138 entry", open_modem_list_entry},
  };
}

}  // namespace windows_test
