// The user of a window while a writer of its thread waits for another
// program's lock: notes what the window was shown and, from that very
// thread (free while the writer's own thread waits), gives the wait up or
// lets the holder go. Header only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/lock_wait.h"
#include "testsupport/wait.h"

namespace testsupport {

class PlayedPresenter final : public platform::LockWaitPresenter {
 public:
  explicit PlayedPresenter(std::function<void(platform::LockWait&)> play) : play_(std::move(play)) {}
  void present(platform::LockWait& wait) override {
    shown.push_back(wait.file_name());
    waiting_when_shown = !wait.ended();
    play_(wait);
    ended = eventually([&] { return wait.ended(); }, 30000);
  }
  std::vector<std::string> shown;
  bool waiting_when_shown = false;
  bool ended = false;

 private:
  std::function<void(platform::LockWait&)> play_;
};

}  // namespace testsupport
