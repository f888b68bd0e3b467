#include "window_fit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QWidget>
#include <algorithm>

namespace plcresources {

int caption_width(const QWidget* window) {
  QFont bold = window->font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + kTitleBarExtra;
}

namespace {

// Widens its window to the caption's width when it shows and whenever its
// caption changes; the layout's own minimum stays as the layout made it.
class CaptionFit final : public QObject {
 public:
  explicit CaptionFit(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("caption fit"));
    window->installEventFilter(this);
  }
  void apply() const {
    const int needed = caption_width(window_);
    if (window_->width() < needed) window_->resize(needed, window_->height());
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange)) {
      apply();
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

void fit_caption(QWidget* window) {
  if (auto* box = qobject_cast<QMessageBox*>(window)) {
    // A message box sizes itself to its text and buttons: a row of the
    // caption's width under them keeps it wide enough.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
      grid->addItem(new QSpacerItem(caption_width(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                    grid->rowCount(), 0, 1, grid->columnCount());
    }
    return;
  }
  auto* fit = window->findChild<CaptionFit*>(QStringLiteral("caption fit"), Qt::FindDirectChildrenOnly);
  if (fit == nullptr) fit = new CaptionFit(window);
  if (window->isVisible()) fit->apply();
}

void fit_columns(QTableView* list, int margin, int least) {
  QHeaderView* header = list->horizontalHeader();
  // The headings stay in the list's font: a heading drawn bold for the
  // selected row would no longer fit its column.
  header->setHighlightSections(false);
  const int header_margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  int total = 0;
  for (int c = 0; c < header->count(); ++c) {
    if (header->isSectionHidden(c)) continue;
    const QString title = list->model() != nullptr ? list->model()->headerData(c, Qt::Horizontal).toString() : QString();
    int widest = 0;
    for (const QString& line : title.split(QLatin1Char('\n'))) {
      widest = std::max(widest, header->fontMetrics().horizontalAdvance(line));
    }
    const int width = std::max(least, widest + std::max(header_margin, margin));
    header->resizeSection(c, width);
    total += width;
  }
  list->setMinimumWidth(total + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width());
}

}  // namespace plcresources
