#include "window_fit.h"

#include <QEvent>
#include <QFileDialog>
#include <QTreeView>
#include <QComboBox>
#include <QListView>
#include <QSplitter>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QHeaderView>
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <optional>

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
    total += header->sectionSize(c);  // never below the header's least section
  }
  // Room for the vertical scroll bar as the style draws it: before the
  // list is first shown, the bar's own size hint may be smaller.
  QScrollBar* bar = list->verticalScrollBar();
  const int bar_width = std::max(bar->sizeHint().width(), bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar));
  list->setMinimumWidth(total + 2 * list->frameWidth() + bar_width);
}

void widen_to_contents(QAbstractItemView* list, QHeaderView* header, std::initializer_list<int> columns) {
  if (list->model() == nullptr) return;
  const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (int c : columns) {
    if (c < 0 || c >= header->count() || header->isSectionHidden(c)) continue;
    int needed = header->fontMetrics().horizontalAdvance(list->model()->headerData(c, Qt::Horizontal).toString()) + margin;
    const int rows = std::min(list->model()->rowCount(list->rootIndex()), 1000);
    for (int r = 0; r < rows; ++r) {
      needed = std::max(needed, list->sizeHintForIndex(list->model()->index(r, c, list->rootIndex())).width());
    }
    if (header->sectionSize(c) < needed) header->resizeSection(c, needed);
  }
}

namespace {

// Moves its window into the available screen area while it opens: from
// its showing until it has been seen inside with its frame known (or a
// few geometry changes later, where a platform draws no frame).
class ScreenKeeper final : public QObject {
 public:
  explicit ScreenKeeper(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("screen keeper"));
    window->installEventFilter(this);
    // A frame the manager adds tells the window nothing: while it opens,
    // it is looked at now and then too (for a few seconds at most).
    look_.setInterval(kLookMs);
    connect(&look_, &QTimer::timeout, this, [this] {
      if (!opening_ || ++looks_ > kLooks) {
        look_.stop();
        if (opening_) set_opening(false);
        return;
      }
      place();
    });
  }
  void open_at(QPoint frame_top_left) { wanted_ = frame_top_left; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    switch (event->type()) {
      case QEvent::Show:
        set_opening(true);
        changes_ = 0;
        place();
        break;
      case QEvent::Move:
        if (opening_) {
          ++changes_;
          place();
        }
        break;
      // A window that grows after it opened (its lists filled) may be put
      // back where it first was, frame and all off the screen: it opens
      // anew then. A window the user moves keeps its place.
      case QEvent::Resize:
        if (opening_) {
          ++changes_;
          place();
        } else if (window_->isVisible() && !on_screen()) {
          set_opening(true);
          place();
        }
        break;
      // A window manager frames a window without moving it (no move comes
      // then): it is looked at again when it is activated or painted.
      case QEvent::WindowActivate:
      case QEvent::Paint:
        if (opening_) place();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static constexpr int kChangesWatched = 8;

  void place() {
    const QScreen* screen = window_->screen();
    if (screen == nullptr) return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window_->frameGeometry();
    QPoint wanted = wanted_.value_or(frame.topLeft());
    wanted.setX(std::max(room.left(), std::min(wanted.x(), room.right() + 1 - frame.width())));
    wanted.setY(std::max(room.top(), std::min(wanted.y(), room.bottom() + 1 - frame.height())));
    const bool framed = frame != window_->geometry();
    // A reading taken while the manager frames the window is no place to
    // move from or to settle at: a move asked on it comes back after the
    // window was seen in its place, a title bar off.
    if (framed && !frame_known()) return;
    if (wanted != frame.topLeft()) {
      window_->move(wanted);
    } else if (framed || (!frames_drawn() && changes_ >= kChangesWatched)) {
      set_opening(false);
    }
  }

  // Whether the frame read now lies around the window as a frame does.
  // While the manager frames it, the window reads for a moment with its
  // inside at its new frame's corner, (0,0), or with a frame whose size
  // is known before its corner is. An inside at (0,0) is also where the
  // manager really puts a window asked to stand at the screen's corner
  // before its frame was known: that reading is taken once it has stayed.
  bool frame_known() {
    const QRect frame = window_->frameGeometry();
    const QRect inside = window_->geometry();
    if (!frame.contains(inside) || frame.topLeft() == inside.topLeft()) {
      corner_seen_.invalidate();
      return false;
    }
    if (inside.topLeft() != QPoint(0, 0)) {
      corner_seen_.invalidate();
      return true;
    }
    if (!corner_seen_.isValid()) corner_seen_.start();
    return corner_seen_.elapsed() >= kCornerStaysMs;
  }

  bool on_screen() const {
    const QScreen* screen = window_->screen();
    return screen == nullptr || screen->availableGeometry().contains(window_->frameGeometry());
  }

  // Whether the platform puts frames around windows: where it does, the
  // window is watched until its frame is known.
  static bool frames_drawn() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
  }

  // Told on the window too, for whoever waits until it has its place.
  void set_opening(bool opening) {
    opening_ = opening;
    window_->setProperty(kOpeningProperty, opening);
    if (opening && frames_drawn()) {
      looks_ = 0;
      look_.start();
    } else if (!opening) {
      look_.stop();
    }
  }

  static constexpr int kLookMs = 50;
  static constexpr int kCornerStaysMs = 200;
  static constexpr int kLooks = 100;

  QWidget* window_;
  std::optional<QPoint> wanted_;
  QTimer look_;
  QElapsedTimer corner_seen_;
  int looks_ = 0;
  bool opening_ = false;
  int changes_ = 0;
};

ScreenKeeper* keeper_of(QWidget* window) {
  auto* keeper = window->findChild<ScreenKeeper*>(QStringLiteral("screen keeper"), Qt::FindDirectChildrenOnly);
  return keeper != nullptr ? keeper : new ScreenKeeper(window);
}

}  // namespace

void keep_on_screen(QWidget* window) { keeper_of(window); }

void fit_file_dialog(QFileDialog* dialog) {
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  // The dialog's parts are the toolkit's own, found by their names.
  auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (files == nullptr || files->model() == nullptr) return;
  auto fit = [files, dialog] {
    constexpr int kLeastNameWidth = 120;
    int missing = 0;
    // The places at its side as wide as their names.
    auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    if (places != nullptr && places->model() != nullptr && splitter != nullptr && splitter->count() == 2) {
      int wanted = 0;
      for (int r = 0; r < places->model()->rowCount(); ++r) {
        wanted = std::max(wanted, places->sizeHintForIndex(places->model()->index(r, 0)).width());
      }
      wanted += 2 * places->frameWidth() + places->verticalScrollBar()->sizeHint().width();
      QList<int> sizes = splitter->sizes();
      if (sizes[0] < wanted) {
        const int taken = std::min(wanted - sizes[0], std::max(0, sizes[1] - kLeastNameWidth));
        missing = std::max(missing, wanted - sizes[0] - taken);
        sizes[0] += taken;
        sizes[1] -= taken;
        splitter->setSizes(sizes);
      }
    }
    // The list's columns of sizes, kinds and dates as wide as they show,
    // the names in what they leave (down to a least width).
    QHeaderView* header = files->header();
    if (header->count() > 1) {
      header->setStretchLastSection(false);
      header->setSectionResizeMode(0, QHeaderView::Stretch);
      header->setMinimumSectionSize(std::min(header->minimumSectionSize(), kLeastNameWidth));
      for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
      int others = 0;
      for (int c = 1; c < header->count(); ++c) others += header->isSectionHidden(c) ? 0 : header->sectionSize(c);
      missing = std::max(missing, kLeastNameWidth + others - files->viewport()->width());
    }
    // The folder's box as wide as its path.
    if (auto* folder = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
      missing = std::max(missing, folder->sizeHint().width() - folder->width());
    }
    // Where the dialog is too narrow for that, it grows as far as the
    // screen lets it (and is fitted again at its new width).
    if (missing > 0 && dialog->isVisible() && dialog->screen() != nullptr) {
      const int widest = dialog->screen()->availableGeometry().width() - (dialog->frameGeometry().width() - dialog->width());
      if (dialog->width() < widest) dialog->resize(std::min(widest, dialog->width() + missing), dialog->height());
    }
  };
  QObject::connect(files->model(), &QAbstractItemModel::rowsInserted, files, fit, Qt::QueuedConnection);
  // The dialog puts back the widths it kept from its last use as it shows.
  class Refit final : public QObject {
   public:
    Refit(QObject* parent, std::function<void()> act) : QObject(parent), act_(std::move(act)) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
        QTimer::singleShot(0, this, act_);
      }
      return false;
    }

   private:
    std::function<void()> act_;
  };
  dialog->installEventFilter(new Refit(files, fit));
  // Wide enough from the start for the places, the names and the dates.
  constexpr int kOpeningWidth = 760;
  if (dialog->width() < kOpeningWidth) dialog->resize(kOpeningWidth, std::max(dialog->height(), dialog->sizeHint().height()));
  fit();
}

void open_at_top_left(QWidget* window) {
  if (const QScreen* screen = window->screen()) open_at(window, screen->availableGeometry().topLeft());
}

void open_at(QWidget* window, QPoint frame_top_left) {
  // Asked for again once the frame is known: a window manager may put the
  // window's inside where its frame was meant to go.
  keeper_of(window)->open_at(frame_top_left);
  window->move(frame_top_left);
}

QPoint frame_top_left(const QWidget* window) { return window->frameGeometry().topLeft(); }

}  // namespace plcresources
