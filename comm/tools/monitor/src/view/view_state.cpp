/*
 * Keeps a log view's scroll position and turns each screen drawing into the range of records to
 * draw and the scroll-bar settings to apply. draw reads the record count and window size, derives
 * rows_ and cols_, and applies the follow rule. It returns a bar setting only when top_, left_,
 * rows_ or cols_ differ from the applied_ copies of the last one sent; a window at least one
 * record wide gets a disabled horizontal bar every time. key, vertical_scroll and
 * horizontal_scroll move only top_ and left_, using the rows_, cols_, count_ and max_left_ stored
 * by the last draw, so before any drawing the page moves change nothing.
 */
#include "view/view_state.h"

#include <algorithm>

namespace commmonitor {

Drawing ViewState::draw(const DocumentState& document, const ScreenMetrics& screen) {
  Drawing drawing;
  // count_ is kept even when nothing is drawn below, so key sees the ring's current size.
  count_ = document.count;
  if (count_ == 0) return drawing;
  rows_ = screen.line_height > 0 ? screen.height / screen.line_height : 0;
  cols_ = screen.char_width > 0 ? screen.width / screen.char_width : 0;
  // A window smaller than one character has nothing to show, and no page
  // to give its bars.
  if (rows_ <= 0 || cols_ <= 0) return drawing;
  drawing.draws = true;

  if (count_ >= kFollowThreshold && document.monitoring &&
      (document.changed || document.last_count == 0)) {
    drawing.followed = true;
    // The newest record lands on the last row but one.
    top_ = rows_ < count_ ? count_ - rows_ + 1 : 0;
  } else if (rows_ >= count_) {
    top_ = 0;
  }

  if (top_ != applied_top_ || rows_ != applied_rows_) {
    BarSetting bar;
    if (rows_ < count_) bar = {true, count_, rows_, top_};
    drawing.vertical = bar;
    applied_top_ = top_;
    applied_rows_ = rows_;
  }

  // The start of the last whole page: 40 columns give 125 - 5 = 120, and a window of 125 columns
  // or more gives 0.
  max_left_ = kRecordColumns - (kRecordColumns % cols_);
  left_ = std::min(left_, max_left_);
  if (cols_ >= kRecordColumns) {
    drawing.horizontal = BarSetting{};
  } else if (left_ != applied_left_ || cols_ != applied_cols_) {
    drawing.horizontal = BarSetting{true, kRecordColumns, cols_, left_};
  }
  applied_left_ = left_;
  applied_cols_ = cols_;

  drawing.first = top_;
  // A top_ past the end, left by a key or the thumb, gives 0 lines, never a negative count.
  drawing.lines = std::clamp(count_ - top_, 0, rows_);
  drawing.left = left_;
  return drawing;
}

namespace {

int last_record(int count) {
  return count > 0 ? count - 1 : 0;
}

}  // namespace

void ViewState::key(Key key) {
  switch (key) {
    case Key::page_up:
      top_ = std::max(top_ - rows_, 0);
      break;
    case Key::page_down:
      // With 100 records, 20 rows and top_ 85, 105 is past the end, so top_ becomes 99.
      top_ = top_ + rows_ < count_ ? top_ + rows_ : last_record(count_);
      break;
    case Key::end:
      left_ = 0;
      top_ = last_record(count_);
      break;
    case Key::home:
      left_ = 0;
      top_ = 0;
      break;
    case Key::left:
      left_ = std::max(left_ - cols_, 0);
      break;
    case Key::up:
      if (top_ > 0) --top_;
      break;
    case Key::right:
      left_ = left_ + cols_ < max_left_ - 1 ? left_ + cols_ : max_left_ - 1;
      break;
    case Key::down:
      if (top_ < count_ - 1) ++top_;
      break;
  }
}

void ViewState::vertical_scroll(Scroll code, int thumb) {
  switch (code) {
    case Scroll::line_back:
      key(Key::up);
      break;
    case Scroll::line_forward:
      key(Key::down);
      break;
    case Scroll::page_back:
      key(Key::page_up);
      break;
    case Scroll::page_forward:
      key(Key::page_down);
      break;
    case Scroll::thumb_track:
      // The thumb position is taken as is; only the drawn line count is bounded later.
      top_ = thumb;
      break;
    case Scroll::other:
      break;
  }
}

void ViewState::horizontal_scroll(Scroll code, int thumb) {
  constexpr int kStep = 5;
  switch (code) {
    case Scroll::line_back:
      left_ = left_ <= kStep ? 0 : left_ - kStep;
      break;
    case Scroll::line_forward:
      // With max_left_ 120, left 110 steps to 115, and left 115 goes to 119.
      left_ = left_ < max_left_ - (kStep + 1) ? left_ + kStep : max_left_ - 1;
      break;
    case Scroll::page_back:
      key(Key::left);
      break;
    case Scroll::page_forward:
      key(Key::right);
      break;
    case Scroll::thumb_track:
      left_ = thumb;
      break;
    case Scroll::other:
      break;
  }
}

void ViewState::clear() {
  top_ = 0;
  left_ = 0;
  // Makes the next drawing in a window narrower than a record resend the horizontal bar.
  applied_left_ = -1;
}

}  // namespace commmonitor
