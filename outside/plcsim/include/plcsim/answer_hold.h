// Answers held back on the pseudo-terminal and on the Ethernet unit's
// connections, so that a test can bring a late answer exactly where it
// wants one rather than after a guessed time. While the answers are held
// the line still reads, runs and logs every frame it hears (the frame log
// shows what came), but each answer waits, in order. A release sends
// every waiting answer, in order, on the releasing thread before it
// returns, and the line answers at once again; a connection that ended
// meanwhile took its waiting answers with it.
// The frame log's entry for an answer is made when the answer is made,
// held or not. Every member is safe to call from any thread, a frame log
// listener's included.
//
//   sim.answer_hold().hold();
//   ... a command times out; the next one's frame shows in the frame log ...
//   sim.answer_hold().release();   // the late answers, then the next one's
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace plcsim {

class AnswerHold {
 public:
  using Send = std::function<void()>;

  void hold();
  void release();
  bool held() const;
  // Answers made and not sent yet.
  std::size_t waiting() const;

  // For the front end: `send` puts one answer on the line, now or, while
  // the answers are held, at the release.
  void answer(Send send);
  // For a front end that serves many connections: true when `send` waits
  // for the release; false when the answers are not held, and the caller
  // sends its answer itself. An answer that takes long to go out (a delay,
  // pieces, a pause) then holds up no other connection's answers.
  bool wait_if_held(Send send);
  // For the front end that stops: the waiting answers are forgotten.
  void drop();

 private:
  // Also held while an answer goes out, so that one sent at once never
  // overtakes those a release is sending.
  mutable std::mutex mutex_;
  bool held_ = false;
  std::deque<Send> waiting_;
};

}  // namespace plcsim
