// The communication monitor on live traffic: the real manager on the
// simulator's pseudo-terminal fills the log rings while a caller reads
// registers, and the monitor's windows show it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "e2e_fixture.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/log_rings.h"
#include "plclink/task_lifecycle.h"
#include "qt/monitor_view.h"
#include "qt/monitor_window.h"
#include "qt/prompts.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

using namespace commmonitor;
namespace fs = std::filesystem;

constexpr std::int16_t kNoBank = -1;
// Document id for COM1's port log, opened alongside the tree's "Com1" node.
constexpr int kCom1Log = 1000 + plclink::kManagerComFirst;

// The static `argc` and `argv` outlive the application because `QApplication` keeps references to
// them; offscreen is used only when no platform is set.
QApplication& application() {
  static int argc = 1;
  static char name[] = "e2e_monitor_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's own objects may outlive a static application.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class FolderPrompts final : public Prompts {
 public:
  // Registers itself as the global prompts for its lifetime and unregisters on destruction; folder
  // choice returns the given folder, and a save name returns none.
  explicit FolderPrompts(fs::path folder) : folder_(std::move(folder)) { set_prompts(this); }
  ~FolderPrompts() override { set_prompts(nullptr); }
  void show_message(QWidget*, std::string_view text) override { messages.emplace_back(text); }
  std::optional<fs::path> save_file_name(QWidget*) override { return std::nullopt; }
  std::optional<fs::path> choose_folder(QWidget*, const fs::path&) override { return folder_; }
  std::vector<std::string> messages;

 private:
  fs::path folder_;
};

// True when some line both starts with `start` and contains `part`.
bool any_line(const QStringList& lines, const QString& start, const QString& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
    return line.startsWith(start) && line.contains(part);
  });
}

class MonitorEndToEndTest : public e2e_test::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    // Without this, a failed base setup would still build a window with no manager behind it.
    if (HasFatalFailure()) return;
    application();
    monitor_ = std::make_unique<MonitorWindow>();
    monitor_->resize(1100, 700);
    monitor_->show();
  }
  void TearDown() override {
    // The window goes before the base fixture tears down the manager and simulator.
    monitor_.reset();
    EndToEndTest::TearDown();
  }

  int read_registers() {
    std::array<std::int16_t, 4> words{};
    // Reads four DT words from station 1, starting at address 0.
    return QorWrdRead(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 4, words.data());
  }
  QTreeWidgetItem* com1_node() const {
    // Searches the whole tree; the first exact "Com1" match, or null.
    const auto found = monitor_->tree()->findItems("Com1", Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  // Change tests with a drawing after each, until `shown` holds.
  template <typename Shown>
  bool shows(MonitorView* view, Shown shown) {
    // Each try runs the change tests and then grabs the viewport, which forces a paint so
    // `drawn_lines` reflects the new ring contents.
    return testsupport::eventually([&] {
      monitor_->run_change_tests();
      (void)view->viewport()->grab();
      return shown(view->drawn_lines());
    });
  }

  std::unique_ptr<MonitorWindow> monitor_;
};

TEST_F(MonitorEndToEndTest, TrafficOfTheTaskAndItsPortShowsLive) {
  QTreeWidgetItem* com1 = com1_node();
  ASSERT_NE(com1, nullptr) << "the manager of COM1 is in the tree";
  ASSERT_EQ(com1->childCount(), 1);
  const QString task_text = com1->child(0)->text(0);
  // Task nodes start with the three-digit task number and a space, e.g. task 7 gives "007 ".
  EXPECT_TRUE(task_text.startsWith(QString::asprintf("%03d ", int{record_.task_number})));

  MonitorView* device = monitor_->open_document("Com1", kCom1Log);
  MonitorView* task = monitor_->open_document(task_text.toStdString(), 0);
  ASSERT_NE(device, nullptr);
  ASSERT_NE(task, nullptr);
  monitor_->findChild<QMdiArea*>()->tileSubWindows();

  for (int i = 0; i < 3; ++i) ASSERT_EQ(read_registers(), 0);
  const QString number = QString::asprintf("%03d ", int{record_.task_number});
  EXPECT_TRUE(shows(task, [](const QStringList& lines) {
    return any_line(lines, "[S]:", "#RD") && any_line(lines, "[R]:", "$RD");
  }));
  // The port's log prefixes each line with the task number, so it is matched with `number` in
  // front of the direction tag.
  EXPECT_TRUE(shows(device, [&](const QStringList& lines) {
    return any_line(lines, number + "[S]:", "#RD") && any_line(lines, number + "[R]:", "$RD");
  }));

  // The picture of the monitor at work.
  const char* shots = std::getenv("PLCSUITE_SCREENSHOT_DIR");
  // Screenshots go to `PLCSUITE_SCREENSHOT_DIR` when it is set and non-empty, otherwise to a fresh
  // temporary folder.
  const fs::path dir =
      shots != nullptr && *shots != '\0' ? fs::path(shots) : testsupport::make_temp_dir("shots");
  const fs::path picture = dir / "commmonitor.png";
  EXPECT_TRUE(monitor_->grab().save(QString::fromStdString(picture.string()), "PNG"));
  EXPECT_TRUE(fs::file_size(picture) > 0);

  // Stopped monitoring: the task's ring gets nothing new while the port's
  // does.
  const int task_count = QorLogGetCounter(record_.task_number);
  const int device_count = DevLogGetCounter(plclink::kManagerComFirst);
  task->toggle_monitoring();
  ASSERT_EQ(read_registers(), 0);
  ASSERT_TRUE(testsupport::eventually(
      [&] { return DevLogGetCounter(plclink::kManagerComFirst) >= device_count + 2; }));
  EXPECT_EQ(QorLogGetCounter(record_.task_number), task_count);
  monitor_->run_change_tests();
  (void)task->viewport()->grab();
  // The task's document keeps the counter it last saw, since nothing new arrived.
  EXPECT_EQ(monitor_->documents().find(record_.task_number)->last_count(), task_count);

  // Clear: the next change test sees an empty ring.
  device->clear_monitoring();
  // Clearing resets the port's counter to zero at once.
  EXPECT_EQ(DevLogGetCounter(plclink::kManagerComFirst), 0);
  monitor_->run_change_tests();
  (void)device->viewport()->grab();
  EXPECT_TRUE(device->drawn_lines().isEmpty());
}

TEST_F(MonitorEndToEndTest, RefreshShowsATaskStartedLater) {
  ASSERT_NE(com1_node(), nullptr);
  ASSERT_EQ(com1_node()->childCount(), 1);
  plclink::OpenRecord second{};
  ASSERT_EQ(QorFileOpen(&second, "E2E"), 0);
  ASSERT_EQ(QorStart(window_->id(), &second), 0);
  // The tree is not refilled by itself; the new task appears only after refresh.
  EXPECT_EQ(com1_node()->childCount(), 1) << "the tree shows the last fill";
  monitor_->action(32777)->trigger();  // F5
  ASSERT_NE(com1_node(), nullptr);
  EXPECT_EQ(com1_node()->childCount(), 2);
  EXPECT_EQ(QorClose(&second), 0);
}

TEST_F(MonitorEndToEndTest, ConfigurationSwitchesTheManagersLogFileIntoTheChosenFolder) {
  const fs::path folder = testsupport::make_temp_dir("logs");
  FolderPrompts prompts(folder);
  monitor_->action(32788)->trigger();
  QDialog* dialog = monitor_->config_dialog();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QCheckBox*>("1013")->click();    // COM1
  dialog->findChild<QPushButton*>("1023")->click();  // Browse
  dialog->findChild<QPushButton*>("1")->click();     // OK
  EXPECT_TRUE(prompts.messages.empty());

  // The manager looks at its switch on its next tick.
  auto log_file = [&]() -> std::optional<fs::path> {
    for (const auto& entry : fs::directory_iterator(folder)) {
      // The manager's log file is found by its "QorCom1_" prefix, whatever follows it.
      if (entry.path().filename().string().rfind("QorCom1_", 0) == 0) return entry.path();
    }
    return std::nullopt;
  };
  ASSERT_TRUE(testsupport::eventually([&] { return log_file().has_value(); }));
  ASSERT_EQ(read_registers(), 0);
  // The file is polled because the manager writes the frames some time after the read returns.
  EXPECT_TRUE(testsupport::eventually([&] {
    const std::string text = testsupport::read_file(*log_file());
    return text.find("[S]:%01#RD") != std::string::npos &&
           text.find("[R]:%01$RD") != std::string::npos;
  })) << testsupport::read_file(*log_file());
}

}  // namespace
