// prefedit on the fixture writer's work folder, with commsetup's real
// dialog on the caller's QApplication (offscreen): the network task's
// baud rate raised by keyboard and saved is what the main program, started
// afterwards, opens its task with; its station check reaches the simulator
// on the pseudo-terminal that is COM1.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "editor_qt_testing.h"
#include "editorshared/neighbours.h"
#include "mkwork/work_folder.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "plcsim/simulator.h"
#include "private_install.h"
#include "qt/prefedit_windows.h"
#include "qt_driver.h"
#include "records/prefedit_texts.h"
#include "sheetlink/spreadsheet.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;

// Control ids of commsetup's serial page.
constexpr int kBaudList = 1029;
constexpr int kOk = 1;
// Limit in milliseconds for the main program's start, its termination and sheetctl's exit.
constexpr std::uint32_t kStartMs = 30000;

class PrefeditEndToEnd : public testing::Test {
 protected:
  // The simulator listens on a pseudo-terminal at 19200 baud, the rate the test selects, and COM1
  // is pointed at it once it has started. The shared library, the main program and prefedit.ini
  // are linked in from the build folder beside the private install before the work folder is
  // written. write_all reports success with an empty string.
  void SetUp() override {
    editorshared_test::application();
    ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
    ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
    plcsim::SimulatorOptions options;
    options.pty = true;
    options.baud = 19200;
    sim_ = std::make_unique<plcsim::Simulator>(options);
    layout_.program_folder = testsupport::make_temp_dir("install");
    e2e::install_privately(layout_.program_folder, "");
    const fs::path built = platform::executable_path().parent_path();
    for (const char* name : {"libcommsetup.so", "tavro", "prefedit.ini"}) {
      fs::create_symlink(built / name, layout_.program_folder / name);
    }
    ASSERT_TRUE(sim_->start().ok());
    e2e::point_com_port(1, sim_->pty_path());
    layout_.work_folder = testsupport::make_temp_dir("work");
    ASSERT_EQ(mkwork::write_all(layout_), "");
  }
  // Stops the main program if the test left it running, waiting up to kStartMs.
  void TearDown() override {
    if (tavro_ && tavro_->alive()) {
      tavro_->terminate();
      tavro_->wait(kStartMs);
    }
  }

  // True when any frame the simulator received begins with start.
  bool received(std::string_view start) {
    for (const auto& e : sim_->frame_log().entries(plcsim::Direction::received)) {
      if (e.text.starts_with(start)) return true;
    }
    return false;
  }

  std::unique_ptr<plcsim::Simulator> sim_;
  mkwork::Layout layout_;
  std::optional<platform::Process> tavro_;
};

// The editor runs in-process with recording prompts, so any question it asks lands in
// prompts.asked instead of waiting for an answer.
TEST_F(PrefeditEndToEnd, TheRateSavedIsTheRateTheMainProgramOpensItsTaskWith) {
  editorshared_test::RecordingPrompts prompts;
  editorshared::EditorSession session(prefedit::identity(), "English", prompts,
                                      editorshared::bound_neighbours());
  prefedit::EnvironModel model(session, prefedit::bound_task_link(), prefedit::find_places(),
                               session.caption(prefedit::kCaption));
  prefedit::EnvironWindow window(model, QApplication::font());
  window.load();
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Both tasks name COM1: the settings of the port are the network task's.
  EXPECT_EQ(model.network_record().port_number, 1);
  EXPECT_EQ(model.alarm_record().port_number, 1);

  const auto shown = modem_qt_test::when_shown("130", [](QWidget* dialog) {
    // Keys reach the active window only.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* rates = modem_qt_test::control<QComboBox>(dialog, kBaudList);
    ASSERT_NE(rates, nullptr);
    rates->setFocus();
    QTest::keyClick(rates, Qt::Key_Down);  // 9600 -> 19200
    QTest::mouseClick(modem_qt_test::control<QPushButton>(dialog, kOk), Qt::LeftButton);
  });
  QTest::mouseClick(window.findChild<QPushButton*>("cmdConnection"), Qt::LeftButton);
  ASSERT_TRUE(*shown);
  // The dialog's OK marks the connection as changed; the save itself comes from the File menu's
  // update action.
  EXPECT_TRUE(model.connection_changed());
  window.findChild<QAction*>("mnuFileUpdate")->trigger();
  EXPECT_EQ(model.status().text, session.messages.text(editorshared::Table::information, 1));
  // The rate is read back from the COM1 section of the program folder's INI, where the save wrote
  // it.
  EXPECT_EQ(platform::profile::get_string(layout_.program_folder / "KELM_QORCOMM.INI", "COM1",
                                          "RATE", "<none>"),
            "4");
  EXPECT_TRUE(window.close());  // saved: no question
  // No prompt was raised at any point, including on close.
  EXPECT_TRUE(prompts.asked.empty());

  platform::Result<platform::Process> tavro =
      platform::Process::start(layout_.program_folder / "tavro", {"--headless"});
  ASSERT_TRUE(tavro);
  tavro_.emplace(std::move(*tavro));
  // Its station check, a %01#RT frame, reaching the simulator shows it opened COM1 at the saved
  // rate.
  EXPECT_TRUE(testsupport::eventually([&] { return received("%01#RT"); }, kStartMs));
  // Stops waiting early if the main program has exited, so an early exit does not cost the full
  // kStartMs.
  EXPECT_TRUE(testsupport::eventually(
      [&] {
        auto sheet = sheetlink::Spreadsheet::open();
        return (sheet && sheet->status().main_program) || !tavro_->alive();
      },
      kStartMs));
  // sheetctl's status report goes to a file, which is printed if the expected line is not found.
  const fs::path out = testsupport::make_temp_dir("sheetctl") / "status.txt";
  platform::StartOptions options;
  options.output_file = out;
  platform::Result<platform::Process> sheetctl =
      platform::Process::start(platform::executable_path().parent_path() / "sheetctl", {"status"},
                               options);
  ASSERT_TRUE(sheetctl);
  EXPECT_EQ(sheetctl->wait(kStartMs), std::optional<int>(0));
  EXPECT_NE(testsupport::read_file(out).find("main program: running"), std::string::npos)
      << testsupport::read_file(out);
}

}  // namespace
