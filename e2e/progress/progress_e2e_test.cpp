// A command's progress window while the line does not answer: the real
// manager on the simulator's pseudo-terminal, the simulator leaving a
// frame unanswered (or stopped whole), and the Qt window of dialog 130 over
// a caller's window. The window must paint and take its Cancel while the
// frame waits, not only between frames, show at once that it took it, and
// the command must end as cancelled however that frame ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "platform/endpoint.h"
#include "plccmd/progress.h"
#include "plccmd/word_commands.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/simulator_process.h"
#include "private_install.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "e2e_progress_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's own objects may outlive a static application.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void click(QWidget* target) {
  const QPointF local(target->rect().center());
  const QPointF global(target->mapToGlobal(target->rect().center()));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

// Plays the user of the progress window from the moment it shows: a
// timer of the window's own looks whether the simulator holds a frame it
// leaves unanswered; then it asks the window to repaint, and once the
// paint came, clicks Cancel and lets the simulator answer again.
class SilentLineUser final : public QObject {
 public:
  explicit SilentLineUser(std::function<bool()> frame_waits, std::function<void()> answer_again)
      : frame_waits_(std::move(frame_waits)), answer_again_(std::move(answer_again)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~SilentLineUser() override { QCoreApplication::instance()->removeEventFilter(this); }

  bool painted_while_silent = false;
  bool cancelled_while_silent = false;

  bool eventFilter(QObject* receiver, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr || widget->objectName() != "130") return false;
    if (event->type() == QEvent::Show && dialog_ == nullptr) {
      dialog_ = widget;
      auto* timer = new QTimer(widget);
      QObject::connect(timer, &QTimer::timeout, timer, [this] { tick(); });
      timer->start(5);
    } else if (event->type() == QEvent::Paint && paint_asked_ && !painted_while_silent) {
      painted_while_silent = true;
      // Its picture, for a look, where the pictures of the windows go.
      if (const char* folder = std::getenv("PLCSUITE_WINDOW_PICTURES")) {
        QTimer::singleShot(0, widget, [widget, folder] {
          widget->grab().save(QString::fromUtf8(folder) + "/progress-130-silent-line.png");
        });
      }
    }
    return false;
  }

 private:
  void tick() {
    if (cancelled_while_silent || !frame_waits_()) return;
    if (!paint_asked_) {
      paint_asked_ = true;
      dialog_->update();
      return;
    }
    if (!painted_while_silent) return;
    QWidget* cancel = dialog_->findChild<QPushButton*>("2");
    ASSERT_NE(cancel, nullptr);
    click(cancel);
    cancelled_while_silent = true;
    answer_again_();
  }

  std::function<bool()> frame_waits_;
  std::function<void()> answer_again_;
  QWidget* dialog_ = nullptr;
  bool paint_asked_ = false;
};

class ProgressOnASilentLine : public e2e_test::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    parent_.setWindowTitle("caller");
    parent_.resize(400, 300);
    parent_.show();
    record_.parent_window = static_cast<std::uint32_t>(parent_.winId());
  }
  // Made before any widget of the fixture.
  struct Application {
    Application() { application(); }
  } application_;
  QWidget parent_;
};

TEST_F(ProgressOnASilentLine, TheWindowPaintsAndTakesItsCancelWhileAFrameWaits) {
  // 60 words are three frames; the second is not answered until the user
  // has cancelled (the manager sends it again after its time-out).
  ASSERT_TRUE(sim_.faults().add_text("no-answer command=RD skip=1 times=all").ok());
  SilentLineUser user([this] { return frames_received("RD").size() >= 2; }, [this] { sim_.faults().clear(); });
  std::vector<std::int16_t> words(60);
  const int result = QorWrdRead(&record_, 1, plclink::kDeviceDT, 0, -1, 60, words.data());
  EXPECT_TRUE(user.painted_while_silent) << "the window did not paint while the frame waited";
  EXPECT_TRUE(user.cancelled_while_silent);
  EXPECT_EQ(result, plclink::kErrCancelled) << "the cancel is read after the frame in progress";
  const std::vector<std::string> frames = frames_received("RD");
  EXPECT_EQ(std::set<std::string>(frames.begin(), frames.end()).size(), 2u) << "no third frame after the cancel";
  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(w->objectName() == "130" && w->isVisible()) << "the command closed its window";
  }
  EXPECT_TRUE(parent_.isEnabled());
}

// Cancel pressed while the first frame of a read waits on a line whose
// simulator is stopped (SIGSTOP): the window shows at once that the stop
// was taken, and the read ends as a cancel whether the simulator goes on
// and answers that frame or the frame times out.
struct StoppedLineCase {
  const char* name;
  std::int16_t language;  // the record's: 0 Japanese, 1 English
  int timeout_s;
  // The simulator goes on once Cancel was pressed, well inside the time-out.
  bool answers_after_cancel;
  const char* note;  // the line of a stop taken, in the record's language
};

// Presses Cancel at the first turn of the dialog's own timer (the first
// frame is then waiting: the simulator is stopped) and notes what the
// window shows right after the click, before anything else runs.
class CancelPresser final : public QObject {
 public:
  explicit CancelPresser(std::function<void()> after_click) : after_click_(std::move(after_click)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~CancelPresser() override { QCoreApplication::instance()->removeEventFilter(this); }

  bool pressed = false;
  bool button_enabled_after = true;
  bool note_shown_after = false;
  bool note_whole_after = false;
  QString note_text;

  bool eventFilter(QObject* receiver, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr || widget->objectName() != "130" || event->type() != QEvent::Show || timer_) {
      return false;
    }
    timer_ = new QTimer(widget);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this, widget] { press(widget); });
    timer_->start(5);
    return false;
  }

 private:
  void press(QWidget* dialog) {
    timer_->stop();
    auto* cancel = dialog->findChild<QPushButton*>("2");
    ASSERT_NE(cancel, nullptr);
    click(cancel);
    pressed = true;
    button_enabled_after = cancel->isEnabled();
    if (auto* note = dialog->findChild<QLabel*>(QString::number(plccmd::kControlCancelNote))) {
      note_shown_after = note->isVisible();
      note_text = note->text();
      note_whole_after = dialog->rect().contains(note->geometry()) &&
                         note->width() >= note->sizeHint().width();
    }
    if (const char* folder = std::getenv("PLCSUITE_WINDOW_PICTURES")) {
      dialog->grab().save(QString::fromUtf8(folder) + "/progress-130-cancel-taken.png");
    }
    after_click_();
  }

  std::function<void()> after_click_;
  QTimer* timer_ = nullptr;
};

bool no_manager() { return QorGetDataHandle(nullptr)->manager_windows[plclink::kManagerComFirst - 1] == 0; }

TEST(CancelOnAStoppedLine, TheWindowTakesTheCancelAtOnceAndTheReadEndsCancelled) {
  application();
  const StoppedLineCase cases[] = {
      {"answered, English", 1, 30, true, "Cancelled: the exchange ends after the current frame."},
      {"timed out, Japanese", 0, 2, false,
       "ｷｬﾝｾﾙを受け付けました。現在のﾌﾚｰﾑの後で通信を終了します。"},
  };
  for (const StoppedLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The port's manager is this case's own: one of an earlier test or case
    // ends first.
    ASSERT_TRUE(testsupport::eventually(no_manager, 30000));
    ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
    ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
    const auto install = testsupport::make_temp_dir("install");
    const std::string settings = "[SOFTNAME]\r\nE2E=101\r\n[COM1]\r\nTIMEOUT=" + std::to_string(c.timeout_s) +
                                 "\r\n[INTERVAL]\r\nRETRY=0\r\n";
    e2e::install_privately(install, settings, e2e_test::kPlcTable);
    auto sim = plcsim::SimulatorProcess::start({"--pty"}, 10000, install / "plcsim");
    ASSERT_TRUE(sim) << sim.error().message;
    e2e::point_com_port(1, sim->pty_path());
    auto token = platform::LivenessToken::create();
    ASSERT_TRUE(token);
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    plclink::OpenRecord record{};
    ASSERT_EQ(QorFileOpen(&record, "E2E"), 0);
    record.language = c.language;
    record.parent_window = static_cast<std::uint32_t>(parent.winId());
    ASSERT_EQ(QorStart(token.value()->id(), &record), 0);

    const int pid = sim->process().pid();
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    CancelPresser user([&] {
      if (c.answers_after_cancel) ::kill(pid, SIGCONT);
    });
    // 60 words are three frames; the first waits on the stopped simulator.
    std::vector<std::int16_t> words(60);
    const int result = QorWrdReadNew(&record, 1, plclink::kDeviceDT, 0, -1, 60, words.data(), 1, 0);
    ::kill(pid, SIGCONT);

    EXPECT_TRUE(user.pressed);
    EXPECT_FALSE(user.button_enabled_after) << "Cancel is disabled as soon as it is pressed";
    EXPECT_TRUE(user.note_shown_after) << "the line saying the exchange ends after the frame";
    EXPECT_EQ(user.note_text, QString::fromUtf8(c.note));
    EXPECT_TRUE(user.note_whole_after) << "the line fits the window";
    EXPECT_EQ(result, plclink::kErrCancelled) << "the frame in progress ended, then the cancel";
    if (c.answers_after_cancel) {
      const auto log = sim->frame_log();
      ASSERT_TRUE(log) << log.error().message;
      std::set<std::string> reads;
      std::size_t answers = 0;
      for (const plcsim::LogEntry& entry : *log) {
        if (entry.direction == plcsim::Direction::sent && entry.text.find("$RD") != std::string::npos) ++answers;
        if (entry.direction == plcsim::Direction::received && entry.text.find("#RD") != std::string::npos) {
          reads.insert(entry.text);
        }
      }
      EXPECT_EQ(reads.size(), 1u) << "no frame after the one in progress";
      EXPECT_EQ(answers, 1u) << "the frame in progress was answered";
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      EXPECT_FALSE(w->objectName() == "130" && w->isVisible()) << "the command closed its window";
    }
    EXPECT_EQ(QorClose(&record), 0);
  }
  ::unsetenv("PLCSUITE_COM1");
}

}  // namespace
