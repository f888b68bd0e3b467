// Windows sized to what they show: a caption the title bar shows whole, and
// list columns as wide as their headings.
#pragma once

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

}  // namespace plcresources
