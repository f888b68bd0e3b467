// The probe's wait for a window manager's frame and place, over readings
// taken of windows under Xvfb and openbox: it ends on the place a user
// sees, never on a reading taken while the manager frames the window, and
// never for a window that stays off the screen.
#include "placement_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace windows_test {
namespace {

const QRect kRoom(0, 0, 1024, 768);

std::vector<PlacementReading> times(int n, const PlacementReading& reading) {
  return std::vector<PlacementReading>(n, reading);
}

std::vector<PlacementReading> then(std::vector<PlacementReading> first,
                                   const std::vector<PlacementReading>& after) {
  first.insert(first.end(), after.begin(), after.end());
  return first;
}

// The plug-in editor's window, 1017x547 inside, under a frame of 1 at
// each side and a title bar of 20: asked with its inside at the screen's
// left edge, framed there (x -1), and moved in by the manager before it
// shows. Between, its frame reads 1x1 or its inside at (0,0).
const QRect kAsked(0, 71, 1017, 547);
const QRect kAtOrigin(0, 0, 1017, 547);
const PlacementReading kBeforeItsSize{QRect(0, 71, 640, 480), QRect(0, 71, 640, 480)};
const PlacementReading kUnframed{kAsked, kAsked};
const PlacementReading kFrameNotHolding{QRect(0, 71, 1, 1), kAsked};
const PlacementReading kAtOriginNotHolding{QRect(0, 0, 1, 1), kAtOrigin};
const PlacementReading kAtOriginFramed{QRect(-1, -20, 1019, 572), kAtOrigin};
const PlacementReading kFramedAsAsked{QRect(-1, 51, 1019, 572), kAsked};
const PlacementReading kPlaced{QRect(0, 51, 1019, 572), QRect(1, 71, 1017, 547)};

struct Case {
  std::string what;
  bool framed;
  std::vector<PlacementReading> readings;
  int placed_at;  // the first reading the wait ends on; -1: none
};

// The index of the first reading on which the wait ends, or -1.
int ends_at(bool framed, const std::vector<PlacementReading>& readings) {
  PlacementWait wait(kRoom, framed);
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (wait.placed(readings[i])) return static_cast<int>(i);
  }
  return -1;
}

TEST(PlacementWait, EndsOnThePlaceAUserSeesAndNeverOffTheScreen) {
  const int steady = PlacementWait::kSteadyPolls;
  const std::vector<PlacementReading> placed = times(steady + 1, kPlaced);
  const PlacementReading moved{QRect(10, 51, 1009, 572), QRect(11, 71, 1007, 547)};
  const PlacementReading box{QRect(367, 261, 283, 107), QRect(368, 281, 281, 86)};
  const std::vector<Case> cases = {
      {"the editor framed in steps, then moved in by the manager", true,
       then({kBeforeItsSize, kUnframed, kFrameNotHolding, kAtOriginNotHolding, kAtOriginFramed,
             kFramedAsAsked},
            placed),
       6 + steady},
      {"a frame that does not hold the window, a while", true,
       then(times(10, kFrameNotHolding), placed), 10 + steady},
      {"the inside at the screen's corner with a 1x1 frame, a while", true,
       then(times(10, kAtOriginNotHolding), placed), 10 + steady},
      {"a window that stays framed where it was asked, partly off the screen", true,
       times(50, kFramedAsAsked), -1},
      {"a window that is never framed", true, times(50, kUnframed), -1},
      {"a box already in its place, read the same over the steady polls", true, times(10, box),
       steady},
      {"a place that changes counts from the change", true,
       then({kPlaced, kPlaced}, times(steady + 1, moved)), 2 + steady},
      {"a window still putting itself in its place", true,
       then(times(steady + 1, {kPlaced.frame, kPlaced.inside, true}), {kPlaced}), steady + 1},
      {"a window larger than the screen, once framed", true,
       times(10, {QRect(-1, -20, 1100, 600), QRect(0, 0, 1098, 575)}), steady},
      {"a frameless window off the screen", false,
       times(10, {QRect(-5, 10, 50, 50), QRect(-5, 10, 50, 50)}), -1},
      {"a frameless window inside the screen", false,
       times(10, {QRect(5, 10, 50, 50), QRect(5, 10, 50, 50)}), steady},
  };
  for (const Case& c : cases) EXPECT_EQ(ends_at(c.framed, c.readings), c.placed_at) << c.what;
}

}  // namespace
}  // namespace windows_test
