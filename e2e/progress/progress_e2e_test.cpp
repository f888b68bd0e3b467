// A command's progress window while the line does not answer: the real
// manager on the simulator's pseudo-terminal, the simulator leaving a
// frame unanswered, and the Qt window of dialog 130 over a caller's
// window. The window must paint and take its Cancel while the frame waits,
// not only between frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"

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

}  // namespace
