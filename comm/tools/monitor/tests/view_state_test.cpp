// The view's state: the follow rule, the keys and the scroll bars.
#include <gtest/gtest.h>

#include "view/view_state.h"

namespace {

using namespace commmonitor;

// A window of `rows` rows and `cols` columns of 10 x 10 pixel characters.
ScreenMetrics window(int rows, int cols) {
  // The 5 extra pixels are less than one character, so the tests expect exactly `rows` by `cols`
  // cells: window(20, 40) gives a vertical page of 20 and a horizontal page of 40.
  return {cols * 10 + 5, rows * 10 + 5, 10, 10};
}

// The cases show the rule. The view follows only while monitoring, with at least six records, and
// when the records changed or nothing was drawn before (last_count 0). It then puts top at count -
// rows + 1, so 6 records in 3 rows give top 4 and the newest on the last row but one. When all
// records fit, top is 0 whether or not the view follows.
TEST(ViewState, FollowsTheNewestRecordsOnlyWhileMonitoringFromSixOn) {
  const struct {
    int count;
    bool monitoring;
    bool changed;
    int last_count;
    int rows;
    int old_top;  // where the view stood
    int top;
    bool followed;
  } cases[] = {
      {6, true, true, 5, 3, 0, 4, true},        // the newest on the last row but one
      {5, true, true, 4, 3, 1, 1, false},       // below the threshold: top stays
      {6, true, false, 0, 3, 1, 4, true},       // nothing drawn before
      {6, true, false, 6, 3, 1, 1, false},      // no change since the last drawing
      {100, false, true, 50, 20, 7, 7, false},  // monitoring off
      {6, true, true, 5, 10, 0, 0, true},       // all records fit
      {4, false, false, 4, 10, 2, 0, false},    // they fit: back to the top
  };
  for (const auto& c : cases) {
    ViewState state;
    // Put the view at old_top: draw once without following, then move.
    state.draw({c.count, false, false, c.count}, window(c.rows, 80));
    state.key(Key::home);
    for (int i = 0; i < c.old_top; ++i) state.key(Key::down);
    const Drawing drawing =
        state.draw({c.count, c.monitoring, c.changed, c.last_count}, window(c.rows, 80));
    EXPECT_TRUE(drawing.draws);
    EXPECT_EQ(drawing.followed, c.followed) << c.count << " records";
    EXPECT_EQ(state.top(), c.top) << c.count << " records, " << c.rows << " rows";
    EXPECT_EQ(drawing.first, c.top);
    // The rows drawn are the records left below top, capped by the window: 6 records from top 4 in
    // 3 rows give 2.
    EXPECT_EQ(drawing.lines, std::min(c.count - c.top, c.rows));
  }
}

// The cases step Page Up and Page Down by the 20 rows, and Left and Right by the 40 columns. Top
// is clamped to 0..49 and left to 0..119, so Right from 80 stops at 119. End and Home also reset
// left to 0.
TEST(ViewState, KeysMoveWithinTheRecordsAndColumns) {
  // 50 records, 20 rows, 40 columns (maxLeft 120).
  const struct {
    Key key;
    int top;
    int left;
    int new_top;
    int new_left;
  } cases[] = {
      {Key::page_up, 3, 0, 0, 0},     {Key::page_up, 30, 0, 10, 0}, {Key::page_down, 10, 0, 30, 0},
      {Key::page_down, 35, 0, 49, 0}, {Key::end, 3, 40, 49, 0},     {Key::home, 30, 40, 0, 0},
      {Key::up, 0, 0, 0, 0},          {Key::up, 5, 0, 4, 0},        {Key::down, 49, 0, 49, 0},
      {Key::down, 48, 0, 49, 0},      {Key::left, 0, 40, 0, 0},     {Key::left, 0, 80, 0, 40},
      {Key::right, 0, 40, 0, 80},     {Key::right, 0, 80, 0, 119},
  };
  for (const auto& c : cases) {
    ViewState state;
    state.draw({50, false, false, 50}, window(20, 40));
    state.key(Key::home);
    for (int i = 0; i < c.top; ++i) state.key(Key::down);
    // Each Right moves one window width of 40 columns, so the loop presses it c.left / 40 times.
    for (int left = 0; left < c.left; left += 40) state.key(Key::right);
    ASSERT_EQ(state.top(), c.top);
    ASSERT_EQ(state.left(), c.left);
    state.key(c.key);
    EXPECT_EQ(state.top(), c.new_top) << static_cast<int>(c.key) << " from " << c.top;
    EXPECT_EQ(state.left(), c.new_left) << static_cast<int>(c.key) << " from " << c.left;
  }
  // A state that was never drawn has no record count, so Page Down and End leave top at 0.
  ViewState empty;
  empty.key(Key::page_down);
  EXPECT_EQ(empty.top(), 0);
  empty.key(Key::end);
  EXPECT_EQ(empty.top(), 0);
}

// A vertical line step is one record and a page is 20. A horizontal line step is 5 columns (6 goes
// to 1, 40 to 45) and a page is 40. Both are clamped as the keys are, thumb_track jumps to the
// thumb value, and any other code leaves the position.
TEST(ViewState, ScrollBarsStepAsTheirTableSays) {
  // 50 records, 20 rows, 40 columns (maxLeft 120).
  const struct {
    bool vertical;
    Scroll code;
    int thumb;
    int from;
    int to;
  } cases[] = {
      {true, Scroll::line_back, 0, 0, 0},
      {true, Scroll::line_back, 0, 5, 4},
      {true, Scroll::line_forward, 0, 49, 49},
      {true, Scroll::page_back, 0, 3, 0},
      {true, Scroll::page_forward, 0, 35, 49},
      {true, Scroll::thumb_track, 17, 3, 17},
      {true, Scroll::other, 0, 3, 3},
      {false, Scroll::line_back, 0, 5, 0},
      {false, Scroll::line_back, 0, 6, 1},
      {false, Scroll::line_forward, 0, 40, 45},
      {false, Scroll::line_forward, 0, 114, 119},
      {false, Scroll::page_back, 0, 30, 0},
      {false, Scroll::page_forward, 0, 80, 119},
      {false, Scroll::thumb_track, 33, 0, 33},
  };
  for (const auto& c : cases) {
    ViewState state;
    state.draw({50, false, false, 50}, window(20, 40));
    if (c.vertical) {
      // Thumb tracking to `from` first sets each case's starting position.
      state.vertical_scroll(Scroll::thumb_track, c.from);
      state.vertical_scroll(c.code, c.thumb);
      EXPECT_EQ(state.top(), c.to) << static_cast<int>(c.code) << " from " << c.from;
    } else {
      state.horizontal_scroll(Scroll::thumb_track, c.from);
      state.horizontal_scroll(c.code, c.thumb);
      EXPECT_EQ(state.left(), c.to) << static_cast<int>(c.code) << " from " << c.from;
    }
  }
}

TEST(ViewState, BarsAreSetWhenTheirPlaceChanges) {
  ViewState state;
  Drawing d = state.draw({50, false, false, 0}, window(20, 40));
  ASSERT_TRUE(d.vertical);
  EXPECT_TRUE(d.vertical->enabled);
  // The vertical bar's max is the record count, 50. The horizontal bar's max is 125 with a page of
  // 40, which is where the right step stops at 119.
  EXPECT_EQ(d.vertical->max, 50);
  EXPECT_EQ(d.vertical->page, 20);
  ASSERT_TRUE(d.horizontal);
  EXPECT_EQ(d.horizontal->max, 125);
  EXPECT_EQ(d.horizontal->page, 40);

  // Same count, window and position as the drawing before, so neither bar is given new settings.
  d = state.draw({50, false, false, 50}, window(20, 40));
  EXPECT_FALSE(d.vertical) << "nothing moved";
  EXPECT_FALSE(d.horizontal);

  state.key(Key::page_down);
  d = state.draw({50, false, false, 50}, window(20, 40));
  ASSERT_TRUE(d.vertical);
  EXPECT_EQ(d.vertical->position, 20);

  // 10 records fit in 20 rows and 130 columns cover the 125, so both bars are disabled and left
  // goes back to 0.
  d = state.draw({10, false, false, 50}, window(20, 130));
  ASSERT_TRUE(d.vertical);
  EXPECT_FALSE(d.vertical->enabled) << "every record fits";
  ASSERT_TRUE(d.horizontal);
  EXPECT_FALSE(d.horizontal->enabled) << "a window of 125 columns or more";
  EXPECT_EQ(state.left(), 0);
}

TEST(ViewState, NothingToDrawLeavesTheBars) {
  ViewState state;
  // An empty ring.
  Drawing d = state.draw({0, true, true, 0}, window(20, 40));
  EXPECT_FALSE(d.draws);
  EXPECT_FALSE(d.vertical);
  EXPECT_FALSE(d.horizontal);
  // A window narrower than one character, or lower than one line.
  for (const ScreenMetrics& screen :
       {ScreenMetrics{400, 9, 10, 10}, ScreenMetrics{9, 200, 10, 10}}) {
    // The 9-pixel side holds no 10-pixel character, so no lines and no bars.
    d = state.draw({50, true, true, 0}, screen);
    EXPECT_FALSE(d.draws);
    EXPECT_FALSE(d.vertical);
    EXPECT_FALSE(d.horizontal);
    EXPECT_EQ(d.lines, 0);
  }
  state.key(Key::right);  // no column count to step by
  EXPECT_EQ(state.left(), 0);
}

TEST(ViewState, ClearGoesBackToTheStart) {
  ViewState state;
  state.draw({50, false, false, 50}, window(20, 40));
  state.key(Key::end);
  state.key(Key::right);
  state.clear();
  EXPECT_EQ(state.top(), 0);
  EXPECT_EQ(state.left(), 0);
  const Drawing d = state.draw({50, false, false, 50}, window(20, 40));
  // After clear, the next drawing sets the horizontal bar even though the window is the same,
  // unlike the unmoved drawing that gives no bars.
  EXPECT_TRUE(d.horizontal) << "the horizontal bar is given its place again";
}

}  // namespace
