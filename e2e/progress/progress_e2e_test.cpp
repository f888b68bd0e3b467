// A command's progress window while the line does not answer: the real
// manager on the simulator's pseudo-terminal, the simulator leaving a
// frame unanswered (or stopped whole), and the Qt window of dialog 130 over
// a caller's window. The window must paint and take its Cancel while the
// frame waits, not only between frames, show at once that it took it, and
// the command must end as cancelled however that frame ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"
#include "platform/endpoint.h"
#include "plccmd/card_lists.h"
#include "plccmd/comments.h"
#include "plccmd/general_memory.h"
#include "plccmd/memory_card.h"
#include "plccmd/program_commands.h"
#include "plccmd/progress.h"
#include "plccmd/word_commands.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/log_record.h"
#include "plclink/log_rings.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/simulator_process.h"
#include "private_install.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"
#include "simulator_on_com.h"
#include "whole_stop.h"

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

// Stops the simulator whole: once this returns, nothing of it answers.
void stop_whole(int pid) { ASSERT_TRUE(e2e::stop_whole(pid)); }

// A world whose line can go silent: a private install whose COM1 waits
// `timeout_s` for each reply and never sends a frame again, the simulator
// program on its pseudo-terminal (a process of its own, so that SIGSTOP
// silences it whole), and a task of "E2E" on it over a caller's window.
class StoppableLine {
 public:
  void open(int timeout_s, std::int16_t language, std::vector<std::string> simulator_args = {}) {
    // The port's manager is this world's own: one of an earlier test or
    // case ends first.
    ASSERT_TRUE(testsupport::eventually(no_manager, 30000));
    const std::string settings = "[SOFTNAME]\r\nE2E=101\r\n[COM1]\r\nTIMEOUT=" + std::to_string(timeout_s) +
                                 "\r\n[INTERVAL]\r\nRETRY=0\r\n";
    parent_.resize(400, 300);
    parent_.show();
    const std::string failed =
        task_.start(testsupport::make_temp_dir("install"), settings, e2e_test::kPlcTable,
                    std::move(simulator_args), [&](plclink::OpenRecord& opened) {
                      opened.language = language;
                      opened.parent_window = static_cast<std::uint32_t>(parent_.winId());
                    });
    ASSERT_TRUE(failed.empty()) << failed;
  }
  ~StoppableLine() { EXPECT_EQ(task_.close(), 0); }

  int simulator_pid() { return task_.simulator_pid(); }
  plcsim::SimulatorProcess& simulator() { return task_.simulator(); }

 private:
  QWidget parent_;
  e2e::StoppableSimulatorTask task_;

 public:
  plclink::OpenRecord& record = task_.record;
};

TEST(CancelOnAStoppedLine, TheWindowTakesTheCancelAtOnceAndTheReadEndsCancelled) {
  application();
  const StoppedLineCase cases[] = {
      {"answered, English", 1, 30, true, "Cancelled: the exchange ends after the current frame."},
      {"timed out, Japanese", 0, 2, false,
       "ｷｬﾝｾﾙを受け付けました。現在のﾌﾚｰﾑの後で通信を終了します。"},
  };
  for (const StoppedLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    StoppableLine line;
    ASSERT_NO_FATAL_FAILURE(line.open(c.timeout_s, c.language));
    plclink::OpenRecord& record = line.record;

    const int pid = line.simulator_pid();
    ASSERT_NO_FATAL_FAILURE(stop_whole(pid));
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
      const auto log = line.simulator().frame_log();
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
  }
}

// The transfers that end the station's answer with an abort read after a
// cancel, cancelled while the line is silent: the simulator stops once the
// transfer's window shows (or once a given command reached it), and the
// user presses Cancel (Enter where the window hides its button), which the
// window takes while the frame waits, whichever frame of the transfer it
// is. The frame times out; then the transfer ends as cancelled at once. It
// does not send its abort read, or a card clean-up, into the silent line:
// each would wait out a time-out of its own, and the cancel would take
// twice as long as the frame (or more) instead of ending with it.
struct SilentTransfer {
  const char* name;
  // Done first while the simulator answers: what the transfer reads.
  std::function<void(plclink::OpenRecord&)> prepare;
  std::function<int(plclink::OpenRecord&)> transfer;
  // The simulator stops once a frame of this command reached it (the
  // window of a list call shows before it asks the card anything), a frame
  // it leaves unanswered (so that the stop never comes just after it
  // answered); nullptr: as soon as the window shows, before the next frame.
  const char* stop_at_command = nullptr;
};

void PrintTo(const SilentTransfer& c, std::ostream* out) { *out << c.name; }

// Stops the simulator when the window shows (or, with a command to wait
// for, at the first turn of the window's timer after that command reached
// the simulator), then presses Cancel at the next turn.
class SilenceThenCancel final : public QObject {
 public:
  SilenceThenCancel(int simulator_pid, std::function<bool()> stop_now,
                    std::function<void()> after_press = [] {})
      : pid_(simulator_pid), stop_now_(std::move(stop_now)), after_press_(std::move(after_press)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~SilenceThenCancel() override { QCoreApplication::instance()->removeEventFilter(this); }

  bool pressed = false;
  std::optional<std::chrono::steady_clock::time_point> stopped_at;
  std::optional<std::chrono::steady_clock::time_point> pressed_at;

  bool eventFilter(QObject* receiver, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr || widget->objectName() != "130" || event->type() != QEvent::Show || timer_) {
      return false;
    }
    dialog_ = widget;
    stop_if_due();
    timer_ = new QTimer(widget);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { tick(); });
    timer_->start(5);
    return false;
  }

 private:
  void stop_if_due() {
    if (stopped_at || !stop_now_()) return;
    stop_whole(pid_);
    stopped_at = std::chrono::steady_clock::now();
  }
  void tick() {
    if (!stopped_at) {
      stop_if_due();
      return;
    }
    if (pressed) return;
    pressed = true;
    pressed_at = std::chrono::steady_clock::now();
    auto* cancel = dialog_->findChild<QPushButton*>("2");
    if (cancel != nullptr && cancel->isVisible() && cancel->isEnabled()) {
      click(cancel);
    } else {
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(dialog_, &enter);
    }
    after_press_();
  }

  int pid_;
  std::function<bool()> stop_now_;
  std::function<void()> after_press_;
  QWidget* dialog_ = nullptr;
  QTimer* timer_ = nullptr;
};

constexpr int kSilentTimeoutS = 4;
constexpr char kCardFile[] = "DATA.BIN";

std::vector<std::uint8_t> byte_ramp(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

std::vector<std::uint16_t> word_ramp(std::size_t count) {
  std::vector<std::uint16_t> words(count);
  for (std::size_t i = 0; i < count; ++i) words[i] = static_cast<std::uint16_t>(i * 0x0101 + 3);
  return words;
}

// Comment records: 12 characters each.
std::string comment_text(std::size_t records) {
  std::string text;
  for (std::size_t i = 0; i < records; ++i) {
    char record[16];
    std::snprintf(record, sizeof record, "COMMENT%05zu", i);
    text += record;
  }
  return text;
}

// A copy list of one entry: the PC file DATA.BIN of `bytes` bytes in a
// fresh folder, for the card file DATA.BIN.
IcCopyList one_file_list(std::size_t bytes) {
  const auto folder = testsupport::make_temp_dir("pc");
  const std::vector<std::uint8_t> data = byte_ramp(bytes);
  testsupport::write_file(folder / kCardFile, std::string(data.begin(), data.end()));
  CIcFileCopy entry("DATA", (folder / "DATA").c_str());
  entry.AddExtInfo(CIcExtInfo("BIN", static_cast<int>(bytes)));
  IcCopyList list;
  list.Add(entry);
  return list;
}

void no_preparation(plclink::OpenRecord&) {}

void write_card_file(plclink::OpenRecord& record) {
  const auto words = word_ramp(1000);
  ASSERT_EQ(QorIC02(&record, 1, kCardFile, 2000, words.data()), 0);
}

void write_comments(plclink::OpenRecord& record) {
  const std::string text = comment_text(100);
  ASSERT_EQ(Qor27C(&record, 1, static_cast<std::uint16_t>(text.size()), &text.back()), 0);
  const auto directory = byte_ramp(500);
  ASSERT_EQ(Qor27D(&record, 1, static_cast<std::uint16_t>(directory.size()), &directory.back()), 0);
}

void write_program(plclink::OpenRecord& record) {
  std::vector<std::int16_t> words(400, 0x0102);
  ASSERT_EQ(Qor02(&record, 1, 0, 0, static_cast<std::int32_t>(words.size()), words.data()), 0);
}

// For a failure's message: what reached the simulator, last first.
std::string received_frames(plcsim::SimulatorProcess& simulator) {
  const auto log = simulator.frame_log();
  if (!log) return "";
  std::string frames = "; the simulator received (last first):";
  int shown = 0;
  for (auto it = log->rbegin(); it != log->rend() && shown < 6; ++it) {
    if (it->direction != plcsim::Direction::received) continue;
    frames += "\n  " + it->text.substr(0, 40);
    ++shown;
  }
  return frames;
}

class CancelOnASilentLine : public ::testing::TestWithParam<SilentTransfer> {};

TEST_P(CancelOnASilentLine, TheTransferEndsCancelledWithTheFrameThatTimedOut) {
  const SilentTransfer& c = GetParam();
  application();
  StoppableLine line;
  // The simulated station has a general-purpose memory of 64 KB.
  std::vector<std::string> simulator_args = {"--status", "ext-byte1=4 ext-long=64"};
  if (c.stop_at_command != nullptr) {
    simulator_args.insert(simulator_args.end(),
                          {"--fault", std::string("no-answer command=") + c.stop_at_command});
  }
  ASSERT_NO_FATAL_FAILURE(line.open(kSilentTimeoutS, 1, simulator_args));
  ASSERT_NO_FATAL_FAILURE(c.prepare(line.record));

  SilenceThenCancel user(line.simulator_pid(), [&] {
    if (c.stop_at_command == nullptr) return true;
    const auto log = line.simulator().frame_log();
    if (!log) return false;
    return std::any_of(log->begin(), log->end(), [&](const plcsim::LogEntry& entry) {
      return entry.direction == plcsim::Direction::received &&
             entry.text.find(std::string("#") + c.stop_at_command) != std::string::npos;
    });
  });
  const int result = c.transfer(line.record);
  const auto ended = std::chrono::steady_clock::now();
  ::kill(line.simulator_pid(), SIGCONT);

  ASSERT_TRUE(user.stopped_at) << "the line never went silent";
  ASSERT_TRUE(user.pressed_at);
  // The window is served while any frame waits, a later part's too: the
  // click comes at the first turn of its timer after the stop.
  EXPECT_LT(std::chrono::duration<double>(*user.pressed_at - *user.stopped_at).count(), kSilentTimeoutS / 2.0)
      << "the window took its Cancel only once the frame had timed out";
  EXPECT_EQ(result, plclink::kErrCancelled);
  // The frame that waits times out one time-out after the stop at most; an
  // abort read or a clean-up on the silent line would take another.
  const double seconds = std::chrono::duration<double>(ended - *user.stopped_at).count();
  EXPECT_LT(seconds, 1.5 * kSilentTimeoutS) << "the transfer ended " << seconds << " s after the line went silent"
                                            << received_frames(line.simulator());
  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(w->objectName() == "130" && w->isVisible()) << "the command closed its window";
  }
}

// The same cancel when the station answers the frame in progress after
// all (the simulator goes on once Cancel was pressed): the station may
// hold the rest of its answer, and the read ends it with the abort read.
TEST(CancelOnAStoppedLine, AFrameAnsweredAfterTheCancelIsStillFollowedByTheAbortRead) {
  application();
  StoppableLine line;
  ASSERT_NO_FATAL_FAILURE(line.open(30, 1, {"--status", "ext-byte1=4 ext-long=64"}));
  const int pid = line.simulator_pid();
  SilenceThenCancel user(pid, [] { return true; }, [pid] { ::kill(pid, SIGCONT); });
  std::vector<std::uint8_t> bytes(3000);
  std::int32_t received = 0;
  EXPECT_EQ(Qor3AMemory(&line.record, 1, 0, 2999, &received, bytes.data(), nullptr), plclink::kErrCancelled);
  EXPECT_TRUE(user.pressed);
  const auto log = line.simulator().frame_log();
  ASSERT_TRUE(log) << log.error().message;
  std::vector<std::string> received_frames;
  for (const plcsim::LogEntry& entry : *log) {
    if (entry.direction == plcsim::Direction::received) received_frames.push_back(entry.text);
  }
  ASSERT_EQ(received_frames.size(), 2u) << "the read's first frame, then the abort read";
  EXPECT_NE(received_frames[0].find("#3A"), std::string::npos);
  EXPECT_NE(received_frames[1].find("#RCC"), std::string::npos);
}

// Whether the port's device log holds a frame sent after its first
// `count` records, as the monitor reads the log (DevLogAreaAlloc's view).
bool sent_after(const void* view, int count) {
  const int manager = plclink::kManagerComFirst;
  const int now = DevLogGetCounter(manager);
  const int write_position = DevLogGetWriteP(manager);
  for (int n = count + 1; n <= now; ++n) {
    char text[plclink::kLogRecordText + 8] = {};
    if (DevLogAreaGetViewData(manager, view, now, write_position, n, text) != 0) continue;
    if (std::string(text).find("[S]:") != std::string::npos) return true;
  }
  return false;
}

// A read cancelled while its frame waits on a stopped simulator, and the
// next read sent before the simulator goes on: the simulator then answers
// the cancelled read's frame first, and the next one's after it. The next
// read gives its own values or the line's error, never the cancelled
// read's. The simulator goes on once the port's device log shows a frame
// sent after the cancelled read (the next read's, or whatever the manager
// sends before it), so that the late answer comes while the next read
// waits, however busy the machine.
TEST(CancelOnAStoppedLine, TheNextReadGetsItsOwnValuesOnceTheSimulatorGoesOn) {
  application();
  StoppableLine line;
  ASSERT_NO_FATAL_FAILURE(line.open(2, 1));
  plclink::OpenRecord& record = line.record;
  std::vector<std::int16_t> cancelled_words(60);
  for (int i = 0; i < 60; ++i) cancelled_words[i] = static_cast<std::int16_t>(0x1100 + i);
  std::vector<std::int16_t> next_words = {0x2201, 0x2202};
  ASSERT_EQ(QorWrdWrite(&record, 1, plclink::kDeviceDT, 0, -1, 60, cancelled_words.data()), 0);
  ASSERT_EQ(QorWrdWrite(&record, 1, plclink::kDeviceDT, 200, -1, 2, next_words.data()), 0);
  // The port's device log, switched on as the monitor does.
  std::uint32_t log_handle = 0;
  void* log_view = DevLogAreaAlloc(plclink::kManagerComFirst, &log_handle);
  ASSERT_NE(log_view, nullptr);
  DevLogSetFlag(plclink::kManagerComFirst);

  const int pid = line.simulator_pid();
  ASSERT_NO_FATAL_FAILURE(stop_whole(pid));
  {
    CancelPresser user([] {});
    std::vector<std::int16_t> words(60);
    ASSERT_EQ(QorWrdReadNew(&record, 1, plclink::kDeviceDT, 0, -1, 60, words.data(), 1, 0),
              plclink::kErrCancelled);
    ASSERT_TRUE(user.pressed);
  }
  const int logged = DevLogGetCounter(plclink::kManagerComFirst);
  bool went_on = false;
  std::thread go_on([&] {
    went_on = testsupport::eventually([&] { return sent_after(log_view, logged); }, 30000);
    ::kill(pid, SIGCONT);
  });
  std::vector<std::int16_t> words(2);
  const int result = QorWrdRead(&record, 1, plclink::kDeviceDT, 200, -1, 2, words.data());
  go_on.join();
  DevLogAreaFree(0, &log_handle, log_view);

  EXPECT_TRUE(went_on) << "no frame after the cancelled read reached the device log";
  EXPECT_TRUE(result == 0 || result == plclink::kErrNoReply) << result;
  if (result == 0) {
    EXPECT_EQ(words, next_words) << "DT200..DT201 read; DT0..DT1 are 0x1100, 0x1101";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Families, CancelOnASilentLine,
    ::testing::Values(
        SilentTransfer{"general_memory_read", no_preparation,
                       [](plclink::OpenRecord& r) {
                         std::vector<std::uint8_t> bytes(3000);
                         std::int32_t received = 0;
                         return Qor3AMemory(&r, 1, 0, 2999, &received, bytes.data(), nullptr);
                       }},
        SilentTransfer{"general_memory_write", no_preparation,
                       [](plclink::OpenRecord& r) {
                         const auto bytes = byte_ramp(600);
                         return Qor3B(&r, 1, 0, 600, bytes.data());
                       }},
        SilentTransfer{"comment_read", write_comments,
                       [](plclink::OpenRecord& r) {
                         std::vector<char> area(1200);
                         std::uint16_t length = 0;
                         return Qor23C(&r, 1, &length, &area.back());
                       }},
        SilentTransfer{"comment_directory_read", write_comments,
                       [](plclink::OpenRecord& r) {
                         std::vector<std::uint8_t> area(500);
                         std::uint16_t length = 0;
                         return Qor23D(&r, 1, &length, &area.back());
                       }},
        SilentTransfer{"comment_write", no_preparation,
                       [](plclink::OpenRecord& r) {
                         const std::string text = comment_text(100);
                         return Qor27C(&r, 1, static_cast<std::uint16_t>(text.size()), &text.back());
                       }},
        SilentTransfer{"card_file_read", write_card_file,
                       [](plclink::OpenRecord& r) {
                         std::vector<std::uint16_t> words(1000);
                         std::int32_t count = 0;
                         return QorIC01(&r, 1, 0, 1999, kCardFile, &count, words.data());
                       }},
        SilentTransfer{"card_file_write", no_preparation,
                       [](plclink::OpenRecord& r) {
                         const auto words = word_ramp(1000);
                         return QorIC02(&r, 1, kCardFile, 2000, words.data());
                       }},
        SilentTransfer{"card_list_write", no_preparation,
                       [](plclink::OpenRecord& r) {
                         IcCopyList list = one_file_list(2000);
                         return QorIC02Files(&r, 1, &list);
                       },
                       "IC02"},
        SilentTransfer{"card_image", no_preparation,
                       [](plclink::OpenRecord& r) {
                         IcCopyList list = one_file_list(2000);
                         return QorIC0DFiles(&r, 1, 256, &list);
                       }},
        SilentTransfer{"program_upload", write_program,
                       [](plclink::OpenRecord& r) {
                         std::vector<std::int16_t> words(400);
                         std::int32_t value1 = 0;
                         std::int32_t value2 = 0;
                         std::int32_t read = 0;
                         return Qor01OEM(&r, 1, 0, 0, 0, 0, &value1, &value2, &read, words.data());
                       }},
        SilentTransfer{"program_download", no_preparation,
                       [](plclink::OpenRecord& r) {
                         std::vector<std::int16_t> words(400, 0x0102);
                         return Qor02(&r, 1, 0, 0, static_cast<std::int32_t>(words.size()), words.data());
                       }}),
    [](const ::testing::TestParamInfo<SilentTransfer>& info) { return std::string(info.param.name); });

}  // namespace
