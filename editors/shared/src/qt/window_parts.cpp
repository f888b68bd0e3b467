/*
 * Small Qt helpers shared by the editor windows: the session font, status-line colour, busy
 * cursor, menu captions, about box and combo filling, plus thin wrappers that pass widgets to the
 * window-fitting functions.
 */
#include "editorshared/qt/window_parts.h"

#include <QAction>
#include <QHeaderView>
#include <QApplication>
#include <QMenu>
#include <QSignalBlocker>
#include <optional>

#include "editorshared/qt/about_box.h"
#include "editorshared/qt/qt_text.h"
#include "window_fit.h"

namespace editorshared {

QFont editor_font(const EditorSession& session) {
  const QFont font = QApplication::font();
  // Without the INI the application font is used unchanged.
  return session.uses_ini() ? apply_font_choice(font, read_font(session.ui_ini)) : font;
}

void show_status(QLabel& label, const StatusLine& status) {
  // Only StatusColour::red gives red text; any other colour shows as blue.
  label.setStyleSheet(status.colour == StatusColour::red ? "color: #ff0000;" : "color: #0000ff;");
  label.setText(to_qt(status.text));
  // repaint draws the label at once instead of waiting for the event loop, so the status shows
  // even while work blocks the loop.
  label.repaint();
}

// Qt stacks override cursors, so each show_busy(true) needs its own show_busy(false) to undo it.
void show_busy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

// Items and captions pair by position and stop at the shorter list; an item that is neither a
// QMenu nor a QAction is skipped but still uses up its caption.
void set_menu_captions(std::span<QObject* const> items, const std::vector<std::string>& captions) {
  for (std::size_t i = 0; i < items.size() && i < captions.size(); ++i) {
    if (auto* menu = qobject_cast<QMenu*>(items[i])) {
      menu->setTitle(to_qt(captions[i]));
    } else if (auto* item = qobject_cast<QAction*>(items[i])) {
      item->setText(to_qt(captions[i]));
    }
  }
}

void show_about(QWidget& owner, const EditorSession& session, const QFont& font) {
  AboutBox box(owner.windowIcon(), owner.windowTitle(),
               session.uses_ini() ? std::optional<QFont>(font) : std::nullopt, &owner);
  box.exec();
}

void set_box_items(QComboBox& box, const std::vector<std::string>& items, int current) {
  const QSignalBlocker blocker(&box);
  // Items are rebuilt only when the count or any text differs, so refilling a box showing A and B
  // with {A, B} just sets the index.
  bool same = box.count() == static_cast<int>(items.size());
  for (int i = 0; same && i < box.count(); ++i) same = box.itemText(i) == to_qt(items[i]);
  if (!same) {
    box.clear();
    for (const std::string& item : items) box.addItem(to_qt(item));
  }
  // A current value out of range clears the selection with -1.
  box.setCurrentIndex(current >= 0 && current < box.count() ? current : -1);
}

void open_at_screen_origin(QWidget& window) { plcresources::open_at_top_left(&window); }

void fit_file_dialog(QFileDialog& dialog) { plcresources::fit_file_dialog(&dialog); }

void widen_to_contents(QTreeView& list, std::initializer_list<int> columns) {
  plcresources::widen_to_contents(&list, list.header(), columns);
}

}  // namespace editorshared
