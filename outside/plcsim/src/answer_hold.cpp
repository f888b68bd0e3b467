/*
 * Holds answers back behind one flag guarded by a single mutex. While the flag is held, sends
 * given to answer or wait_if_held are queued in arrival order. release clears the flag and runs
 * every queued send in that same order. drop throws the queued sends away without running them.
 */
#include "plcsim/answer_hold.h"

#include <utility>

namespace plcsim {

void AnswerHold::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void AnswerHold::release() {
  std::lock_guard lock(mutex_);
  held_ = false;
  while (!waiting_.empty()) {
    Send send = std::move(waiting_.front());
    waiting_.pop_front();
    // Each send runs while the mutex is still held, so the queue and the flag cannot change until
    // all the sends have run.
    send();
  }
}

bool AnswerHold::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

std::size_t AnswerHold::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

void AnswerHold::answer(Send send) {
  std::lock_guard lock(mutex_);
  if (held_) {
    waiting_.push_back(std::move(send));
    return;
  }
  send();
}

bool AnswerHold::wait_if_held(Send send) {
  std::lock_guard lock(mutex_);
  if (!held_) return false;
  waiting_.push_back(std::move(send));
  return true;
}

void AnswerHold::drop() {
  std::lock_guard lock(mutex_);
  waiting_.clear();
}

}  // namespace plcsim
