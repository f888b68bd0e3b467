// The monitor's windows on the offscreen platform: the device tree and the
// property dialogs on the stand-in manager, the view's drawing, printing
// and saving, and the Configuration dialog on this test's registry file.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <cstdlib>

#include "logswitches/log_switches.h"
#include "monitor_test_support.h"
#include "platform/registry.h"
#include "plclink/log_rings.h"
#include "plclink/task_lifecycle.h"
#include "qt/monitor_view.h"
#include "qt/monitor_window.h"
#include "testsupport/environment.h"
#include "testsupport/manager_process.h"
#include "testsupport/manager_script.h"

namespace {

using namespace commmonitor;
using namespace monitor_test;
using testsupport::ManagerProcess;

// A quick tick; the idle end keeps its default minute, since a manager that
// ends before the test's first open (a loaded machine) fails the test.
ManagerProcess::Env fast_env() {
  // Passed to each test_manager process the tests start.
  return {{testsupport::kManagerTickVariable, "50"}};
}

// A screen drawing now, whether or not the platform has shown the window
// yet.
void draw(MonitorView* view) {
  (void)view->viewport()->grab();
}

// Runs pending deleteLater deletions, so a dialog closed by its button is gone before the test
// checks the window's pointer to it.
void delete_closed_windows() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Searches every level of the tree for an exact match and returns the first, or null.
QTreeWidgetItem* node(MonitorWindow& window, const QString& text) {
  const auto found = window.tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

QString box_text(QWidget* dialog, int control) {
  auto* box = dialog->findChild<QLineEdit*>(QString::number(control));
  return box != nullptr ? box->text() : QStringLiteral("<none>");
}

// Every PDF page object once: "/Type /Page" but not "/Type /Pages".
int pdf_pages(const std::filesystem::path& file) {
  const std::string pdf = testsupport::read_file(file);
  int pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    // Twelve characters cover "/Type /Pages", so a page-tree object is skipped, while "/Type
    // /Page" followed by any other character counts.
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

class MonitorWindowTest : public ::testing::Test {
 protected:
  // The application must exist before any widget; each test gets its own fresh install directory.
  void SetUp() override {
    application();
    ::setenv("PLCSUITE_INSTALL_DIR", testsupport::make_temp_dir("install").c_str(), 1);
  }
  void TearDown() override {
    // task_number stays 0 in a record that was never started, so only tasks a test opened are
    // closed.
    for (plclink::OpenRecord* record : {&serial_, &ethernet_}) {
      if (record->task_number != 0) QorClose(record);
    }
  }

  // A stand-in manager on COM1 serving the task "MONTEST".
  void open_serial_task() {
    // A test_manager process for manager 69, which the tree shows as Com1.
    com1_ = ManagerProcess::start("test_manager", 69, fast_env());
    ASSERT_TRUE(com1_);
    serial_ = serial_record("MONTEST", 1);
    // QorStart returns 0 on success, after which the record carries the task number used below.
    ASSERT_EQ(QorStart(0, &serial_), 0);
  }

  // Members are destroyed after TearDown, so the tasks are closed while their managers still run.
  std::unique_ptr<ManagerProcess> com1_;
  std::unique_ptr<ManagerProcess> ethernet2_;
  plclink::OpenRecord serial_{};
  plclink::OpenRecord ethernet_{};
};

TEST_F(MonitorWindowTest, StartsWithoutDocumentsAndOnlyTheRootWithoutManagers) {
  MonitorWindow window;
  EXPECT_TRUE(window.documents().documents().empty());
  // Without running managers the tree holds only the root, with no children.
  ASSERT_EQ(window.tree()->topLevelItemCount(), 1);
  EXPECT_EQ(window.tree()->topLevelItem(0)->text(0), "Device Information");
  EXPECT_EQ(window.tree()->topLevelItem(0)->childCount(), 0);
  EXPECT_EQ(window.tree()->objectName(), "1000");
}

TEST_F(MonitorWindowTest, SerialPropertiesOfTheSelectedManagerOpenOnce) {
  open_serial_task();
  MonitorWindow window;
  QTreeWidgetItem* com1 = node(window, "Com1");
  ASSERT_NE(com1, nullptr);
  ASSERT_EQ(com1->childCount(), 1);
  EXPECT_EQ(com1->child(0)->text(0),
            QString::asprintf("%03d MONTEST", static_cast<int>(serial_.task_number)));

  window.tree()->setCurrentItem(com1);
  // Action 32773 opens the property dialog of the current node and is enabled only where the node
  // has one.
  QAction* property = window.action(32773);
  ASSERT_TRUE(property->isEnabled());
  property->trigger();
  QDialog* dialog = window.property_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->objectName(), "130");
  EXPECT_EQ(dialog->windowTitle(), "Communication Property Window");
  const std::pair<int, const char*> expected[] = {
      {1001, "VOLKA(RS232C)"}, {1002, "COM1"}, {1003, "19200"}, {1004, "7"},
      {1005, "EVEN"},          {1006, "1"},    {1008, "5"}};
  for (const auto& [control, text] : expected) {
    EXPECT_EQ(box_text(dialog, control), text) << control;
  }
  property->trigger();
  EXPECT_EQ(window.property_dialog(), dialog) << "pressed twice, one dialog";

  // The button named "1" is OK; the dialog is deleted later, hence the posted-event flush before
  // the check.
  dialog->findChild<QPushButton*>("1")->click();
  delete_closed_windows();
  EXPECT_EQ(window.property_dialog(), nullptr);
  property->trigger();
  EXPECT_NE(window.property_dialog(), nullptr) << "after OK it opens again";
}

TEST_F(MonitorWindowTest, EthernetPropertiesComeFromTheManagersUnitTable) {
  // Manager 6, shown as "Ethernet(2)", matches the choice 2 given to ethernet_record; the ASSERT
  // below checks that QorStart placed the task there.
  ethernet2_ = ManagerProcess::start("test_manager", 6, fast_env());
  ASSERT_TRUE(ethernet2_);
  ethernet_ = ethernet_record("ETHER", 2, true);
  ASSERT_EQ(QorStart(0, &ethernet_), 0);
  ASSERT_EQ(ethernet_.manager_index, 6);

  MonitorWindow window;
  QTreeWidgetItem* manager = node(window, "Ethernet(2)");
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->childCount(), 1);
  window.tree()->setCurrentItem(manager);
  EXPECT_FALSE(window.action(32773)->isEnabled()) << "an Ethernet manager shows no port";
  window.tree()->setCurrentItem(manager->child(0));
  ASSERT_TRUE(window.action(32773)->isEnabled());
  // The task's dialog reads the manager's unit table; through_unit gives the station numbers and
  // "Yes".
  window.action(32773)->trigger();
  QDialog* dialog = window.property_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->objectName(), "141");
  const std::pair<int, const char*> expected[] = {
      {1001, "Ethernet"}, {1015, "127.0.0.1"}, {1009, "9000"}, {1010, "64"}, {1012, "127.0.0.2"},
      {1013, "9094"},     {1014, "3"},         {1004, "15"},   {1011, "Yes"}};
  for (const auto& [control, text] : expected) {
    EXPECT_EQ(box_text(dialog, control), text) << control;
  }
}

TEST_F(MonitorWindowTest, RightClickSetsTheCommandsOfTheNodesDocument) {
  open_serial_task();
  MonitorWindow window;
  QTreeWidgetItem* com1 = node(window, "Com1");
  ASSERT_NE(com1, nullptr);
  QTreeWidgetItem* task = com1->child(0);
  // Open Monitor View first, then six document commands; enabled() gives one character per command
  // in this order.
  const int commands[] = {57601, 57602, 32771, 32775, 57604, 57607, 57609};
  auto enabled = [&] {
    std::string states;
    for (int command : commands) states += window.action(command)->isEnabled() ? '1' : '0';
    return states;
  };

  // prepare_context_menu returns the menu it would show: 0 (none) for the root, 138 for a task and
  // 139 for a manager.
  EXPECT_EQ(window.prepare_context_menu(window.tree()->topLevelItem(0)), 0) << "no menu";
  EXPECT_EQ(window.prepare_context_menu(task), 138);
  EXPECT_EQ(enabled(), "1000000") << "only Open Monitor View";
  EXPECT_FALSE(window.action(32773)->isEnabled()) << "a serial task shows no property";

  window.action(57601)->trigger();  // Open Monitor View of the selected task
  ASSERT_EQ(window.documents().documents().size(), 1u);
  EXPECT_EQ(window.prepare_context_menu(task), 138);
  // With the task's document open, Open is off and every document command is on.
  EXPECT_EQ(enabled(), "0111111");
  EXPECT_TRUE(window.action(32771)->isChecked());
  window.action(32771)->trigger();  // Start Monitoring: off
  EXPECT_EQ(window.prepare_context_menu(task), 138);
  EXPECT_FALSE(window.action(32771)->isChecked());

  // A manager node has no document, so only Open is on, and a serial manager shows its property.
  EXPECT_EQ(window.prepare_context_menu(com1), 139);
  EXPECT_EQ(enabled(), "1000000");
  EXPECT_TRUE(window.action(32773)->isEnabled());
}

class MonitorViewTest : public MonitorWindowTest {
 protected:
  static constexpr int kTask = 7;
  void SetUp() override {
    MonitorWindowTest::SetUp();
    ASSERT_NE(QorcommLogAreaAlloc(kTask), nullptr);  // this process writes as a manager
    window_ = std::make_unique<MonitorWindow>();
    window_->resize(900, 700);
    window_->show();
    view_ = window_->open_document("007 PLCTOOL", 0);
    ASSERT_NE(view_, nullptr);
    // The subwindow is sized so the view holds more than one row but fewer than 100, which the
    // follow checks below need.
    view_->parentWidget()->resize(600, 400);
  }
  // The window and its documents go before the ring they read is freed; the base then closes any
  // tasks.
  void TearDown() override {
    window_.reset();
    QorcommLogAreaFree(kTask);
    MonitorWindowTest::TearDown();
  }
  static void log_lines(int from, int to) {
    for (int i = from; i <= to; ++i) {
      // Each line is "[S]:%01#RDD" followed by its number, so a drawn text names its record.
      std::string line = "[S]:%01#RDD" + std::to_string(i);
      QorLogAreaSetData(kTask, line.data());
    }
  }

  std::unique_ptr<MonitorWindow> window_;
  MonitorView* view_ = nullptr;
};

TEST_F(MonitorViewTest, FollowsTheNewestRecordsAfterAChangeTest) {
  EXPECT_EQ(window_->open_document("007", 0), nullptr) << "the document is open already";
  log_lines(1, 100);
  // The change test marks the document changed, which lets the next drawing follow the newest
  // records.
  window_->run_change_tests();
  draw(view_);
  const int rows = view_->state().rows();
  ASSERT_GT(rows, 1);
  ASSERT_LT(rows, 100);
  // The newest record, 100, sits on the last row but one, so top is 100 - rows + 1.
  EXPECT_EQ(view_->state().top(), 100 - rows + 1);
  ASSERT_FALSE(view_->drawn_lines().isEmpty());
  EXPECT_EQ(view_->drawn_lines().back(), "[S]:%01#RDD100");
  EXPECT_TRUE(view_->verticalScrollBar()->isEnabled());
  // The drawing stores how many records it saw.
  EXPECT_EQ(window_->documents().find(kTask)->last_count(), 100);

  // Home and the keys move it; the next change test without new records
  // leaves it there.
  view_->setFocus();
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
  QCoreApplication::sendEvent(view_, &home);
  EXPECT_EQ(view_->state().top(), 0);
  draw(view_);
  EXPECT_EQ(view_->drawn_lines().front(), "[S]:%01#RDD1");
  // There are no new records, so the document is not changed and the follow rule leaves top at 0.
  window_->run_change_tests();
  draw(view_);
  EXPECT_EQ(view_->state().top(), 0);

  // Clear Monitoring Data: nothing to draw and both bars off.
  view_->clear_monitoring();
  // Clearing empties the ring itself: its counter goes to 0 as well.
  draw(view_);
  EXPECT_TRUE(view_->drawn_lines().isEmpty());
  EXPECT_FALSE(view_->verticalScrollBar()->isEnabled());
  EXPECT_FALSE(view_->horizontalScrollBar()->isEnabled());
  EXPECT_EQ(QorLogGetCounter(kTask), 0);
}

TEST_F(MonitorViewTest, ViewNarrowerThanOneCharacterDrawsNothing) {
  log_lines(1, 50);
  draw(view_);
  ASSERT_FALSE(view_->drawn_lines().isEmpty());
  const bool bar_enabled = view_->verticalScrollBar()->isEnabled();
  // A text area of 3 pixels.
  view_->setFixedWidth(view_->width() - view_->viewport()->width() + 3);
  ASSERT_EQ(view_->viewport()->width(), 3);
  ASSERT_LT(3, QFontMetrics(view_->font()).averageCharWidth());
  draw(view_);
  EXPECT_TRUE(view_->drawn_lines().isEmpty());
  // A drawing that shows nothing leaves the bar as it was.
  EXPECT_EQ(view_->verticalScrollBar()->isEnabled(), bar_enabled);
}

TEST_F(MonitorViewTest, PrintsTheRecordsOfTheLastDrawingPageByPage) {
  log_lines(1, 150);
  draw(view_);
  // Printing uses the last drawing's 150 records, so these 250 do not count.
  log_lines(151, 400);  // after the last drawing: not printed
  const auto file = testsupport::make_temp_dir("print") / "log.pdf";
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(file.string()));
  const int pages = view_->print(printer);
  const int per_page = view_->print_lines_per_page();
  ASSERT_GT(per_page, 0);
  // Whole pages, rounded up: 60 lines per page would give 3 pages.
  EXPECT_EQ(pages, (150 + per_page - 1) / per_page);
  EXPECT_EQ(pdf_pages(file), pages);
  EXPECT_GT(pages, 1) << per_page << " lines per page";
}

TEST_F(MonitorViewTest, SaveAsJoinsTheLinesOrSaysWhyItCannot) {
  TestPrompts prompts;
  // A 300-character record, written in one call.
  std::string line = "[S]:" + std::string(296, 'a');
  QorLogAreaSetData(kTask, line.data());
  const auto dir = testsupport::make_temp_dir("save");
  prompts.save_as = dir / "log.txt";
  view_->save_as();
  EXPECT_TRUE(prompts.messages.empty());
  // Each line ends with CR LF.
  EXPECT_EQ(testsupport::read_file(dir / "log.txt"), line + "\r\n");

  // A path below a regular file cannot be made (also for root).
  prompts.save_as = dir / "log.txt" / "below.txt";
  view_->save_as();
  EXPECT_EQ(prompts.messages, std::vector<std::string>{"commmonitor failed to make the file."});

  // Cancelling the chooser adds no message.
  prompts.save_as.reset();  // cancelled
  view_->save_as();
  EXPECT_EQ(prompts.messages.size(), 1u);
}

TEST_F(MonitorWindowTest, ConfigurationStoresTheSwitchesAndTheChosenFolder) {
  namespace registry = platform::registry;
  TestPrompts prompts;
  const auto folder = testsupport::make_temp_dir("logs");
  // The trailing separator is expected to be gone before the folder reaches the field and the
  // registry.
  prompts.folder = folder.string() + "/";
  MonitorWindow window;
  // Action 32788 opens the Configuration dialog.
  window.action(32788)->trigger();
  QDialog* dialog = window.config_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->objectName(), "142");
  window.action(32788)->trigger();
  EXPECT_EQ(window.config_dialog(), dialog) << "one at a time";
  // The folder field, control 1022, starts on the default log folder.
  EXPECT_EQ(box_text(dialog, 1022),
            QString::fromStdString(logswitches::default_log_folder().string()));
  // 21 switch boxes, one per stored switch.
  EXPECT_EQ(dialog->findChildren<QCheckBox*>().size(), 21);

  dialog->findChild<QCheckBox*>("1013")->click();    // COM1
  dialog->findChild<QCheckBox*>("1018")->click();    // Ethernet
  // Browse takes its folder from prompts.folder.
  dialog->findChild<QPushButton*>("1023")->click();  // Browse
  EXPECT_EQ(box_text(dialog, 1022), QString::fromStdString(folder.string()));
  dialog->findChild<QPushButton*>("1")->click();
  delete_closed_windows();
  EXPECT_EQ(window.config_dialog(), nullptr);
  EXPECT_EQ(registry::get_string(logswitches::kLogSwitchKey, "Com1"), "1");
  EXPECT_EQ(registry::get_string(logswitches::kLogSwitchKey, "Ethernet"), "1");
  EXPECT_EQ(registry::get_string(logswitches::kLogSwitchKey, "Com2"), "0");
  EXPECT_EQ(registry::get_string(logswitches::kLogSwitchKey, "Folder"), folder.string());

  // Cancel stores nothing.
  window.action(32788)->trigger();
  dialog = window.config_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->findChild<QCheckBox*>("1013")->isChecked());
  dialog->findChild<QCheckBox*>("1013")->click();
  // Button "2" cancels, so the unchecked Com1 box is not stored.
  dialog->findChild<QPushButton*>("2")->click();
  delete_closed_windows();
  EXPECT_EQ(registry::get_string(logswitches::kLogSwitchKey, "Com1"), "1");
}

TEST_F(MonitorWindowTest, ConfigurationThatCannotBeStoredStaysOpenAndSaysWhat) {
  TestPrompts prompts;
  MonitorWindow window;
  window.action(32788)->trigger();
  QDialog* dialog = window.config_dialog();
  ASSERT_NE(dialog, nullptr);
  const auto blocker = testsupport::make_temp_dir("config") / "file";
  testsupport::write_file(blocker, "");
  ::setenv("PLCSUITE_CONFIG_DIR", (blocker / "below").c_str(), 1);
  dialog->findChild<QPushButton*>("1")->click();
  delete_closed_windows();
  // When storing fails, the dialog is neither closed nor deleted.
  EXPECT_EQ(window.config_dialog(), dialog);
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_NE(prompts.messages[0].find("Com1, Com2"), std::string::npos) << prompts.messages[0];
  EXPECT_NE(prompts.messages[0].find("Folder"), std::string::npos);
}

}  // namespace
