// The command library's dialogs: the task selection and the running
// Ethernet tasks through their entry points, the overwrite question and
// the connection search through the library's window classes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <atomic>

#include "platform/endpoint.h"
#include "plccmd/dialogs.h"
#include "plclink/ipunit_entry.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/simulator.h"
#include "row_world.h"
#include "rows.h"

namespace windows_test {
namespace {

constexpr const char* kTwoTasks = "[SOFTNAME]\nKEY=101\nOTHER=101\n[COM1]\nTIMEOUT=1\n";

// Tasks of this process on COM1, where the simulator answers.
class Tasks {
 public:
  explicit Tasks(RowWorld& world) {
    auto token = platform::LivenessToken::create();
    EXPECT_TRUE(token.ok());
    if (token.ok()) window_ = std::move(token.value());
  }
  ~Tasks() {
    for (auto& r : records_) {
      if (r.task_number != 0) QorClose(&r);
    }
  }
  plclink::OpenRecord& start(RowWorld& world, const char* key, std::int16_t language) {
    records_.push_back(world.record(key, language));
    plclink::OpenRecord& r = records_.back();
    std::snprintf(r.task_name, sizeof r.task_name, "%s", key);
    EXPECT_EQ(QorStart(window_ ? window_->id() : 0, &r), 0) << key;
    return r;
  }

 private:
  std::unique_ptr<platform::LivenessToken> window_;
  std::list<plclink::OpenRecord> records_;
};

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
  Tasks tasks(world);
  plclink::OpenRecord& own = tasks.start(world, "KEY", p.language_code());
  tasks.start(world, "OTHER", p.language_code());
  p.expect_window("131");
  std::int16_t unit = 0;
  std::int32_t words[20] = {};
  QorGetTaskLCdata(&own, &unit, words);
}

void open_no_task_box(WindowProbe& p) {
  RowWorld world(kTwoTasks);
  world.start_simulator();
  Tasks tasks(world);
  load_library_texts(p, tasks.start(world, "KEY", p.language_code()));
}

void open_overwrite(WindowProbe& p) {
  RowWorld world(kTwoTasks);
  world.start_simulator();
  Tasks tasks(world);
  load_library_texts(p, tasks.start(world, "KEY", p.language_code()));
  p.expect_window("132");
  plccmd::COverwriteDlg question(0, "PLANT01.CSV already exists.");
  question.DoModal();
}

void open_search(WindowProbe& p) {
  RowWorld world(kTwoTasks);
  world.start_simulator();
  Tasks tasks(world);
  plclink::OpenRecord& own = tasks.start(world, "KEY", p.language_code());
  load_library_texts(p, own);
  // The PLC answers once the test lets it: first the search goes on, then
  // it has found the settings.
  std::atomic<bool> answers{false};
  QLabel* message = nullptr;
  p.expect_window("129", {{"connected", [&](QWidget* dialog) {
                             message = dialog->findChild<QLabel*>("1018");
                             ASSERT_NE(message, nullptr);
                             const QString before = message->text();
                             answers = true;
                             QElapsedTimer clock;
                             clock.start();
                             while (message->text() == before && clock.elapsed() < 30000) {
                               QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                             }
                           }}});
  plclink::OpenRecord copy = own;
  copy.auto_entry = 8 | 1 | 2;
  plccmd::ConnectionSearchDialog search(copy, 1, false,
                                        [&](plclink::OpenRecord&, int) { return answers ? 0 : -10010; });
  plccmd::dialog_ui().run_search(search);
}

}  // namespace

std::vector<WindowRow> plccmd_rows() {
  return {
      {"plccmd 131 task selection", open_task_selection},
      {"plccmd no task box", open_no_task_box},
      {"plccmd 132 overwrite", open_overwrite},
      {"plccmd 129 connection search", open_search},
  };
}

}  // namespace windows_test
