#include "placement_wait.h"

namespace windows_test {

namespace {

// A frame has a title bar above the inside: one that is the inside, does
// not hold it, or starts at its corner was read while the manager framed
// the window.
bool frames(const QRect& frame, const QRect& inside) {
  return frame != inside && frame.contains(inside) && frame.topLeft() != inside.topLeft();
}

}  // namespace

bool PlacementWait::placed(const PlacementReading& now) {
  const bool same = last_.has_value() && last_->frame == now.frame && last_->inside == now.inside;
  steady_ = same ? steady_ + 1 : 0;
  last_ = now;
  if (now.moving_itself || (framed_ && !frames(now.frame, now.inside))) return false;
  const bool fits = now.frame.width() <= room_.width() && now.frame.height() <= room_.height();
  if (fits && !room_.contains(now.frame)) return false;
  return steady_ >= kSteadyPolls;
}

}  // namespace windows_test
