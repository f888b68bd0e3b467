// Whether a shown window has got its frame and its place from a window
// manager. While the manager frames a window, its frame reads in steps
// that no user sees: none yet, a frame whose size is known before its
// corner, a frame that does not even hold the window, then the frame at
// the place the program asked for, and only then the place the manager
// gives it (a dialog asked partly off the screen is moved in before it
// shows). The probe reads the window on every poll and checks it once a
// reading is one a user sees, and has stayed so.
#pragma once

#include <QRect>
#include <optional>

namespace windows_test {

// What the probe reads of a shown window on one poll.
struct PlacementReading {
  // The frame, title bar included, as the rules measure it
  // (frame_geometry), and the window without its frame.
  QRect frame;
  QRect inside;
  // The window is still putting itself in its place, or is smaller than
  // its layout asks (it grew after it showed and gets its new size from
  // the manager a round trip later).
  bool moving_itself = false;
};

class PlacementWait {
 public:
  // `room`: the available area of the screen; `framed`: whether the
  // manager puts a frame around the window.
  PlacementWait(QRect room, bool framed) : room_(room), framed_(framed) {}

  // Takes the reading of one poll; true once the window has its frame and
  // its place: the frame lies around the window as a frame does, inside
  // the room (or the window is larger than the room, which no waiting
  // mends), and the reading has stayed the same over the last polls. A
  // window that stays off the screen never is: the caller checks it as it
  // stands when its time is up.
  bool placed(const PlacementReading& now);

  // Polls over which a placed reading stays the same before it counts.
  static constexpr int kSteadyPolls = 2;

 private:
  QRect room_;
  bool framed_;
  std::optional<PlacementReading> last_;
  int steady_ = 0;
};

}  // namespace windows_test
