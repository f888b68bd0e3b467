// Windows sized to what they show: a caption the title bar shows whole, and
// list columns as wide as their headings.
#pragma once

#include <QPoint>
#include <initializer_list>

class QAbstractItemView;
class QFileDialog;
class QHeaderView;
class QTableView;
class QWidget;

namespace plcresources {

// What a title bar takes besides the caption: the icon, the buttons and the
// margins of a common window manager.
inline constexpr int kTitleBarExtra = 100;

// The width a window needs for its title bar to show its caption whole.
int caption_width(const QWidget* window);
// Keeps `window` (a message box too) at least that wide; a window calls it
// again whenever its caption changes.
void fit_caption(QWidget* window);

// Makes every shown column of `list` as wide as the widest line of its
// heading plus `margin` (at least the style's own margins; and at least
// `least` in all), and the list wide enough for all of them. The headings
// keep the list's font (no bold heading for the selected row).
void fit_columns(QTableView* list, int margin, int least = 0);

// Widens each of `columns` of `list` (its horizontal header `header`) to
// what its cells and its heading need; a column never narrows. For
// columns of a fixed form (numbers, device texts), whose width a stored
// or shipped figure may have left too small for the font in use.
void widen_to_contents(QAbstractItemView* list, QHeaderView* header, std::initializer_list<int> columns);

// Keeps the top-level `window` inside the available area of its screen
// when it opens: a window placed partly off it, or whose title bar a
// window manager puts above it, is moved in once its frame is known.
// Later moves are the user's.
void keep_on_screen(QWidget* window);
// The window property that is true while such a window is still being
// put in its place.
inline constexpr const char* kOpeningProperty = "plcsuite_opening";
// Opens `window` at the top-left corner of the available screen area,
// its title bar included.
void open_at_top_left(QWidget* window);
// Opens `window` with its frame's top-left corner at `frame_top_left` (a
// place a window of the run had before, as frame_top_left() gives it),
// kept inside the available screen area.
void open_at(QWidget* window, QPoint frame_top_left);
// Where `window`'s frame, title bar included, lies now.
QPoint frame_top_left(const QWidget* window);

// The toolkit's own file dialog (not the platform's) as the suite opens
// it: its list of files widens its columns of sizes, kinds and dates to
// what they show as a folder's files come in (the toolkit gives them
// fixed widths that cut a date).
void fit_file_dialog(QFileDialog* dialog);

}  // namespace plcresources
