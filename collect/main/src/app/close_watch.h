// The last resort of a close: the process ends when the close outlasts its
// time, whatever the program's threads wait on (a PLC that does not answer,
// a library that does not let go). Started once with the moment it is to
// act, it waits on a thread of its own until it is stopped. When the time
// is up it asks its owner for its last words (the owner saves what must be
// saved first), writes them to Message.log, each line waiting a bounded
// time for the file and none showing a box, and has its owner end the
// process.
//
// Let go by its owner, it stays to the end of the process, so that what
// follows the owner's close (the destructors of the application, the
// toolkit and the libraries) is bounded too: from then on it no longer
// calls its owner, writes the last words it was given and ends the process
// itself with status 0.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavro {

// How long each line the watch writes waits for Message.log's lock.
inline constexpr std::uint32_t kCloseWatchLineWaitMs = 500;

class CloseWatch {
 public:
  struct Line {
    std::string text;
    int code = 0;
  };
  // What is written to the Message.log of `work_folder` (none when empty),
  // in this order.
  struct LastWords {
    std::filesystem::path work_folder;
    std::vector<Line> lines;
  };
  struct Owner {
    std::function<LastWords()> last_words;
    // Ends the process; the watch's last call.
    std::function<void(int)> end_now;
  };

  CloseWatch() = default;
  ~CloseWatch();  // stop(), unless the watch was let go
  CloseWatch(const CloseWatch&) = delete;
  CloseWatch& operator=(const CloseWatch&) = delete;

  // Starts the watch; false when it was started before or no thread could
  // be made.
  bool start(std::chrono::steady_clock::time_point at, Owner owner);
  // The close ended in time: the watch ends without acting (a watch that
  // acts now is waited for).
  void stop();
  // The owner goes, the watch stays with `words` (see above). An owner's
  // part under way is waited for.
  void let_go(LastWords words);

 private:
  struct State;
  static void run(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace tavro
