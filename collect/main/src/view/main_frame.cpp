/*
 * Implements the startup window and the boxes of the windowed program. The window draws a picture
 * built once in the constructor and has its size fixed to that picture. A left click minimises it,
 * and closing it calls the application's close callback and then accepts. The error box first runs
 * the headless handler and then shows a modal box kept on top. Both boxes pass their texts through
 * cp932_to_utf8_lossy and label their buttons in the stored language.
 */
#include "view/main_frame.h"

#include <QCloseEvent>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include "box_language.h"
#include "platform/text.h"

namespace tavro {

namespace {

constexpr int kPictureWidth = 360;
constexpr int kPictureHeight = 200;

// The picture shown while the program starts.
QPixmap make_picture() {
  QPixmap picture(kPictureWidth, kPictureHeight);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, kPictureWidth, kPictureHeight);
  gradient.setColorAt(0, QColor(16, 48, 96));
  gradient.setColorAt(1, QColor(32, 120, 160));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPointSize(28);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(picture.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, "TAVRO");
  font.setPointSize(10);
  font.setBold(false);
  painter.setFont(font);
  painter.drawText(picture.rect().adjusted(0, 80, 0, 0), Qt::AlignCenter, "starting ...");
  return picture;
}

}  // namespace

MainFrame::MainFrame(std::function<void()> on_close)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      on_close_(std::move(on_close)),
      picture_(make_picture()) {
  setObjectName("TavroFrame");
  // Fixing the size to the 360 by 200 picture keeps the window from being resized.
  setFixedSize(picture_.size());
}

void MainFrame::show_normal() {
  showNormal();
  // update() queues a repaint so the picture shows as soon as the window is restored.
  update();
}

void MainFrame::minimise() { showMinimized(); }

void MainFrame::set_caption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(platform::cp932_to_utf8_lossy(caption)));
}

void MainFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void MainFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) showMinimized();
  // The base handler still runs for every button, the left one included.
  QWidget::mousePressEvent(event);
}

bool MainFrame::close_window() {
  close();
  // close() runs closeEvent, which always accepts, so the result is always true.
  return true;
}

void MainFrame::closeEvent(QCloseEvent* event) {
  // The application closes its connections and ends its loop; the window
  // goes now. Refusing the close would keep a quit of the toolkit, which
  // closes every window first, from ever ending the program.
  if (on_close_) on_close_();
  event->accept();
}

void WindowedEnvironment::error_box(const std::string& text, const std::string& caption) {
  // The headless handler runs before the modal box, which blocks the caller until it is dismissed.
  HeadlessEnvironment::error_box(text, caption);
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(platform::cp932_to_utf8_lossy(caption)),
                  QString::fromStdString(platform::cp932_to_utf8_lossy(text)), QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  plcresources::set_box_language(box, language_);
  box.exec();
}

bool WindowedEnvironment::question_box(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(platform::cp932_to_utf8_lossy(caption)),
                  QString::fromStdString(platform::cp932_to_utf8_lossy(text)), QMessageBox::Ok | QMessageBox::Cancel);
  box.setObjectName("TavroQuestion");
  box.setDefaultButton(QMessageBox::Cancel);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  plcresources::set_box_language(box, language_);
  // Anything but OK, Cancel included, returns false.
  return box.exec() == QMessageBox::Ok;
}

void WindowedEnvironment::set_language(std::int16_t language) {
  // The stored language labels the buttons of later boxes; the toolkit is switched to it as well.
  language_ = language;
  plcresources::use_toolkit_language(language);
}

}  // namespace tavro
