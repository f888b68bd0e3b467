// What a monitor view shows of its ring: the first record and character on
// screen, the rows and columns the window holds, the follow rule that
// keeps the newest records in sight while monitoring, and the keys and
// scroll bars that move through the log. Pure state: the window asks it
// what to draw and how to set its bars.
#pragma once

#include <optional>

namespace commmonitor {

// A record is at most 118 characters; the horizontal range reaches 125.
inline constexpr int kRecordColumns = 125;
// Below this many records the view does not follow the newest.
inline constexpr int kFollowThreshold = 6;

// A scroll bar's setting: range 0 to max, a page of `page`, at `position`.
struct BarSetting {
  bool enabled = false;
  int max = 0;
  int page = 0;
  int position = 0;
};

struct ScreenMetrics {
  int width = 0;
  int height = 0;
  int char_width = 1;   // average character width
  int line_height = 1;  // character height and external leading
};

// What the document says at a screen drawing.
struct DocumentState {
  int count = 0;  // the ring's record count now
  bool monitoring = false;
  bool changed = false;
  int last_count = 0;
};

// The outcome of a screen drawing.
struct Drawing {
  bool draws = false;  // false: nothing is drawn and the bars stay
  bool followed =
      false;      // the view moved to the newest records (the document's changed is cleared)
  int first = 0;  // display number of the record in row 0
  int lines = 0;  // rows with a record
  int left = 0;   // characters skipped at the start of each record
  std::optional<BarSetting> vertical;    // a new setting for the vertical bar
  std::optional<BarSetting> horizontal;  // a new setting for the horizontal bar
};

enum class Key { page_up, page_down, end, home, left, up, right, down };
enum class Scroll { line_back, line_forward, page_back, page_forward, thumb_track, other };

class ViewState {
 public:
  // A screen drawing: records rows and cols from the window, applies the
  // follow rule and says which records to draw and which bars to set.
  Drawing draw(const DocumentState& document, const ScreenMetrics& screen);

  void key(Key key);
  void vertical_scroll(Scroll code, int thumb);
  void horizontal_scroll(Scroll code, int thumb);

  // Clear Monitoring Data: back to the start; the window disables both
  // bars.
  void clear();

  int top() const { return top_; }
  int left() const { return left_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int count() const { return count_; }
  int max_left() const { return max_left_; }

 private:
  int rows_ = 0;
  int top_ = 0;
  int applied_top_ = -1;
  int applied_rows_ = 0;
  int cols_ = 0;
  int left_ = 0;
  int applied_left_ = -1;
  int applied_cols_ = 0;
  int max_left_ = kRecordColumns;
  int count_ = 0;
};

}  // namespace commmonitor
