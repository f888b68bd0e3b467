// The loop is an epoll set holding the watched descriptors, an eventfd that
// wakes it for posted calls and quit(), and one timerfd armed for the
// earliest timer. Because all of it sits in the epoll set, the epoll
// descriptor itself is readable whenever the loop has work, which is what
// lets a GUI toolkit drive the loop through fd().
#include "platform/event_loop.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sync.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as the timerfd

// epoll user data: the kind in the high half, the watch id in the low half.
constexpr std::uint64_t kTagWatch = 0;
constexpr std::uint64_t kTagWake = 1;
constexpr std::uint64_t kTagTimer = 2;
constexpr std::uint64_t tag(std::uint64_t kind, std::uint32_t id) { return (kind << 32) | id; }

constexpr int kMaxEvents = 64;

}  // namespace

struct EventLoop::Impl {
  struct Watch {
    int fd = -1;
    std::shared_ptr<Callback> callback;
    bool running = false;  // its callback is on the stack
    bool parked = false;   // taken out of the epoll set while it runs
  };
  struct Timer {
    std::shared_ptr<Callback> callback;
    std::chrono::milliseconds interval{0};
    bool repeat = false;
    Clock::time_point due;
    bool running = false;
  };

  int epoll_fd = -1;
  int wake_fd = -1;
  int timer_fd = -1;

  mutable std::mutex mutex;
  std::unordered_map<WatchId, Watch> watches;
  WatchId last_watch = 0;
  std::map<TimerId, Timer> timers;
  std::set<std::pair<Clock::time_point, TimerId>> schedule;
  TimerId last_timer = 0;
  std::deque<Callback> posted;
  Clock::time_point armed_for = Clock::time_point::max();

  std::atomic<bool> quit_requested{false};
  std::atomic<int> quit_code{0};
  std::atomic<std::thread::id> loop_thread{std::this_thread::get_id()};
  // Bumped on every dispatch, so that an outer dispatch can tell that a
  // nested one may have consumed the events it still holds.
  std::uint64_t generation = 0;

  void wake() {
    const std::uint64_t one = 1;
    ssize_t n = ::write(wake_fd, &one, sizeof one);
    (void)n;  // a full counter still wakes the loop
  }

  template <typename Id, typename Map>
  static Id next_id(Id& last, const Map& map) {
    do {
      ++last;
    } while (last == 0 || map.count(last) != 0);
    return last;
  }

  // Arms the timerfd for the earliest timer; called with `mutex` held.
  void rearm() {
    const Clock::time_point next = schedule.empty() ? Clock::time_point::max() : schedule.begin()->first;
    if (next == armed_for) return;
    armed_for = next;
    itimerspec due{};
    if (next != Clock::time_point::max()) {
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch()).count();
      // A zero value would disarm the timer; a past time fires at once.
      const long long safe = ns > 0 ? ns : 1;
      due.it_value.tv_sec = static_cast<time_t>(safe / 1000000000LL);
      due.it_value.tv_nsec = static_cast<long>(safe % 1000000000LL);
    }
    ::timerfd_settime(timer_fd, TFD_TIMER_ABSTIME, &due, nullptr);
  }

  void unschedule(TimerId id, const Timer& t) { schedule.erase({t.due, id}); }

  void run_posted() {
    std::uint64_t count = 0;
    ssize_t n = ::read(wake_fd, &count, sizeof count);
    (void)n;
    std::deque<Callback> calls;
    {
      std::lock_guard lock(mutex);
      calls.swap(posted);
    }
    for (auto& call : calls) {
      if (call) call();
    }
  }

  void run_timers() {
    std::uint64_t expirations = 0;
    ssize_t n = ::read(timer_fd, &expirations, sizeof expirations);
    (void)n;
    const auto now = Clock::now();
    std::vector<TimerId> due;
    {
      std::lock_guard lock(mutex);
      while (!schedule.empty() && schedule.begin()->first <= now) {
        const TimerId id = schedule.begin()->second;
        schedule.erase(schedule.begin());
        Timer& t = timers.at(id);
        if (t.repeat) {
          t.due += t.interval;
          if (t.due <= now) t.due = now + t.interval;
          schedule.insert({t.due, id});
        }
        // A timer whose callback waits in a nested dispatch skips the tick.
        if (!t.running) due.push_back(id);
      }
      armed_for = Clock::time_point::max();  // the fired timerfd is disarmed
      rearm();
    }
    for (TimerId id : due) {
      std::shared_ptr<Callback> callback;
      {
        std::lock_guard lock(mutex);
        auto it = timers.find(id);
        if (it == timers.end()) continue;  // removed by an earlier callback
        callback = it->second.callback;
        if (it->second.repeat) {
          it->second.running = true;
        } else {
          timers.erase(it);
        }
      }
      struct Done {
        Impl* impl;
        TimerId id;
        ~Done() {
          std::lock_guard lock(impl->mutex);
          auto it = impl->timers.find(id);
          if (it != impl->timers.end()) it->second.running = false;
        }
      } done{this, id};
      (*callback)();
    }
  }

  void run_watch(WatchId id, bool stale) {
    std::shared_ptr<Callback> callback;
    int fd = -1;
    {
      std::lock_guard lock(mutex);
      auto it = watches.find(id);
      if (it == watches.end()) return;
      Watch& w = it->second;
      if (w.running) {
        // Its callback dispatches again: keep the descriptor out of the set
        // until that callback returns, or a level-triggered descriptor would
        // make the nested dispatch spin.
        if (!w.parked) {
          epoll_event ev{};
          ev.data.u64 = tag(kTagWatch, id);
          ::epoll_ctl(epoll_fd, EPOLL_CTL_MOD, w.fd, &ev);
          w.parked = true;
        }
        return;
      }
      callback = w.callback;
      fd = w.fd;
      w.running = true;
    }
    struct Done {
      Impl* impl;
      WatchId id;
      ~Done() {
        std::lock_guard lock(impl->mutex);
        auto it = impl->watches.find(id);
        if (it == impl->watches.end()) return;
        it->second.running = false;
        if (it->second.parked) {
          epoll_event ev{};
          ev.events = EPOLLIN;
          ev.data.u64 = tag(kTagWatch, id);
          ::epoll_ctl(impl->epoll_fd, EPOLL_CTL_MOD, it->second.fd, &ev);
          it->second.parked = false;
        }
      }
    } done{this, id};
    if (stale) {
      // A nested dispatch ran since this event was fetched; it may have
      // consumed what was readable.
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) return;
    }
    (*callback)();
  }
};

EventLoop::EventLoop() : impl_(std::make_unique<Impl>()) {
  impl_->epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  impl_->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  impl_->timer_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  // Without these descriptors the process is out of resources; the loop
  // then simply never reports anything rather than crashing.
  if (impl_->epoll_fd >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = tag(kTagWake, 0);
    if (impl_->wake_fd >= 0) ::epoll_ctl(impl_->epoll_fd, EPOLL_CTL_ADD, impl_->wake_fd, &ev);
    ev.data.u64 = tag(kTagTimer, 0);
    if (impl_->timer_fd >= 0) ::epoll_ctl(impl_->epoll_fd, EPOLL_CTL_ADD, impl_->timer_fd, &ev);
  }
}

EventLoop::~EventLoop() {
  for (int fd : {impl_->timer_fd, impl_->wake_fd, impl_->epoll_fd}) {
    if (fd >= 0) ::close(fd);
  }
}

EventLoop::WatchId EventLoop::watch_fd(int fd, Callback on_ready) {
  if (fd < 0 || impl_->epoll_fd < 0) return 0;
  std::lock_guard lock(impl_->mutex);
  const WatchId id = Impl::next_id(impl_->last_watch, impl_->watches);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = tag(kTagWatch, id);
  if (::epoll_ctl(impl_->epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) return 0;
  Impl::Watch w;
  w.fd = fd;
  w.callback = std::make_shared<Callback>(std::move(on_ready));
  impl_->watches.emplace(id, std::move(w));
  return id;
}

void EventLoop::unwatch(WatchId id) {
  std::shared_ptr<Callback> doomed;  // destroyed after the lock is released
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->watches.find(id);
  if (it == impl_->watches.end()) return;
  ::epoll_ctl(impl_->epoll_fd, EPOLL_CTL_DEL, it->second.fd, nullptr);
  doomed = std::move(it->second.callback);
  impl_->watches.erase(it);
}

EventLoop::TimerId EventLoop::add_timer(std::uint32_t interval_ms, Callback on_timer) {
  std::lock_guard lock(impl_->mutex);
  const TimerId id = Impl::next_id(impl_->last_timer, impl_->timers);
  Impl::Timer t;
  t.callback = std::make_shared<Callback>(std::move(on_timer));
  t.interval = std::chrono::milliseconds(interval_ms == 0 ? 1 : interval_ms);
  t.repeat = true;
  t.due = Clock::now() + t.interval;
  impl_->schedule.insert({t.due, id});
  impl_->timers.emplace(id, std::move(t));
  impl_->rearm();
  return id;
}

EventLoop::TimerId EventLoop::add_single_shot(std::uint32_t delay_ms, Callback on_timer) {
  std::lock_guard lock(impl_->mutex);
  const TimerId id = Impl::next_id(impl_->last_timer, impl_->timers);
  Impl::Timer t;
  t.callback = std::make_shared<Callback>(std::move(on_timer));
  t.interval = std::chrono::milliseconds(delay_ms);
  t.repeat = false;
  t.due = Clock::now() + t.interval;
  impl_->schedule.insert({t.due, id});
  impl_->timers.emplace(id, std::move(t));
  impl_->rearm();
  return id;
}

void EventLoop::remove_timer(TimerId id) {
  std::shared_ptr<Callback> doomed;
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->timers.find(id);
  if (it == impl_->timers.end()) return;
  impl_->unschedule(id, it->second);
  doomed = std::move(it->second.callback);
  impl_->timers.erase(it);
  impl_->rearm();
}

void EventLoop::post(Callback call) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->posted.push_back(std::move(call));
  }
  impl_->wake();
}

int EventLoop::run() {
  while (dispatch(kInfinite)) {
  }
  impl_->quit_requested = false;
  return impl_->quit_code;
}

void EventLoop::quit(int code) {
  impl_->quit_code = code;
  impl_->quit_requested = true;
  impl_->wake();
}

bool EventLoop::quitting() const { return impl_->quit_requested; }

bool EventLoop::dispatch(std::uint32_t timeout_ms) {
  if (impl_->quit_requested) return false;
  if (impl_->epoll_fd < 0) return false;
  impl_->loop_thread = std::this_thread::get_id();
  const std::uint64_t generation = ++impl_->generation;

  epoll_event events[kMaxEvents];
  const int wait_ms = timeout_ms == kInfinite ? -1 : static_cast<int>(std::min<std::uint32_t>(timeout_ms, INT_MAX));
  int n = ::epoll_wait(impl_->epoll_fd, events, kMaxEvents, wait_ms);
  if (n < 0) n = 0;  // EINTR: the caller simply dispatches again

  for (int i = 0; i < n && !impl_->quit_requested; ++i) {
    const std::uint64_t data = events[i].data.u64;
    const std::uint64_t kind = data >> 32;
    if (kind == kTagWake) {
      impl_->run_posted();
    } else if (kind == kTagTimer) {
      impl_->run_timers();
    } else {
      impl_->run_watch(static_cast<WatchId>(data & 0xFFFFFFFFu), impl_->generation != generation);
    }
  }
  return !impl_->quit_requested;
}

int EventLoop::fd() const { return impl_->epoll_fd; }

bool EventLoop::is_loop_thread() const { return impl_->loop_thread.load() == std::this_thread::get_id(); }

}  // namespace platform
