// The command library's dialogs: the task selection and the running
// Ethernet tasks through their entry points, the overwrite question, the
// connection search and the progress window through the library's window
// classes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <atomic>
#include <utility>

#include "plccmd/dialogs.h"
#include "plccmd/progress.h"
#include "platform/text.h"
#include "plclink/ipunit_entry.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/simulator.h"
#include "row_world.h"
#include "rows.h"

namespace windows_test {
namespace {

constexpr const char* kTwoTasks = "[SOFTNAME]\nKEY=101\nOTHER=101\n[COM1]\nTIMEOUT=1\n";

// The library takes its texts in the record's language from the first call
// that opens a window: a task selection with no other task running shows
// its box "no running task" (in that language) and loads them.
void load_library_texts(WindowProbe& p, plclink::OpenRecord record) {
  p.expect_window("QMessageBox");
  std::int16_t unit = 0;
  std::int32_t words[20] = {};
  QorGetTaskLCdata(&record, &unit, words);
}

void open_task_selection(WindowProbe& p) {
  RowWorld world(kTwoTasks);
  world.start_simulator();
  plclink::OpenRecord& own = world.start_task("KEY", p.language_code());
  world.start_task("OTHER", p.language_code());
  p.expect_window("131");
  std::int16_t unit = 0;
  std::int32_t words[20] = {};
  QorGetTaskLCdata(&own, &unit, words);
}

void open_no_task_box(WindowProbe& p) {
  RowWorld world(kTwoTasks);
  world.start_simulator();
  load_library_texts(p, world.start_task("KEY", p.language_code()));
}

void open_overwrite(WindowProbe& p) {
  RowWorld world(kTwoTasks);
  world.start_simulator();
  load_library_texts(p, world.start_task("KEY", p.language_code()));
  p.expect_window("132");
  plccmd::COverwriteDlg question(0, "PLANT01.CSV already exists.");
  question.DoModal();
}

// The search while the PLC stays silent, and once it has answered (when
// the test lets it). The dialog reads a tenth of a second after the last
// read ends and closes itself after its 72nd silent one, sooner than a
// loaded window manager may frame it: its first read stays under way, as a
// read does until a silent PLC's time-out, until the window has been looked
// at searching (the dialog starts no read while one runs).
void open_search(WindowProbe& p) {
  RowWorld world(kTwoTasks);
  world.start_simulator();
  plclink::OpenRecord& own = world.start_task("KEY", p.language_code());
  load_library_texts(p, own);
  std::atomic<bool> answers{false};
  const Step connected{"connected", [&](QWidget* dialog) {
                         auto* message = dialog->findChild<QLabel*>("1018");
                         ASSERT_NE(message, nullptr);
                         const QString before = message->text();
                         answers = true;
                         QElapsedTimer clock;
                         clock.start();
                         while (message->text() == before && clock.elapsed() < 30000) {
                           QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                         }
                       }};
  bool first_read = true;
  plclink::OpenRecord copy = own;
  copy.auto_entry = 8 | 1 | 2;
  plccmd::ConnectionSearchDialog search(copy, 1, false, [&](plclink::OpenRecord&, int) {
    if (std::exchange(first_read, false)) {
      QWidget* dialog = shown_window("129");
      EXPECT_NE(dialog, nullptr) << "the search reads with its window shown";
      if (dialog != nullptr) p.look_at(dialog, "searching");
      // The window from now on: searching still, connected, closed by its
      // close button.
      p.expect_window("129", {connected});
    }
    return answers ? 0 : -10010;
  });
  plccmd::dialog_ui().run_search(search);
  EXPECT_FALSE(first_read) << "the search never read";
}

std::unique_ptr<plcsim::Simulator> tcp_simulator() {
  plcsim::SimulatorOptions options;
  options.tcp_server = plcsim::TcpAddress{"127.0.0.1", 0};
  auto sim = std::make_unique<plcsim::Simulator>(options);
  EXPECT_TRUE(sim->start().ok());
  return sim;
}

// The running Ethernet tasks: one of this process on the simulator's
// Ethernet unit.
void open_ether_tasks(WindowProbe& p) {
  auto sim = tcp_simulator();
  const std::string settings = "[SOFTNAME]\nKEY=101\nETHER=15\n[COM1]\nTIMEOUT=1\n[IPUNIT_ETHER]\nIPAUTO=0\n"
                               "COMP_IP=127.0.0.1\nCOMP_PORT=0\nCOMP_STATION=64\nPLC_IP=127.0.0.1\nPLC_PORT=" +
                               std::to_string(sim->tcp_port()) +
                               "\nPLC_STATION=1\nHEADER=1\nIPUNIT_TIMEOUT=5\nCONTIME=5\n";
  RowWorld world(settings);
  plclink::OpenRecord& ether = world.start_task("ETHER", p.language_code());
  p.expect_window("101");
  plclink::IpunitEntry chosen{};
  QorGetTcpIpData(&ether, &chosen);
}

// A command's progress window (dialog 130): Cancel shows at once that the
// stop was taken (its line grows the window), the close button only asks
// the command to stop; the command ends the window.
void open_progress(WindowProbe& p) {
  RowWorld world(kTwoTasks);
  world.start_simulator();
  load_library_texts(p, world.start_task("KEY", p.language_code()));
  plccmd::CProgressDlg progress(0);
  ASSERT_TRUE(progress.Create());
  const bool japanese = p.language() == Language::japanese;
  progress.SetWindowText(platform::utf8_to_cp932_lossy(japanese ? "PLCﾃﾞｰﾀ読み込み ＜ﾜｰﾄﾞ＞" : "PLC data read <word>"));
  progress.SetMessage(platform::utf8_to_cp932_lossy(japanese ? "PLCのﾜｰﾄﾞﾃﾞｰﾀを読み込んでいます。"
                                                             : "Reading word data from the PLC."));
  progress.SetRange(0, 10);
  progress.SetPos(3);
  progress.RedrawWindow();
  QWidget* window = shown_window("130");
  ASSERT_NE(window, nullptr);
  p.check_and_close(window, {press("Cancel pressed", plccmd::kControlCancel)}, [&](QWidget* shown) {
    shown->close();
    progress.PumpMessage();
    EXPECT_EQ(progress.cancel_flag(), 1) << "the close button asks the command to stop";
    progress.DestroyWindow();
  });
}

}  // namespace

std::vector<WindowRow> plccmd_rows() {
  return {
      {"plccmd 131 task selection", open_task_selection},
      {"plccmd no task box", open_no_task_box},
      {"plccmd 132 overwrite", open_overwrite},
      {"plccmd 129 connection search", open_search},
      {"plccmd 101 Ethernet tasks", open_ether_tasks},
      {"plccmd 130 progress", open_progress},
  };
}

}  // namespace windows_test
