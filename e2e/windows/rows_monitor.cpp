// The communication monitor's windows: its main window with the device
// tree and a monitor view, the property and configuration dialogs and the
// About box, on a task that runs on COM1.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include "plclink/task_lifecycle.h"
#include "qt/monitor_window.h"
#include "row_world.h"
#include "rows.h"

namespace windows_test {
namespace {

constexpr int kCmdOpenView = 57601;
constexpr int kCmdProperty = 32773;
constexpr int kCmdConfiguration = 32788;
constexpr int kCmdAbout = 57664;

// A task of this process on COM1, for the tree to show.
class MonitorRun {
 public:
  explicit MonitorRun(WindowProbe& p) : world_("[SOFTNAME]\nKEY=101\n[COM1]\nTIMEOUT=1\n") {
    world_.start_simulator();
    world_.start_task("KEY", p.language_code());
    monitor_ = std::make_unique<commmonitor::MonitorWindow>();
    monitor_->show();
  }
  commmonitor::MonitorWindow& monitor() { return *monitor_; }
  // Selects the node of the manager of COM1 (or of its task).
  void select(bool task) {
    QTreeWidgetItem* root = monitor_->tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < root->childCount(); ++i) {
      QTreeWidgetItem* manager = root->child(i);
      if (manager->text(0) != "Com1") continue;
      monitor_->tree()->setCurrentItem(task && manager->childCount() > 0 ? manager->child(0) : manager);
      return;
    }
    ADD_FAILURE() << "no node of COM1";
  }

 private:
  RowWorld world_;
  std::unique_ptr<commmonitor::MonitorWindow> monitor_;
};

void open_monitor(WindowProbe& p) {
  MonitorRun run(p);
  run.select(true);
  p.check_and_close(&run.monitor(), {command("monitor view open", kCmdOpenView)});
}

void open_property(WindowProbe& p) {
  MonitorRun run(p);
  run.select(false);
  run.monitor().action(kCmdProperty)->trigger();
  QDialog* dialog = run.monitor().property_dialog();
  ASSERT_NE(dialog, nullptr);
  p.check_and_close(dialog);
}

void open_configuration(WindowProbe& p) {
  MonitorRun run(p);
  run.monitor().action(kCmdConfiguration)->trigger();
  QDialog* dialog = run.monitor().config_dialog();
  ASSERT_NE(dialog, nullptr);
  p.check_and_close(dialog);
}

void open_about(WindowProbe& p) {
  MonitorRun run(p);
  p.expect_window("QMessageBox");
  run.monitor().action(kCmdAbout)->trigger();
}

}  // namespace

std::vector<WindowRow> monitor_rows() {
  return {
      {"commmonitor main window", open_monitor},
      {"commmonitor 130 property", open_property},
      {"commmonitor 142 configuration", open_configuration},
      {"commmonitor about box", open_about},
  };
}

}  // namespace windows_test
