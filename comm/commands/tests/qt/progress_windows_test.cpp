// The Qt progress windows on the offscreen platform: the dialog a command
// opens over its parent, the keys and button that stop it, the parent's
// enabled state, and the self-placing progress window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"

namespace {

using namespace plccmd;
using plccmd_test::stored;
using plccmd_test::word_text;

// Drives the Qt progress windows on the offscreen platform. QtProgressTest runs a three-frame word
// read against the scripted manager over a shown parent window. An application-wide event filter
// hands the progress dialog, object name "130", to the test's callback at the first pump after the
// dialog shows. QtProgressWndTest works CProgressWnd and CProgressDlg directly, pumping by hand
// and checking state, bar values, placement and the owner's enabled state. The key and mouse
// helpers deliver at once through sendEvent, without an event loop. Each fixture's Application
// member is declared first, so the QApplication exists before its widgets.
QApplication& application() {
  static int argc = 1;
  static char name[] = "plccmd_qt_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's input devices do not outlive the exit handlers.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A hidden dialog with the right name counts as gone, so nullptr means no visible progress window.
QWidget* progress_window() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "130" && w->isVisible()) return w;
  }
  return nullptr;
}

// A release follows the press because a QPushButton acts on some keys, such as Space, only when
// they are released.
void key(QWidget* target, int code) {
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

// Press and release go to the same local point, with the global point mapped from it. The release
// carries no held buttons, as a real click would.
void click(QWidget* target, QPoint at) {
  const QPointF local(at);
  const QPointF global(target->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

QWidget* cancel_button(QWidget* dialog) { return dialog->findChild<QPushButton*>("2"); }

// Centres agree but for the rounding of sizes and window frames.
bool near(QPoint a, QPoint b) {
  // For example, (100, 50) and (103, 46) are near, while a 5-pixel gap on either axis is not.
  return std::abs(a.x() - b.x()) <= 4 && std::abs(a.y() - b.y()) <= 4;
}

// winId() gives the widget a native window if it has none, and that handle is the WindowId the
// library takes as parent or owner.
WindowId id_of(QWidget& widget) { return static_cast<WindowId>(widget.winId()); }

// Made before any widget of a fixture.
struct Application {
  Application() { application(); }
};

// A command of three frames against the stand-in manager, with the Qt
// windows of the application.
class QtProgressTest : public plclink_test::ScriptedManagerTest {
 protected:
  // The progress ui is reset to nullptr before the base SetUp. The parent is shown and its id
  // stored in record_.parent_window, the window the command's dialog is centred on and disables.
  void SetUp() override {
    application();
    set_progress_ui(nullptr);
    ScriptedManagerTest::SetUp();
    parent_.setWindowTitle("caller");
    parent_.resize(400, 300);
    parent_.show();
    record_.parent_window = id_of(parent_);
  }
  void TearDown() override {
    ScriptedManagerTest::TearDown();
    // Serves events still queued from the test before the next test starts.
    QCoreApplication::processEvents();
  }

  // Every word reads as 0x1234, so a word read before a cancel can be recognised in the caller's
  // buffer.
  void start_words() {
    // 60 words: two frames of 24, then 12.
    std::vector<std::uint16_t> words(24, 0x1234);
    std::vector<std::uint16_t> last(12, 0x1234);
    start({{"10", "#RDD", stored("$RD" + word_text(words))},
           {"10", "#RDD0004800059", stored("$RD" + word_text(last))},
           {"10", "#RCP", stored("$RC11111111")}});
  }

  // Runs `user` once the command's dialog exists (at its first frame) and
  // notes what the caller's window looked like then. The user's hand is an
  // event posted to the dialog when it shows: the pump serves only the
  // dialog's own events, so it arrives at the first pump, after the first
  // frame.
  void when_dialog_shows(std::function<void(QWidget* dialog)> user) {
    // Records that the dialog appeared and whether the parent was enabled at that moment, then
    // runs the user's callback.
    watcher_ = std::make_unique<DialogWatcher>([this, user](QWidget* dialog) {
      seen_dialog_ = true;
      parent_enabled_meanwhile_ = parent_.isEnabled();
      user(dialog);
    });
    // Installed on the application, the filter sees the events of every object, including a dialog
    // the command creates later.
    QCoreApplication::instance()->installEventFilter(watcher_.get());
  }

  class DialogWatcher final : public QObject {
   public:
    explicit DialogWatcher(std::function<void(QWidget*)> user) : user_(std::move(user)) {}
    ~DialogWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
    // On the dialog's first Show, a custom event is posted rather than calling the user at once,
    // so the callback runs from the command's pump after the first frame. The callback is moved
    // out before it runs, so it runs once even if it pumps again. The custom event is then
    // consumed by returning true.
    bool eventFilter(QObject* receiver, QEvent* event) override {
      auto* widget = qobject_cast<QWidget*>(receiver);
      // Only widgets named "130" are watched; every other event passes through untouched.
      if (widget == nullptr || widget->objectName() != "130") return false;
      if (event->type() == QEvent::Show && !posted_) {
        posted_ = true;
        QCoreApplication::postEvent(widget, new QEvent(kUserHand));
      } else if (event->type() == kUserHand && user_) {
        auto user = std::move(user_);
        user_ = nullptr;
        user(widget);
        return true;
      }
      return false;
    }

   private:
    // A private event type, distinct from any event Qt itself sends.
    static constexpr QEvent::Type kUserHand = static_cast<QEvent::Type>(QEvent::User + 1);
    std::function<void(QWidget*)> user_;
    // Keeps a second Show from posting a second hand.
    bool posted_ = false;
  };

  int read_60_words() {
    std::vector<std::int16_t> words(60);
    const int result =
        QorWrdRead(&record_, 1, plclink::kDeviceDT, 0, -1, 60, words.data());
    // The first word is kept to show that data from the frame read before a cancel reaches the
    // caller's buffer.
    read_first_ = words[0];
    return result;
  }

  Application app_;
  QWidget parent_;
  std::unique_ptr<DialogWatcher> watcher_;
  bool seen_dialog_ = false;
  // Starts true, so a test in which the dialog never shows cannot meet the disabled check by
  // accident.
  bool parent_enabled_meanwhile_ = true;
  std::int16_t read_first_ = 0;
};

TEST_F(QtProgressTest, EnterAndEscapeStopTheCommandAfterTheFrameInProgress) {
  start_words();
  for (const int code : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(code);
    // Frames from earlier rounds are counted, so each round must add exactly one frame.
    const std::size_t sent_before = frame_texts().size();
    when_dialog_shows([&](QWidget* dialog) {
      // The key goes to the focused child when there is one, as it would from a keyboard.
      QWidget* focus = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
      key(focus, code);
    });
    EXPECT_EQ(read_60_words(), plclink::kErrCancelled);
    EXPECT_TRUE(seen_dialog_);
    EXPECT_EQ(frame_texts().size(), sent_before + 1);
    EXPECT_EQ(read_first_, 0x1234) << "the frame read before the cancel stays";
    EXPECT_EQ(progress_window(), nullptr) << "the command closed its dialog";
    // The parent was disabled while the dialog was up and is enabled again once the command
    // returns.
    EXPECT_FALSE(parent_enabled_meanwhile_);
    EXPECT_TRUE(parent_.isEnabled());
  }
}

TEST_F(QtProgressTest, AForeignTimerWaitsUntilTheCommandEnds) {
  start_words();
  // Were it served between two frames, this timer could start a command of
  // the same task in the middle of the exchange.
  int fired = 0;
  int fired_during_command = 0;
  bool running = false;
  QTimer foreign;
  QObject::connect(&foreign, &QTimer::timeout, [&] {
    ++fired;
    if (running) ++fired_during_command;
  });
  // A zero-interval timer would fire at every pass of any event loop that serves it.
  foreign.start(0);
  int pumps_with_dialog = 0;
  when_dialog_shows([&](QWidget*) { ++pumps_with_dialog; });
  // running brackets only the command, so only firings inside it are counted as early.
  running = true;
  EXPECT_EQ(read_60_words(), 0);
  running = false;
  // Exactly one pump served the dialog's posted event, so the dialog's own events were delivered
  // while the foreign timer was not.
  EXPECT_EQ(pumps_with_dialog, 1) << "the dialog's own events were served";
  EXPECT_EQ(fired_during_command, 0);
  QCoreApplication::processEvents();
  EXPECT_GT(fired, 0) << "held back, not lost";
}

TEST_F(QtProgressTest, TheCancelButtonStopsTheCommand) {
  start_words();
  QString title;
  QString message;
  when_dialog_shows([&](QWidget* dialog) {
    title = dialog->windowTitle();
    message = dialog->findChild<QLabel*>("1011")->text();
    QWidget* button = cancel_button(dialog);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    // A real mouse press and release at the button's centre.
    click(button, button->rect().center());
  });
  EXPECT_EQ(read_60_words(), plclink::kErrCancelled);
  // Only the first frame went out before the cancel took effect.
  EXPECT_EQ(frame_texts().size(), 1u);
  EXPECT_EQ(title, QString::fromUtf8("PLCﾃﾞｰﾀ読み込み ＜ﾜｰﾄﾞ＞"));
  EXPECT_EQ(message, QString::fromUtf8("PLCのﾜｰﾄﾞﾃﾞｰﾀを読み込んでいます。"));
}

TEST_F(QtProgressTest, WithoutACancelButtonEnterStillStopsTheCommand) {
  start_words();
  bool button_shown = true;
  when_dialog_shows([&](QWidget* dialog) {
    // This command's dialog hides its cancel button. Return sent to the dialog still cancels,
    // after one frame.
    button_shown = cancel_button(dialog)->isVisible();
    key(dialog, Qt::Key_Return);
  });
  std::vector<std::int16_t> values(20);
  EXPECT_EQ(QorRCP(&record_, 1, plclink::kDeviceX, 0, 20, values.data(), 1),
            plclink::kErrCancelled);
  EXPECT_FALSE(button_shown);
  EXPECT_EQ(frame_texts().size(), 1u);
}

TEST_F(QtProgressTest, ADisabledParentStaysDisabled) {
  start_words();
  // The parent is already disabled, so the command must not enable it when it ends.
  parent_.setEnabled(false);
  int bar_maximum = 0;
  when_dialog_shows([&](QWidget* dialog) {
    bar_maximum = dialog->findChild<QProgressBar*>("1010")->maximum();
  });
  EXPECT_EQ(read_60_words(), 0);
  EXPECT_TRUE(seen_dialog_);
  // The bar's maximum is the frame count, 3.
  EXPECT_EQ(bar_maximum, 3);
  EXPECT_FALSE(parent_.isEnabled());
  EXPECT_EQ(frame_texts().size(), 3u);
}

TEST_F(QtProgressTest, TheDialogIsCentredOnItsParent) {
  start_words();
  // Moving the parent first checks that the dialog follows the parent's actual position.
  parent_.move(100, 50);
  QPoint centre;
  when_dialog_shows([&](QWidget* dialog) { centre = dialog->frameGeometry().center(); });
  EXPECT_EQ(read_60_words(), 0);
  EXPECT_TRUE(near(centre, parent_.frameGeometry().center()));
}

class QtProgressWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    set_progress_ui(nullptr);
    owner_.resize(500, 400);
    owner_.move(30, 40);
    owner_.show();
  }
  Application app_;
  QWidget owner_;
};

TEST_F(QtProgressWndTest, ClicksOnTheBodyAreSwallowedAndTheCancelButtonCancels) {
  struct Case {
    const char* name;
    std::function<void(QWidget* button)> act;
  };
  const Case cases[] = {
      {"button click", [](QWidget* b) { click(b, b->rect().center()); }},
      {"Space on the button", [](QWidget* b) { key(b, Qt::Key_Space); }},
      {"Escape on the button", [](QWidget* b) { key(b, Qt::Key_Escape); }},
      {"Enter on the button", [](QWidget* b) { key(b, Qt::Key_Return); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The owner is disabled each round, so the end of the round can show it was enabled again.
    owner_.setEnabled(false);
    CProgressWnd window(nullptr, id_of(owner_));
    EXPECT_EQ(window.owner(), id_of(owner_));
    // The last argument, 5, becomes the bar's maximum.
    ASSERT_TRUE(window.Create(13, 14, 5));
    QWidget* dialog = progress_window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(near(dialog->frameGeometry().center(), owner_.frameGeometry().center()));
    EXPECT_EQ(dialog->findChild<QProgressBar*>("1010")->maximum(), 5);

    // A click on the body at (3, 3) is swallowed: the pump returns 0 and the state stays kRunning.
    click(dialog, QPoint(3, 3));
    EXPECT_EQ(window.PumpMessage(), 0);
    EXPECT_EQ(window.state(), CProgressWnd::kRunning);
    window.SetPos(2);
    EXPECT_EQ(dialog->findChild<QProgressBar*>("1010")->value(), 2);

    c.act(cancel_button(dialog));
    // The pump reports the cancel as 1, moves the state to kCancelled and closes the window.
    EXPECT_EQ(window.PumpMessage(), 1);
    EXPECT_EQ(window.state(), CProgressWnd::kCancelled);
    EXPECT_EQ(progress_window(), nullptr);
    EXPECT_EQ(window.PumpMessage(), 0) << "without a window";
    // DestroyWindow after a cancel keeps kCancelled rather than replacing it with kDestroyed.
    window.DestroyWindow();
    EXPECT_EQ(window.state(), CProgressWnd::kCancelled);
    EXPECT_TRUE(owner_.isEnabled()) << "the owner is given back";
  }
}

TEST_F(QtProgressWndTest, DestroyedWithoutACancelItIsDone) {
  CProgressWnd window(nullptr, id_of(owner_));
  ASSERT_TRUE(window.Create(15, 16, 1));
  EXPECT_EQ(window.PumpMessage(), 0);
  window.DestroyWindow();
  // With no cancel before it, DestroyWindow leaves the state kDestroyed.
  EXPECT_EQ(window.state(), CProgressWnd::kDestroyed);
  EXPECT_EQ(progress_window(), nullptr);
}

TEST_F(QtProgressWndTest, WithoutParentOrTaskWindowTheActiveWindowsTopWindowOwnsIt) {
  // A child widget, not a top-level window, so owner_ is the active window's top window.
  QWidget* inner = new QWidget(&owner_);
  inner->show();
  QApplication::setActiveWindow(&owner_);
  if (QApplication::activeWindow() != &owner_) GTEST_SKIP() << "no active window here";
  CProgressWnd window(nullptr, 0);
  EXPECT_EQ(window.owner(), id_of(owner_));
  plclink::OpenRecord closed{};
  // A zero-initialised record with no task window falls back the same way as a null record.
  CProgressWnd with_record(&closed, 0);
  EXPECT_EQ(with_record.owner(), id_of(owner_));
}

TEST_F(QtProgressWndTest, ProgressDialogStateFollowsItsCalls) {
  CProgressDlg dialog(id_of(owner_));
  ASSERT_TRUE(dialog.Create());
  dialog.SetMessage("text");
  dialog.SetRange(0, 40);
  dialog.SetPos(10);
  dialog.StepBy(5);
  QWidget* window = progress_window();
  ASSERT_NE(window, nullptr);
  // SetPos(10) followed by StepBy(5) leaves the bar at 15 within the range 0 to 40.
  EXPECT_EQ(window->findChild<QProgressBar*>("1010")->value(), 15);
  EXPECT_EQ(window->findChild<QLabel*>("1011")->text(), "text");
  key(window, Qt::Key_Return);
  // The pump turns the Return press into a cancel flag of 1 but keeps the dialog open.
  dialog.PumpMessage();
  EXPECT_EQ(dialog.cancel_flag(), 1);
  EXPECT_NE(progress_window(), nullptr) << "a cancel leaves the dialog open";
  dialog.SetMessage("again");
  // Setting a new message clears the cancel flag back to 0.
  EXPECT_EQ(dialog.cancel_flag(), 0);
  dialog.HideProgressBar();
  EXPECT_FALSE(window->findChild<QProgressBar*>("1010")->isVisible());
  dialog.DestroyWindow();
  EXPECT_EQ(progress_window(), nullptr);
}

}  // namespace
