// The frame's window, offscreen: caption, picture, no menu, a click
// minimises, closing asks the application to close.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <memory>

#include "view/main_frame.h"

namespace {

// Made once and never destroyed: the devices Qt makes for the events must
// not outlive their application at the end of the process.
QApplication& app() {
  static int argc = 1;
  static char name[] = "tavro_qt_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

TEST(MainFrame, ShowsItsPictureUnderItsCaptionAndAClickMinimisesIt) {
  app();
  int close_requests = 0;
  tavro::MainFrame frame([&] { ++close_requests; });
  frame.set_caption("TAVRO Ver 2.8000");
  frame.show_normal();
  QApplication::processEvents();
  EXPECT_EQ(frame.windowTitle(), "TAVRO Ver 2.8000");
  EXPECT_EQ(frame.objectName(), "TavroFrame");
  EXPECT_TRUE(frame.isVisible());
  EXPECT_FALSE(frame.isMinimized());
  EXPECT_TRUE(frame.findChildren<QMenuBar*>().isEmpty());
  EXPECT_FALSE(frame.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(frame.minimumSize(), frame.maximumSize()) << "no sizing border";
  const QImage picture = frame.grab().toImage();
  EXPECT_NE(picture.pixelColor(5, 5), picture.pixelColor(picture.width() - 5, picture.height() - 5));

  QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&frame, &click);
  QApplication::processEvents();
  EXPECT_TRUE(frame.windowState() & Qt::WindowMinimized);

  frame.minimise();
  EXPECT_TRUE(frame.windowState() & Qt::WindowMinimized);
}

// The window's close (its button, or a close message to the frame) asks
// the application to close and lets the window go: a refused close would
// also refuse the toolkit's quit, which closes every window first.
TEST(MainFrame, ItsCloseAsksTheApplicationAndLetsTheWindowGo) {
  app();
  int close_requests = 0;
  tavro::MainFrame frame([&] { ++close_requests; });
  for (const bool by_message : {false, true}) {
    SCOPED_TRACE(by_message ? "close message" : "close button");
    frame.show_normal();
    QApplication::processEvents();
    const int before = close_requests;
    if (by_message) {
      EXPECT_TRUE(frame.close_window());
    } else {
      EXPECT_TRUE(frame.close());
    }
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(close_requests, before + 1);
  }
}

// Presses `button` of the question box once it is shown (a timer polls
// while the box's own loop runs); gives up after 20 s.
void answer_question(QMessageBox::StandardButton button, QMessageBox::StandardButton* default_button) {
  auto* poll = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && box->objectName() == "TavroQuestion" && box->isVisible()) {
      poll->stop();
      poll->deleteLater();
      *default_button = box->standardButton(box->defaultButton());
      box->button(button)->click();
    } else if (clock->elapsed() > 20000) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(5);
}

TEST(MainFrame, TheQuestionBoxAnswersOkOrCancelWithCancelTheDefault) {
  app();
  tavro::WindowedEnvironment env;
  for (const auto [button, expected] : {std::pair{QMessageBox::Ok, true}, std::pair{QMessageBox::Cancel, false}}) {
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    answer_question(button, &default_button);
    EXPECT_EQ(env.question_box("Close it?", "TAVRO"), expected);
    EXPECT_EQ(default_button, QMessageBox::Cancel);
  }
}

}  // namespace
