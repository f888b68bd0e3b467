// The rules every window of the suite keeps as a user sees it: it fits the
// screen, its controls lie inside their parents and groups without
// covering each other, what it shows has text that is not cut, it speaks
// the run's language and it takes the keyboard focus. Each rule is a
// function of the shown widgets, so that a finding names the window, the
// control and the rule.
#pragma once

#include <QRect>
#include <QString>
#include <cstddef>
#include <string>
#include <vector>

class QWidget;

namespace windows_test {

enum class Language { japanese, english };

struct Finding {
  std::string rule;
  std::string detail;
};

// Findings on `window` as it stands, shown on a screen of `screen`.
std::vector<Finding> check_window(QWidget* window, Language language, const QRect& screen);

// The rules one by one, for windows that need only some of them.
std::vector<Finding> check_fits(QWidget* window, const QRect& screen);
std::vector<Finding> check_placement(QWidget* window);
std::vector<Finding> check_texts(QWidget* window);
std::vector<Finding> check_language(QWidget* window, Language language);
std::vector<Finding> check_focus(QWidget* window);
// A settings editor's line list (its items' whole lines in
// editorshared::kWholeLineRole) shows of each line its first
// `visible_columns` bytes of the code page, the visible columns of the
// editor's line layout, whole, and nothing of the fields after them: those
// carry the record (device kinds and numbers, a path) and are not the
// user's to read, whatever the list's width.
std::vector<Finding> check_line_list(QWidget* window, std::size_t visible_columns);
// A window opens at its natural size: as large as its layout asks, not cut
// to the two thirds of the screen the toolkit gives a window whose layout
// asks for more (its controls squeezed, or stretched to fill it).
std::vector<Finding> check_natural_size(QWidget* window);

// True when `text` holds a kana, a kanji or a full-width form.
bool has_japanese(const QString& text);

// Where the top-level `window`'s frame lies now, as the platform reads it.
// The toolkit's widget takes its frame only when the window moves or is
// resized: a window that a manager frames after its last move, without
// moving it, reads there as having none.
QRect frame_geometry(const QWidget* window);

// A widget as a finding names it: its class and object name, and those of
// its parents up to the window.
std::string describe(const QWidget* widget);

}  // namespace windows_test
