/*
 * Draws a document's ring as text rows in a scroll area whose scrolling is decided by ViewState,
 * not by Qt's own scrolling. Each paint reads the ring position once, lets ViewState choose rows,
 * columns and bar settings, draws the records fetched against that snapshot, and stores the count
 * as the document's last count. Keys and bar actions update ViewState and repaint at once.
 * Printing reuses the position and count of the last drawing, so the printout matches the screen.
 */
#include "qt/monitor_view.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <cstdio>

#include "platform/text.h"
#include "qt/prompts.h"
#include "texts/monitor_texts.h"
#include "view/saved_lines.h"

namespace commmonitor {
namespace {

QString display_text(const std::string& record) {
  // Records are converted from code page 932 before Qt gets them.
  return QString::fromStdString(platform::cp932_to_utf8_lossy(record));
}

Scroll scroll_of(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return Scroll::line_back;
    case QAbstractSlider::SliderSingleStepAdd:
      return Scroll::line_forward;
    case QAbstractSlider::SliderPageStepSub:
      return Scroll::page_back;
    case QAbstractSlider::SliderPageStepAdd:
      return Scroll::page_forward;
    case QAbstractSlider::SliderMove:
      return Scroll::thumb_track;
    default:
      return Scroll::other;
  }
}

}  // namespace

MonitorView::MonitorView(MonitorDocument& document, std::function<void()> closed, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document), closed_(std::move(closed)) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Both bars stay visible but disabled until a drawing enables them.
  verticalScrollBar()->setEnabled(false);
  horizontalScrollBar()->setEnabled(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { on_bar_action(true, action); });
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { on_bar_action(false, action); });
}

MonitorView::~MonitorView() {
  // The callback runs in the destructor, after the last paint, so the owner may close the document
  // here.
  if (closed_) closed_();
}

void MonitorView::repaint_now() {
  viewport()->repaint();
}

void MonitorView::apply(QScrollBar* bar, const BarSetting& setting) {
  // Signals are blocked so that changing the range and value feeds nothing back into the scrolling
  // handlers.
  const QSignalBlocker block(bar);
  bar->setEnabled(setting.enabled);
  if (!setting.enabled) return;
  // The bar runs from 0 to `max` with a page of `page`: its last position
  // shows the last page.
  bar->setRange(0, std::max(0, setting.max - setting.page + 1));
  bar->setPageStep(setting.page);
  bar->setSingleStep(1);
  bar->setValue(setting.position);
}

void MonitorView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(font());
  const RingPosition at = document_.position();
  const QFontMetrics metrics(font());
  const ScreenMetrics screen{viewport()->width(), viewport()->height(), metrics.averageCharWidth(),
                             metrics.lineSpacing()};
  const DocumentState doc{at.count, document_.monitoring(), document_.changed(),
                          document_.last_count()};
  // When ViewState draws nothing, the lines stay empty and neither drawn_at_ nor the last count
  // changes.
  const Drawing drawing = state_.draw(doc, screen);
  drawn_lines_.clear();
  if (!drawing.draws) return;
  drawn_at_ = at;
  // Changed is cleared only when the drawing followed the newest record, so a view scrolled away
  // keeps the flag set.
  if (drawing.followed) document_.clear_changed();
  if (drawing.vertical) apply(verticalScrollBar(), *drawing.vertical);
  if (drawing.horizontal) apply(horizontalScrollBar(), *drawing.horizontal);
  for (int row = 0; row < drawing.lines; ++row) {
    const std::string record = document_.record(at, drawing.first + row);
    // Horizontal scrolling cuts the first drawing.left bytes, so a record no longer than that
    // shows as an empty row.
    const QString text = display_text(record.size() > static_cast<std::size_t>(drawing.left)
                                          ? record.substr(static_cast<std::size_t>(drawing.left))
                                          : std::string());
    painter.drawText(0, row * screen.line_height + metrics.ascent(), text);
    drawn_lines_.append(text);
  }
  // The count is stored last, so the next change test compares against the count this drawing
  // used.
  document_.set_last_count(at.count);
}

void MonitorView::keyPressEvent(QKeyEvent* event) {
  Key key;
  switch (event->key()) {
    case Qt::Key_PageUp:
      key = Key::page_up;
      break;
    case Qt::Key_PageDown:
      key = Key::page_down;
      break;
    case Qt::Key_End:
      key = Key::end;
      break;
    case Qt::Key_Home:
      key = Key::home;
      break;
    case Qt::Key_Left:
      key = Key::left;
      break;
    case Qt::Key_Up:
      key = Key::up;
      break;
    case Qt::Key_Right:
      key = Key::right;
      break;
    case Qt::Key_Down:
      key = Key::down;
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  state_.key(key);
  repaint_now();
}

void MonitorView::on_bar_action(bool vertical, int action) {
  QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
  const Scroll code = scroll_of(action);
  if (vertical) {
    state_.vertical_scroll(code, bar->sliderPosition());
  } else {
    state_.horizontal_scroll(code, bar->sliderPosition());
  }
  // The bar shows what the state chose, not its own step.
  bar->setSliderPosition(vertical ? state_.top() : state_.left());
  repaint_now();
}

void MonitorView::toggle_monitoring() {
  document_.toggle_monitoring();
}

void MonitorView::clear_monitoring() {
  // The state is reset and the bars are disabled before the ring is cleared; the repaint is only
  // scheduled.
  state_.clear();
  verticalScrollBar()->setEnabled(false);
  horizontalScrollBar()->setEnabled(false);
  document_.clear();
  viewport()->update();
}

void MonitorView::save_as() {
  const auto file = prompts().save_file_name(this);
  if (!file) return;
  // One position is used for the whole save, so every record is read in the same order even while
  // new ones arrive.
  const RingPosition at = document_.position();
  const SaveResult result =
      save_records(*file, at.count, document_.capacity(), document_.device_log(),
                   [&](int display) { return document_.record(at, display); });
  if (result == SaveResult::not_made) prompts().show_message(this, kMakeFileFailed);
  if (result == SaveResult::not_written) prompts().show_message(this, kSaveFileFailed);
}

int MonitorView::print_pages(QPrinter& printer) {
  const QFontMetrics metrics(QFont(), &printer);
  // Three lines per page are held back. For example, a page 3300 units high with 50-unit lines
  // holds 66 - 3 = 63 record lines, and 130 drawn records need (130 + 62) / 63 = 3 pages.
  print_lines_per_page_ = printer.height() / std::max(1, metrics.height()) - 3;
  const int last_count = document_.last_count();
  return print_lines_per_page_ > 0 && last_count > 0
             ? (last_count + print_lines_per_page_ - 1) / print_lines_per_page_
             : 0;
}

int MonitorView::print(QPrinter& printer) {
  const int pages = print_pages(printer);
  if (pages == 0) return 0;
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  painter.setFont(QFont());
  const QFontMetrics metrics(painter.font(), &printer);
  const int line_height = std::max(1, metrics.height());
  const int last_count = document_.last_count();
  int first_page = 1;
  int last_page = pages;
  // A range from the printer is clamped to 1..pages; a 0 means the printer has no range set.
  if (printer.fromPage() > 0) first_page = std::max(1, printer.fromPage());
  if (printer.toPage() > 0) last_page = std::min(pages, printer.toPage());
  int printed = 0;
  for (int page = first_page; page <= last_page; ++page) {
    if (printed > 0) printer.newPage();
    char heading[64];
    std::snprintf(heading, sizeof heading, kPageHeading.data(), page);
    painter.drawText(0, metrics.ascent(), QString::fromLatin1(heading));
    const int first = (page - 1) * print_lines_per_page_;
    for (int i = first;
         i < page * print_lines_per_page_ && i < document_.capacity() && i < last_count; ++i) {
      const int line = i - first + 2;
      painter.drawText(0, line * line_height + metrics.ascent(),
                       display_text(document_.record(drawn_at_, i)));
    }
    ++printed;
  }
  painter.end();
  return printed;
}

}  // namespace commmonitor
