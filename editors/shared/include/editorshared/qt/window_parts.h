// What the editors' windows do alike: the window font, the status label
// in its colour, the wait cursor while a command runs, the menu captions
// and the version box.
#pragma once

#include <QFont>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QObject>
#include <QTreeView>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "editorshared/session.h"
#include "editorshared/status_line.h"

namespace editorshared {

// The font of a window and its boxes: the application's, with what [Font]
// of the UI-text INI gives in a build that is not Japanese.
QFont editor_font(const EditorSession& session);

// Shows `status` in its colour at once: the text stands while a long step
// runs.
void show_status(QLabel& label, const StatusLine& status);

// The wait cursor while a command runs.
void show_busy(bool busy);

// Captions the menus and menu items `items` (a QMenu or a QAction each, or
// null) with `captions` (code page), index by index.
void set_menu_captions(std::span<QObject* const> items, const std::vector<std::string>& captions);

// A list box's items (code page) and its current item, the items made
// anew only when they differ; no signal goes out.
void set_box_items(QComboBox& box, const std::vector<std::string>& items, int current);
// The version box over `owner`, in `font` in a build that is not Japanese.
void show_about(QWidget& owner, const EditorSession& session, const QFont& font);

// A main window opens at the top-left corner of the available screen
// area, its title bar included, as the editors' forms are placed.
void open_at_screen_origin(QWidget& window);

// The toolkit's file dialog as the editors open it: its list's columns
// wide enough for their sizes and dates.
void fit_file_dialog(QFileDialog& dialog);

// Widens the `columns` of `list` to what their cells and headings need
// (never narrower).
void widen_to_contents(QTreeView& list, std::initializer_list<int> columns);

}  // namespace editorshared
