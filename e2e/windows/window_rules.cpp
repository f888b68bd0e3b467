/*
 * Holds the rules a shown window is checked against, each a free function that looks at the live
 * widget tree and returns findings as a rule name plus a readable detail. check_window runs five
 * of them (screen fit, control placement, texts, language, focus) and joins their findings in that
 * order. check_line_list and check_natural_size are not part of it and must be called on their
 * own. The helpers pick out the controls the user sees, skipping toolkit-internal widgets, size
 * grips and the inner parts of composite controls, and describe() names a widget by its path up to
 * its window for each finding.
 */
#include "window_rules.h"

#include "window_fit.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>
#include <string_view>

#include "editorshared/qt/list_window.h"
#include "editorshared/qt/qt_text.h"
#include "platform/text.h"

namespace windows_test {
namespace {

// A list shows at least this many rows.
constexpr int kListRowsShown = 4;

// Converts to UTF-8 so Japanese text keeps its characters in the findings' std::string details.
std::string text_of(const QString& text) { return text.toStdString(); }

// Widgets whose children are the toolkit's own parts (a list's viewport and
// scroll bars, a combo box's edit, a tool bar's buttons): they are laid out
// and clipped by their owner, which the rules check as one control.
bool is_composite(const QWidget* w) {
  // qobject_cast yields null when the widget is not of that class, so any one match marks the
  // widget as composite: scroll areas (lists, tables, text edits), combo and spin boxes, tab,
  // tool, menu and status bars.
  return qobject_cast<const QAbstractScrollArea*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(w) != nullptr || qobject_cast<const QTabBar*>(w) != nullptr ||
         qobject_cast<const QToolBar*>(w) != nullptr || qobject_cast<const QMenuBar*>(w) != nullptr ||
         qobject_cast<const QStatusBar*>(w) != nullptr;
}

// The window's own handles, drawn over its corner by design.
bool is_chrome(const QWidget* w) { return qobject_cast<const QSizeGrip*>(w) != nullptr; }

// The controls of `window` that the user sees: shown, not windows of their
// own, not a part of a composite control.
std::vector<QWidget*> shown_controls(QWidget* window) {
  // Collects every visible descendant that is a control of its own; the result is what placement,
  // text and English-language checks walk.
  std::vector<QWidget*> out;
  // findChildren is recursive, so grandchildren inside group boxes and plain containers are
  // visited too.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // isVisibleTo asks whether the widget would show when the window shows, so it holds even
    // before the window is on screen; child windows (dialogs parented here) are left to their own
    // checks.
    if (w->isWindow() || !w->isVisibleTo(window)) continue;
    // Object names beginning "qt_" mark widgets the toolkit makes for itself.
    if (w->objectName().startsWith("qt_") || is_chrome(w)) continue;
    bool inside_composite = false;
    // Walks up the ancestors as far as the window; a composite or a nested window anywhere on the
    // way drops the widget. For example the line edit inside an editable combo box is dropped,
    // while the combo box itself is kept.
    for (QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
      if (is_composite(p) || p->isWindow()) {
        inside_composite = true;
        break;
      }
    }
    if (!inside_composite) out.push_back(w);
  }
  return out;
}

// Removes mnemonic markers the way the toolkit draws them. For example "Save && &Quit" becomes
// "Save \x01 &Quit", then "Save \x01 Quit", then "Save & Quit".
QString plain(QString text) {
  // "&&" shows one "&"; a single "&" marks the mnemonic and shows nothing.
  text.replace("&&", "\x01");
  text.remove('&');
  text.replace('\x01', '&');
  return text;
}

// The widest line of `text` in the widget's font.
int text_width(const QWidget* w, const QString& text) {
  int widest = 0;
  // Each line is measured in the widget's own font after plain() removes the markers; empty text
  // gives 0.
  for (const QString& line : plain(text).split('\n')) widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
  return widest;
}

void add(std::vector<Finding>& out, const char* rule, const std::string& detail) {
  out.push_back({rule, detail});
}

// The texts a control shows.
QStringList shown_texts(QWidget* w) {
  // The branches are not exclusive, so a widget of several of these classes adds the texts of
  // each. For a combo box both the current text and every entry are taken.
  QStringList texts;
  if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
  if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) texts << edit->text() << edit->placeholderText();
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    texts << combo->currentText();
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  }
  if (auto* tabs = qobject_cast<QTabBar*>(w)) {
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
  }
  if (auto* view = qobject_cast<QAbstractItemView*>(w); view != nullptr && view->model() != nullptr) {
    const QAbstractItemModel* model = view->model();
    for (int c = 0; c < model->columnCount(); ++c) texts << model->headerData(c, Qt::Horizontal).toString();
    // Only the first 50 rows of a model are read, which bounds the cost on large lists; the column
    // headings are always read.
    const int rows = std::min(model->rowCount(), 50);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < model->columnCount(); ++c) texts << model->index(r, c).data().toString();
    }
  }
  // Reaches one level down: each top-level menu title and the items of its menu, not submenus
  // below them.
  if (auto* bar = qobject_cast<QMenuBar*>(w)) {
    for (QAction* menu : bar->actions()) {
      texts << menu->text();
      if (menu->menu() == nullptr) continue;
      for (QAction* item : menu->menu()->actions()) texts << item->text();
    }
  }
  if (auto* tools = qobject_cast<QToolBar*>(w)) {
    for (QAction* action : tools->actions()) {
      // Separators are skipped, and so are hidden actions, which show no button.
      if (!action->isSeparator() && action->isVisible()) texts << action->iconText();
    }
  }
  if (auto* status = qobject_cast<QStatusBar*>(w)) texts << status->currentMessage();
  return texts;
}

// Reports each shown heading of a header view that is narrower than its title needs, measured as
// the style draws it.
void check_header(QHeaderView* header, std::vector<Finding>& out) {
  if (header == nullptr || !header->isVisible() || header->model() == nullptr) return;
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const int mark = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
  // A heading of the selected row's column is drawn bold where sections
  // are highlighted.
  QFont font = header->font();
  // Measuring bold whenever sections can highlight covers the widest the heading can get.
  font.setBold(header->highlightSections());
  const QFontMetrics metrics(font);
  for (int i = 0; i < header->count(); ++i) {
    if (header->isSectionHidden(i)) continue;
    const QString title = header->model()->headerData(i, header->orientation()).toString();
    int widest = 0;
    for (const QString& line : title.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    // For example a 60 pixel title with a 4 pixel margin needs 68; if its column holds the sort
    // mark of 10 pixels it needs 82, and a section of 80 gives a finding.
    int needed = widest + 2 * margin;
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i) needed += mark + margin;
    if (needed > header->sectionSize(i)) {
      add(out, "no text is cut",
          describe(header) + ": column heading \"" + text_of(title) + "\" needs " + std::to_string(needed) +
              " pixels, has " + std::to_string(header->sectionSize(i)));
    }
  }
}

// Every cell the list shows (the rows in its viewport, the columns not
// hidden) has the room its text and marks need: a cell cut to "…", or to
// a sliver of a column that only looks hidden, shows the user nothing
// readable. One finding per column, for its first cut cell.
void check_cells(QAbstractItemView* view, QHeaderView* header, std::vector<Finding>& out) {
  const QAbstractItemModel* model = view->model();
  if (model == nullptr) return;
  const QRect shown = view->viewport()->rect();
  // At most 500 rows are looked at, and of those only the ones the viewport shows.
  const int rows = std::min(model->rowCount(view->rootIndex()), 500);
  for (int c = 0; c < model->columnCount(view->rootIndex()); ++c) {
    if (header != nullptr && header->isSectionHidden(c)) continue;
    for (int r = 0; r < rows; ++r) {
      const QModelIndex index = model->index(r, c, view->rootIndex());
      const QRect cell = view->visualRect(index);
      // Cells scrolled out of view, up or sideways, are not judged; only what the user sees now
      // counts.
      if (!cell.intersects(shown)) continue;
      const QString text = index.data(Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      // The view's size hint for the cell takes in the text together with any icon or check mark
      // the delegate draws.
      const int needed = view->sizeHintForIndex(index).width();
      // A list the user can scroll sideways shows the rest of a long line
      // (a path) on demand: such a line is cut only when its own cell is
      // narrower than its text.
      const QScrollBar* sideways = view->horizontalScrollBar();
      const bool scrolls = view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && sideways != nullptr &&
                           sideways->maximum() > sideways->minimum();
      // Without sideways scrolling only the part of the cell inside the viewport counts. For
      // example a cell from x 300 to 500 in a 400 pixel wide viewport has 100 pixels.
      const int has = scrolls ? cell.width()
                              : cell.intersected(QRect(shown.left(), cell.top(), shown.width(), cell.height())).width();
      if (needed > has) {
        const QString heading = model->headerData(c, Qt::Horizontal).toString();
        add(out, "no text is cut",
            describe(view) + ": the cell \"" + text_of(text) + "\" of row " + std::to_string(r + 1) +
                " in column \"" + text_of(heading) + "\" needs " + std::to_string(needed) + " pixels, has " +
                std::to_string(has));
        // Stops at the first cut cell of this column, so each column gives at most one finding.
        break;
      }
    }
  }
}

// Headed views (tables and trees) and plain list views get their cells checked. Any other item
// view skips that step but still gets the header and row-count checks below.
void check_list(QAbstractItemView* view, std::vector<Finding>& out) {
  QHeaderView* header = nullptr;
  if (auto* table = qobject_cast<QTableView*>(view)) header = table->horizontalHeader();
  if (auto* tree = qobject_cast<QTreeView*>(view)) header = tree->header();
  if (header != nullptr || qobject_cast<QListView*>(view) != nullptr) check_cells(view, header, out);
  if (header != nullptr && header->isVisible()) {
    check_header(header, out);
    // length() is the sum of the shown sections; columns wider than the viewport need sideways
    // scrolling to be seen at all.
    if (header->length() > view->viewport()->width()) {
      add(out, "lists show their columns",
          describe(view) + ": columns take " + std::to_string(header->length()) + " pixels, the list shows " +
              std::to_string(view->viewport()->width()));
    }
  }
  // Row height is one font line plus 6 pixels, or the first row's real height if that is taller.
  // For example a 15 pixel line spacing gives 21, four rows need 84, and a 70 pixel viewport is
  // reported as showing 3 rows.
  int row = view->fontMetrics().lineSpacing() + 6;
  if (view->model() != nullptr && view->model()->rowCount() > 0) {
    row = std::max(row, view->visualRect(view->model()->index(0, 0)).height());
  }
  if (view->viewport()->height() < kListRowsShown * row) {
    add(out, "lists show their rows",
        describe(view) + ": shows " + std::to_string(view->viewport()->height() / std::max(row, 1)) +
            " rows, fewer than " + std::to_string(kListRowsShown));
  }
}

// Computes the width a push button needs from its text and the style's metrics, in place of its
// size hint.
int push_button_needs(QPushButton* button) {
  const QStyle* style = button->style();
  // As the style sizes a button: the text, one button margin and the frame
  // on both sides.
  int needed = text_width(button, button->text()) + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  // An icon adds its own width plus 4 pixels of gap.
  if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
  return needed;
}

}  // namespace

// Looks for characters in the Unicode blocks of CJK symbols and kana, CJK ideographs (extension A
// and the unified block), compatibility ideographs, and half- and full-width forms. It checks
// UTF-16 units one by one, so characters outside the basic plane arrive as surrogate halves and
// never match.
bool has_japanese(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
        (u >= 0xFF00 && u <= 0xFFEF)) {
      return true;
    }
  }
  return false;
}

// Builds a path from the widget's window down to the widget itself, each step being the class name
// plus any object name, such as QDialog "find" / QGroupBox / QPushButton "ok". The walk stops at
// the first window it meets.
std::string describe(const QWidget* widget) {
  std::string path;
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    std::string part = w->metaObject()->className();
    if (!w->objectName().isEmpty()) part += " \"" + w->objectName().toStdString() + "\"";
    path = path.empty() ? part : part + " / " + path;
    if (w->isWindow()) break;
  }
  return path;
}

// A window with a native platform window gets its client geometry grown by the frame margins the
// platform reports. Other widgets, or a window not yet made native, fall back to frameGeometry().
QRect frame_geometry(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  if (!window->isWindow() || handle == nullptr || handle->handle() == nullptr) return window->frameGeometry();
  return window->geometry().marginsAdded(handle->frameMargins());
}

// Gives at most one finding. Size is checked first, so a 1100x700 frame on a 1024x768 screen is
// reported as too large rather than as off the screen; position is judged only when the size fits.
std::vector<Finding> check_fits(QWidget* window, const QRect& screen) {
  std::vector<Finding> out;
  const QRect frame = frame_geometry(window);
  if (frame.width() > screen.width() || frame.height() > screen.height()) {
    add(out, "fits the screen",
        std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + " is larger than " +
            std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
  } else if (!screen.contains(frame)) {
    add(out, "fits the screen",
        "placed at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + ", partly off the screen");
  }
  return out;
}

// Checks the layout of the shown controls: each lies inside its parent, each group box holds
// something, and siblings do not overlap.
std::vector<Finding> check_placement(QWidget* window) {
  std::vector<Finding> out;
  const std::vector<QWidget*> controls = shown_controls(window);
  for (QWidget* w : controls) {
    QWidget* parent = w->parentWidget();
    if (parent == nullptr) continue;
    // geometry() is relative to the parent, so it is compared against the parent's own rectangle
    // at the origin.
    if (!QRect(QPoint(0, 0), parent->size()).contains(w->geometry())) {
      add(out, "controls lie inside their parents", describe(w) + " reaches outside " + describe(parent));
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
      bool members = false;
      // Only direct children count; a group whose controls sit inside a visible inner widget
      // counts that widget as its member.
      for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        members = members || (!child->isWindow() && child->isVisibleTo(window));
      }
      if (!members) add(out, "controls lie inside their groups", describe(w) + " holds no control");
    }
  }
  // Siblings, by parent.
  std::vector<QWidget*> parents{window};
  for (QWidget* w : controls) parents.push_back(w);
  for (QWidget* parent : parents) {
    if (is_composite(parent) && parent != window) continue;
    std::vector<QWidget*> children;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isWindow() && child->isVisibleTo(window) && !child->objectName().startsWith("qt_") &&
          !is_chrome(child)) {
        children.push_back(child);
      }
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
      for (std::size_t j = i + 1; j < children.size(); ++j) {
        // Every pair is compared once (j after i), so each overlap gives one finding; the cost
        // grows with the square of the sibling count.
        if (children[i]->geometry().intersects(children[j]->geometry())) {
          add(out, "controls do not overlap", describe(children[i]) + " overlaps " + describe(children[j]));
        }
      }
    }
  }
  return out;
}

std::vector<Finding> check_texts(QWidget* window) {
  std::vector<Finding> out;
  const QString caption = window->windowTitle();
  if (caption.trimmed().isEmpty()) {
    add(out, "windows have a caption", describe(window) + " has none");
  } else {
    // A caption that is not blank must fit the window's outer width, including the frame, as
    // window_fit measures it.
    const int needed = plcresources::caption_width(window);
    const int width = frame_geometry(window).width();
    if (needed > width) {
      add(out, "no text is cut",
          "the caption \"" + text_of(caption) + "\" needs a window " + std::to_string(needed) + " pixels wide, it is " +
              std::to_string(width));
    }
  }
  for (QWidget* w : shown_controls(window)) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // A label with a frame is treated as a field for a value, which may be empty without a
      // finding.
      const bool value_field = label->frameShape() != QFrame::NoFrame;
      // The toolkit's own dialogs keep empty labels for warnings they may
      // show; they show the user nothing wrong.
      const bool toolkit_part = window->inherits("QFileDialog") || window->inherits("QPrintDialog") ||
                                window->inherits("QPageSetupDialog") || window->inherits("QPrintPreviewDialog");
      if (label->text().trimmed().isEmpty() && label->pixmap().isNull() && !value_field && !toolkit_part) {
        add(out, "labels have text", describe(w) + " shows nothing");
      } else if (!label->text().isEmpty()) {
        // A wrapped label is cut when the height it needs at its width is more than it has. An
        // unwrapped one is cut when it is too narrow for its hint, or lower than its minimum hint.
        const bool cut = label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                           : label->sizeHint().width() > label->width() ||
                                                 label->minimumSizeHint().height() > label->height();
        if (cut) {
          add(out, "no text is cut",
              describe(w) + ": \"" + text_of(label->text()) + "\" needs " + std::to_string(label->sizeHint().width()) +
                  "x" + std::to_string(label->sizeHint().height()) + ", has " + std::to_string(label->width()) + "x" +
                  std::to_string(label->height()));
        }
      }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (button->text().trimmed().isEmpty() && button->icon().isNull()) {
        add(out, "buttons have text", describe(w) + " shows nothing");
        // A blank button gets no size check; the continue also skips the other branches.
        continue;
      }
      // A button that shows only its icon has no text to cut.
      if (button->text().isEmpty()) continue;
      int needed = button->sizeHint().width();
      // Push buttons use push_button_needs in place of their size hint; other buttons, such as
      // check and radio buttons, keep their hint.
      if (auto* push = qobject_cast<QPushButton*>(button)) needed = push_button_needs(push);
      if (needed > button->width()) {
        add(out, "no text is cut",
            describe(w) + ": \"" + text_of(button->text()) + "\" needs " + std::to_string(needed) + " pixels, has " +
                std::to_string(button->width()));
      }
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      if (group->title().trimmed().isEmpty()) {
        add(out, "groups have a title", describe(w) + " has none");
      } else if (text_width(group, group->title()) + 16 > group->width()) {
        add(out, "no text is cut", describe(w) + ": the title \"" + text_of(group->title()) + "\" is wider than the group");
      }
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      if (combo->sizeHint().width() > combo->width()) {
        add(out, "no text is cut",
            describe(w) + ": its entries need " + std::to_string(combo->sizeHint().width()) + " pixels, it has " +
                std::to_string(combo->width()));
      }
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      // Any item view, lists, tables and trees alike, goes through the column, cell and row
      // checks.
      check_list(view, out);
    }
  }
  return out;
}

std::vector<Finding> check_language(QWidget* window, Language language) {
  std::vector<Finding> out;
  // An English run reports every text holding Japanese, in the caption and in each shown control,
  // one finding per text.
  if (language == Language::english) {
    QStringList texts{window->windowTitle()};
    std::vector<std::pair<QWidget*, QStringList>> shown{{window, texts}};
    for (QWidget* w : shown_controls(window)) shown.emplace_back(w, shown_texts(w));
    for (const auto& [w, list] : shown) {
      for (const QString& text : list) {
        if (has_japanese(text)) {
          add(out, "an English run shows no Japanese", describe(w) + ": \"" + text_of(text) + "\"");
        }
      }
    }
    return out;
  }
  if (auto* box = qobject_cast<QMessageBox*>(window)) {
    for (QAbstractButton* button : box->buttons()) {
      const QString text = plain(button->text()).trimmed();
      // In a Japanese run a message box button must show Japanese, or be exactly "OK" once its
      // mnemonic is removed.
      if (!has_japanese(text) && text != "OK") {
        add(out, "a Japanese run's boxes answer in Japanese", describe(button) + ": \"" + text_of(text) + "\"");
      }
    }
  }
  // The toolkit's own dialogs speak the run's language too: the file and
  // folder choosers, print, page set-up and print preview.
  const bool toolkit_dialog = window->inherits("QFileDialog") || window->inherits("QPrintDialog") ||
                              window->inherits("QPageSetupDialog") || window->inherits("QPrintPreviewDialog");
  if (toolkit_dialog) {
    bool japanese = false;
    QString sample;
    // Unlike shown_controls this looks inside composites as well, so the texts of a chooser's
    // lists and combo boxes count. The first text that is not blank is kept as a sample for the
    // finding.
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(window)) continue;
      for (const QString& text : shown_texts(w)) {
        japanese = japanese || has_japanese(text);
        if (sample.isEmpty() && !text.trimmed().isEmpty()) sample = text;
      }
    }
    for (QAction* action : window->findChildren<QAction*>()) japanese = japanese || has_japanese(action->text());
    // One finding per toolkit dialog, given only when none of its texts or actions holds Japanese.
    // A Japanese run checks nothing for windows that are neither message boxes nor toolkit
    // dialogs.
    if (!japanese) {
      add(out, "a Japanese run's boxes answer in Japanese",
          describe(window) + ": the toolkit's dialog shows no Japanese (\"" + text_of(sample) + "\" ...)");
    }
  }
  return out;
}

std::vector<Finding> check_focus(QWidget* window) {
  std::vector<Finding> out;
  // A window that is not active gives this single finding and skips the focus check below.
  if (QApplication::activeWindow() != window) {
    add(out, "the window takes the keyboard focus", "it is not the active window");
    return out;
  }
  // A window with controls that take the keyboard gives it to one of them.
  bool takes_keys = false;
  // Any visible, enabled, non-window descendant whose focus policy includes Tab focus means the
  // window can take keys.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    takes_keys = takes_keys || (!w->isWindow() && w->isVisibleTo(window) && w->isEnabled() &&
                                (w->focusPolicy() & Qt::TabFocus) != 0);
  }
  QWidget* focus = QApplication::focusWidget();
  if (takes_keys && (focus == nullptr || focus->window() != window)) {
    add(out, "the window takes the keyboard focus",
        focus == nullptr ? std::string("no control has it") : "it is in " + describe(focus));
  }
  return out;
}

std::vector<Finding> check_line_list(QWidget* window, std::size_t visible_columns) {
  std::vector<Finding> out;
  // Removes trailing spaces only; a line of spaces alone becomes empty.
  const auto trimmed = [](std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  };
  for (QListWidget* list : window->findChildren<QListWidget*>()) {
    if (!list->isVisibleTo(window)) continue;
    // One finding per list, for its first line that breaks the rule.
    for (int row = 0; row < list->count(); ++row) {
      // Only rows that carry the whole line under kWholeLineRole are judged; other rows are
      // skipped.
      const QVariant whole_line = list->item(row)->data(editorshared::kWholeLineRole);
      if (!whole_line.isValid()) continue;
      const std::string whole = editorshared::from_qt(whole_line.toString());
      const std::string shown = editorshared::from_qt(list->item(row)->text());
      const std::string_view visible = platform::cut_cp932(whole, visible_columns);
      // Sizes are byte counts of the converted strings. For example, when visible is "ABC", a
      // shown "ABCDE" leaves "DE" past it and gives a finding, while "ABC  " leaves only spaces
      // and passes.
      const std::string_view past =
          shown.size() > visible.size() ? trimmed(std::string_view(shown).substr(visible.size())) : std::string_view();
      std::string fault;
      if (!past.empty()) {
        fault = "\"" + text_of(editorshared::to_qt(past)) + "\" past its " + std::to_string(visible_columns) +
                " visible columns";
      } else if (trimmed(shown) != trimmed(visible)) {
        fault = "\"" + text_of(list->item(row)->text()) + "\", not its visible columns \"" +
                text_of(editorshared::to_qt(visible)) + "\"";
      }
      if (fault.empty()) continue;
      add(out, "a line list shows its visible columns only",
          describe(list) + ": row " + std::to_string(row + 1) + " shows " + fault);
      // Stops at the first bad row, giving one finding per list.
      break;
    }
  }
  return out;
}

std::vector<Finding> check_natural_size(QWidget* window) {
  std::vector<Finding> out;
  // The size asked is the size hint raised to the minimum size in each dimension. For example a
  // hint of 400x300 with a minimum of 420x200 asks 420x300, so a 410x300 window gives a finding.
  const QSize asked = window->sizeHint().expandedTo(window->minimumSize());
  if (!asked.isValid()) return out;
  if (window->width() < asked.width() || window->height() < asked.height()) {
    add(out, "opens at its natural size",
        "it is " + std::to_string(window->width()) + "x" + std::to_string(window->height()) +
            ", its controls ask for " + std::to_string(asked.width()) + "x" + std::to_string(asked.height()));
  }
  return out;
}

std::vector<Finding> check_window(QWidget* window, Language language, const QRect& screen) {
  std::vector<Finding> out;
  // All five rules run before any finding is appended, and their findings keep this order.
  for (auto rule : {check_fits(window, screen), check_placement(window), check_texts(window),
                    check_language(window, language), check_focus(window)}) {
    out.insert(out.end(), rule.begin(), rule.end());
  }
  return out;
}

}  // namespace windows_test
