#include "window_probe.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QLayout>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <fstream>

#include "placement_wait.h"
#include "testsupport/environment.h"
#include "window_fit.h"

namespace windows_test {
namespace {

// How often a window that is awaited is looked for, and for how long at
// most: a window that never shows must not leave the test waiting for ever.
constexpr int kPollMs = 10;
constexpr qint64 kGiveUpMs = 60000;
// How long a window manager may take to frame and focus a shown window.
constexpr qint64 kManagerWaitMs = 10000;

std::string file_part(std::string text) {
  for (char& c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  return text;
}

}  // namespace

QWidget* shown_window(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (name == "QMessageBox" ? qobject_cast<QMessageBox*>(w) != nullptr : w->objectName() == name) return w;
  }
  return nullptr;
}

struct WindowProbe::Expectation {
  QString name;
  std::vector<Step> steps;
  std::function<void(QWidget*)> answer;
  bool seen = false;
  std::unique_ptr<QTimer> poll;
  QElapsedTimer clock;
};

bool under_window_manager() {
  const char* display = std::getenv(kWindowManagerDisplay);
  return display != nullptr && *display != '\0';
}

void make_application() {
  if (QApplication::instance() != nullptr) return;
  // The toolkit keeps its dialogs' last sizes and columns in the user's
  // settings: a row keeps them in its own world, not the user's.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(testsupport::make_temp_dir("config").string()));
  if (under_window_manager()) {
    // A real X server of the same size with a window manager: the frames
    // and the places the windows get are the manager's.
    qputenv("DISPLAY", qgetenv(kWindowManagerDisplay));
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else {
    // The offscreen platform takes its screens from a file.
    const std::filesystem::path config = testsupport::make_temp_dir("screen") / "screen.json";
    std::ofstream(config) << "{\"screens\":[{\"name\":\"screen\",\"x\":0,\"y\":0,\"width\":" << kScreenWidth
                          << ",\"height\":" << kScreenHeight
                          << ",\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
  }
  static int argc = 1;
  static char name[] = "window_layout_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: the toolkit's devices must not outlive it at exit.
  new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
}

WindowProbe::WindowProbe(std::string row, Language language, std::filesystem::path pictures)
    : row_(std::move(row)), language_(language), spoken_(language), pictures_(std::move(pictures)) {
  make_application();
  // What a window may take: the screen less what panels keep for themselves.
  screen_ = QApplication::primaryScreen()->availableGeometry();
  std::error_code ec;
  std::filesystem::create_directories(pictures_, ec);
}

WindowProbe::~WindowProbe() {
  for (auto& e : expected_) {
    if (e->poll) e->poll->stop();
  }
}

void WindowProbe::settle() {
  // Twice: a layout made while events are delivered asks for more.
  QApplication::sendPostedEvents();
  QApplication::processEvents();
  QApplication::sendPostedEvents();
  QApplication::processEvents();
}

void WindowProbe::expect_window(const QString& name, std::vector<Step> steps,
                                std::function<void(QWidget*)> answer) {
  auto e = std::make_shared<Expectation>();
  e->name = name;
  e->steps = std::move(steps);
  e->answer = std::move(answer);
  e->poll = std::make_unique<QTimer>();
  e->clock.start();
  expected_.push_back(e);
  Expectation* raw = e.get();
  QObject::connect(e->poll.get(), &QTimer::timeout, [this, raw] {
    QWidget* window = shown_window(raw->name);
    if (window == nullptr) {
      if (raw->clock.elapsed() > kGiveUpMs) raw->poll->stop();
      return;
    }
    raw->poll->stop();
    raw->seen = true;
    take(window, raw->steps, true, raw->answer);
  });
  e->poll->start(kPollMs);
}

void WindowProbe::check_and_close(QWidget* window, std::vector<Step> steps,
                                  const std::function<void(QWidget*)>& answer) {
  if (!window->isVisible()) window->show();
  take(window, steps, false, answer);
}

Step press(const char* stage, int id) {
  return {stage, [id](QWidget* window) {
            auto* button = window->findChild<QAbstractButton*>(QString::number(id));
            ASSERT_NE(button, nullptr) << "button " << id;
            button->click();
          }};
}

Step command(const char* stage, int id) {
  return {stage, [id](QWidget* window) {
            auto* action = window->findChild<QAction*>(QString::number(id));
            ASSERT_NE(action, nullptr) << "command " << id;
            action->trigger();
          }};
}

void answer_no(QWidget* box) {
  QAbstractButton* no = static_cast<QMessageBox*>(box)->button(QMessageBox::No);
  ASSERT_NE(no, nullptr);
  no->click();
}

void wait_until_gone(QWidget* window) {
  const QPointer<QWidget> alive(window);
  const QDeadlineTimer deadline(60000);
  while (!alive.isNull() && alive->isVisible() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
}

namespace {

// Under a window manager the frame and the place come from the manager
// some time after the window shows: the checks wait for them (bounded; a
// window that never gets them is checked as it stands). Which window
// gets the input is the manager's choice there (it may keep it from a
// window that did not ask at a user's click), so the focus is checked on
// the offscreen screen only.
void wait_for_manager(QWidget* window) {
  if (!under_window_manager()) return;
  const Qt::WindowType type = window->windowType();
  const bool framed = (window->windowFlags() & Qt::FramelessWindowHint) == 0 && type != Qt::Popup &&
                      type != Qt::ToolTip && type != Qt::SplashScreen;
  // A window that moves itself into the screen once framed does so a
  // round trip later: it is waited for too (a window that stays off the
  // screen is checked, and found off, when the time is up).
  // No reading taken while the manager frames the window ends the wait,
  // and neither does a place that has not yet stayed.
  PlacementWait placement(QApplication::primaryScreen()->availableGeometry(), framed);
  auto reading = [window] {
    // The frame as the platform has it (the widget may not have taken it
    // yet). A window that grew (its lists filled after it showed) gets its
    // new size from the manager a round trip later.
    const bool grown = window->layout() != nullptr && (window->width() < window->layout()->minimumSize().width() ||
                                                       window->height() < window->layout()->minimumSize().height());
    return PlacementReading{frame_geometry(window), window->geometry(),
                            window->property(plcresources::kOpeningProperty).toBool() || grown};
  };
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kManagerWaitMs && window->isVisible() && !placement.placed(reading())) {
    // The pause ends on a timer this loop owns and starts itself, never on
    // one that the program under test or its row could stop or hold.
    QEventLoop pause;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &pause, &QEventLoop::quit);
    tick.start(kPollMs);
    pause.exec();
  }
  WindowProbe::settle();
}

}  // namespace

void WindowProbe::take(QWidget* window, const std::vector<Step>& steps, bool modal,
                       const std::function<void(QWidget*)>& answer) {
  const QString name = window->objectName();
  // As a window manager gives the shown window the input.
  window->activateWindow();
  window->raise();
  settle();
  wait_for_manager(window);
  if (!window->isVisible()) {
    note("shown", {"the window stays open", "it closed before it was checked"});
    return;
  }
  check(window, "shown");
  // A window that deletes itself once closed is gone when its close or
  // its answer returns.
  const QPointer<QWidget> alive(window);
  for (const Step& step : steps) {
    step.act(window);
    settle();
    if (alive.isNull() || !window->isVisible()) {
      note(step.stage, {"the window stays open", "it closed"});
      return;
    }
    window->activateWindow();
    settle();
    wait_for_manager(window);
    if (!window->isVisible()) {
      note(step.stage, {"the window stays open", "it closed before it was checked"});
      return;
    }
    check(window, step.stage);
  }
  // The close button of its title bar, or the answer that ends it.
  if (answer) {
    answer(window);
  } else {
    window->close();
  }
  settle();
  if (!alive.isNull() && window->isVisible()) {
    note("closing", {"every window closes", "it stays open after its close button"});
    // Ends its loop all the same, so that the run goes on.
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && modal) {
      dialog->QDialog::done(QDialog::Rejected);
    } else {
      window->hide();
    }
  }
}

void WindowProbe::look_at(QWidget* window, const std::string& stage) {
  window->activateWindow();
  settle();
  wait_for_manager(window);
  check(window, stage);
}

void WindowProbe::check(QWidget* window, const std::string& stage) {
  ++checked_;
  const std::string name = window->objectName().isEmpty() ? "window" : window->objectName().toStdString();
  const std::string tag = std::string(language_ == Language::japanese ? "ja" : "en");
  const std::filesystem::path picture =
      pictures_ / (file_part(row_) + "-" + tag + "-" + file_part(name) + "-" + file_part(stage) + ".png");
  window->grab().save(QString::fromStdString(picture.string()));
  // Under a window manager the screen's picture shows the frame and the
  // place the window got too.
  if (under_window_manager()) {
    std::filesystem::path screen = picture;
    screen.replace_extension(".screen.png");
    QApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(screen.string()));
  }
  // Now and then the toolkit reads a frame that does not even hold the
  // window (its margins taken while the manager re-frames it); the rules
  // that measure the frame have nothing to go on then.
  const bool frame_unknown = under_window_manager() && !frame_geometry(window).contains(window->geometry());
  std::vector<Finding> findings = check_window(window, spoken_, screen_);
  // Only as it opens: a window the user has changed keeps its size.
  if (natural_size_ && stage == "shown") {
    for (Finding& f : check_natural_size(window)) findings.push_back(std::move(f));
  }
  for (const auto& rule : rules_) {
    for (Finding& f : rule(window)) findings.push_back(std::move(f));
  }
  for (const Finding& f : findings) {
    if (under_window_manager() && f.rule == "the window takes the keyboard focus") continue;
    if (frame_unknown && (f.rule == "fits the screen" || f.detail.starts_with("the caption"))) continue;
    note(stage + " " + name, f);
  }
}

void WindowProbe::note(const std::string& stage, const Finding& finding) {
  findings_.push_back(row_ + " (" + (language_ == Language::japanese ? "Japanese" : "English") + "), " + stage +
                      ": [" + finding.rule + "] " + finding.detail);
}

int WindowProbe::windows_missing() const {
  int missing = 0;
  for (const auto& e : expected_) missing += e->seen ? 0 : 1;
  return missing;
}

}  // namespace windows_test
