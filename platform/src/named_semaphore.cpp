/*
 * A counting semaphore that processes share by name. Its count and maximum live in a
 * SemaphoreRecord inside a named shared segment. Both open_or_create and open_existing go through
 * open_semaphore, which asks NamedSegment either to fill a new record or to check an existing one
 * by its magic and a positive maximum. wait takes one unit with a compare-exchange loop and sleeps
 * on the count word while it is zero; release adds units up to the maximum and wakes every
 * sleeper.
 */
#include "named_segment.h"
#include "platform/sync.h"
#include "sync_records.h"
#include "wait_support.h"

namespace platform {

using detail::AtomicWord;
using detail::SemaphoreRecord;

// record points into segment's mapping, so the record can be used only while this State still
// holds the segment.
struct NamedSemaphore::State {
  detail::NamedSegment segment;
  SemaphoreRecord* record = nullptr;
};

namespace {

Result<std::unique_ptr<NamedSemaphore::State>> open_semaphore(std::string_view name,
                                                              std::int32_t initial,
                                                              std::int32_t maximum,
                                                              detail::OpenMode mode) {
  detail::SegmentRequest request;
  request.kind = "sem";
  request.what = "semaphore";
  request.name = name;
  request.size = sizeof(SemaphoreRecord);
  request.mode = mode;
  request.exact_size = true;
  // Writes maximum and count before the magic that check looks for.
  request.initialise = [&](void* data) -> Status {
    auto* record = static_cast<SemaphoreRecord*>(data);
    record->maximum = maximum;
    // The cast cannot wrap here: open_or_create has already refused any initial below 0 or above
    // maximum.
    record->count = static_cast<std::uint32_t>(initial);
    record->magic = detail::kSemaphoreMagic;
    return {};
  };
  request.check = [](const void* data) -> Status {
    const auto* record = static_cast<const SemaphoreRecord*>(data);
    // A record whose magic differs, or whose maximum is 0 or less, is refused rather than used.
    if (record->magic != detail::kSemaphoreMagic || record->maximum <= 0) {
      return make_error("exists but is not a semaphore of this version");
    }
    return {};
  };
  auto segment = detail::NamedSegment::open(request);
  if (!segment) return segment.error();
  auto state = std::make_unique<NamedSemaphore::State>();
  state->record = static_cast<SemaphoreRecord*>(segment->data());
  state->segment = std::move(*segment);
  return state;
}

}  // namespace

Result<NamedSemaphore> NamedSemaphore::open_or_create(std::string_view name, std::int32_t initial,
                                                      std::int32_t maximum) {
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    return make_error("semaphore '" + std::string(name) + "': initial count " +
                      std::to_string(initial) + " and maximum " + std::to_string(maximum) +
                      " do not fit (0 <= initial <= maximum, maximum > 0)");
  }
  auto state = open_semaphore(name, initial, maximum, detail::OpenMode::open_or_create);
  if (!state) return state.error();
  NamedSemaphore semaphore;
  semaphore.state_ = std::move(*state);
  return semaphore;
}

Result<NamedSemaphore> NamedSemaphore::open_existing(std::string_view name) {
  auto state = open_semaphore(name, 0, 1, detail::OpenMode::open_existing);
  if (!state) return state.error();
  NamedSemaphore semaphore;
  semaphore.state_ = std::move(*state);
  return semaphore;
}

NamedSemaphore::NamedSemaphore() = default;
NamedSemaphore::NamedSemaphore(NamedSemaphore&&) noexcept = default;

// The object's own segment is released before it takes over the other's state.
NamedSemaphore& NamedSemaphore::operator=(NamedSemaphore&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

NamedSemaphore::~NamedSemaphore() { close(); }

bool NamedSemaphore::valid() const { return state_ != nullptr; }

bool NamedSemaphore::created_new() const { return state_ && state_->segment.created_new(); }

WaitResult NamedSemaphore::wait(std::uint32_t timeout_ms) {
  if (!state_) return WaitResult::failed;
  SemaphoreRecord& record = *state_->record;
  // AtomicWord works on the count inside the shared record, so every process that maps the segment
  // sees the same word.
  AtomicWord count(record.count);
  const detail::Deadline deadline(timeout_ms);
  for (;;) {
    std::uint32_t now = count.load();
    if (now > 0) {
      // Example: the count is 3 and two waiters both load 3; one exchange sets it to 2, the other
      // fails, reloads 2 and tries again without sleeping.
      if (count.compare_exchange_strong(now, now - 1)) return WaitResult::signalled;
      continue;
    }
    if (deadline.expired()) return WaitResult::timed_out;
    // Sleeps only while the word still reads now (zero), so a release that lands between the load
    // and the sleep is not missed.
    if (detail::futex_wait(record.count, now, deadline) == detail::FutexWait::failed) {
      return WaitResult::failed;
    }
  }
}

bool NamedSemaphore::release(std::int32_t count, std::int32_t* previous) {
  if (!state_ || count <= 0) return false;
  SemaphoreRecord& record = *state_->record;
  AtomicWord word(record.count);
  std::uint32_t now = word.load();
  do {
    // The sum is taken in 64 bits so it cannot overflow; with maximum 5 and count 4, releasing 2
    // gives 6 > 5, so the call returns false and changes nothing. A failed exchange reloads now
    // and checks it again.
    if (static_cast<std::int64_t>(now) + count > record.maximum) return false;
  } while (!word.compare_exchange_weak(now, now + static_cast<std::uint32_t>(count)));
  // Reports the count from just before this release's addition.
  if (previous != nullptr) *previous = static_cast<std::int32_t>(now);
  // Everyone looks again; those who find nothing left go back to sleep.
  detail::futex_wake_all(record.count);
  return true;
}

void NamedSemaphore::close() { state_.reset(); }

}  // namespace platform
