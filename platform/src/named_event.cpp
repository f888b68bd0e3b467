#include "named_segment.h"
#include "platform/sync.h"
#include "sync_records.h"
#include "wait_support.h"

namespace platform {

using detail::AtomicWord;
using detail::EventRecord;

struct NamedEvent::State {
  detail::NamedSegment segment;
  EventRecord* record = nullptr;
};

namespace {

constexpr std::uint32_t kSetBit = 1;
constexpr std::uint32_t kGenerationStep = 2;

std::uint32_t generation(std::uint32_t word) { return word >> 1; }

// True when generation `later` comes after `earlier` (31-bit, wrapping).
bool after(std::uint32_t later, std::uint32_t earlier) {
  const std::uint32_t distance = (later - earlier) & 0x7FFFFFFFu;
  return distance != 0 && distance < 0x40000000u;
}

// After a change of the state word. A sleeper counts itself before the
// kernel compares the word, and both sides are full barriers: a change that
// finds no sleeper is seen by the kernel's compare of any later one.
void wake_sleepers(EventRecord& record) {
  if (AtomicWord(record.sleepers).load() != 0) detail::futex_wake_all(record.state);
}

Result<std::unique_ptr<NamedEvent::State>> open_event(std::string_view name, bool manual_reset,
                                                      bool initially_set, detail::OpenMode mode) {
  detail::SegmentRequest request;
  request.kind = "evt";
  request.what = "event";
  request.name = name;
  request.size = sizeof(EventRecord);
  request.mode = mode;
  request.exact_size = true;
  request.initialise = [&](void* data) -> Status {
    auto* record = static_cast<EventRecord*>(data);
    record->manual_reset = manual_reset ? 1 : 0;
    record->state = initially_set ? kSetBit : 0;
    record->pulse = 0;
    record->sleepers = 0;
    record->magic = detail::kEventMagic;
    return {};
  };
  request.check = [](const void* data) -> Status {
    if (static_cast<const EventRecord*>(data)->magic != detail::kEventMagic) {
      return make_error("exists but is not an event of this version");
    }
    return {};
  };
  auto segment = detail::NamedSegment::open(request);
  if (!segment) return segment.error();
  auto state = std::make_unique<NamedEvent::State>();
  state->record = static_cast<EventRecord*>(segment->data());
  state->segment = std::move(*segment);
  return state;
}

}  // namespace

Result<NamedEvent> NamedEvent::open_or_create(std::string_view name, bool manual_reset,
                                              bool initially_set) {
  auto state = open_event(name, manual_reset, initially_set, detail::OpenMode::open_or_create);
  if (!state) return state.error();
  NamedEvent event;
  event.state_ = std::move(*state);
  return event;
}

Result<NamedEvent> NamedEvent::open_existing(std::string_view name) {
  auto state = open_event(name, false, false, detail::OpenMode::open_existing);
  if (!state) return state.error();
  NamedEvent event;
  event.state_ = std::move(*state);
  return event;
}

NamedEvent::NamedEvent() = default;
NamedEvent::NamedEvent(NamedEvent&&) noexcept = default;

NamedEvent& NamedEvent::operator=(NamedEvent&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

NamedEvent::~NamedEvent() { close(); }

bool NamedEvent::valid() const { return state_ != nullptr; }

bool NamedEvent::created_new() const { return state_ && state_->segment.created_new(); }

bool NamedEvent::set() {
  if (!state_) return false;
  AtomicWord word(state_->record->state);
  std::uint32_t old = word.load();
  do {
    if (old & kSetBit) return true;
  } while (!word.compare_exchange_weak(old, (old | kSetBit) + kGenerationStep));
  wake_sleepers(*state_->record);
  return true;
}

bool NamedEvent::reset() {
  if (!state_) return false;
  AtomicWord(state_->record->state).fetch_and(~kSetBit);
  return true;
}

bool NamedEvent::pulse() {
  if (!state_) return false;
  EventRecord& record = *state_->record;
  AtomicWord word(record.state);
  std::uint32_t old = word.load();
  std::uint32_t next;
  do {
    next = (old & ~kSetBit) + kGenerationStep;
    // Auto reset: leave a claim for one waiter that began before this pulse.
    // A second pulse before anyone claimed the first replaces it, so such a
    // pair may release one waiter instead of two.
    if (record.manual_reset == 0) AtomicWord(record.pulse).store(next | kSetBit);
  } while (!word.compare_exchange_weak(old, next));
  wake_sleepers(record);
  return true;
}

bool NamedEvent::is_set() const {
  return state_ && (AtomicWord(state_->record->state).load() & kSetBit) != 0;
}

WaitResult NamedEvent::wait(std::uint32_t timeout_ms) {
  if (!state_) return WaitResult::failed;
  EventRecord& record = *state_->record;
  AtomicWord word(record.state);
  AtomicWord pulse(record.pulse);
  const detail::Deadline deadline(timeout_ms);
  const std::uint32_t began = generation(word.load());
  for (;;) {
    std::uint32_t now = word.load();
    if (record.manual_reset != 0) {
      // Released by the event being set now, or by any set or pulse since
      // we began, even if it has been reset again.
      if ((now & kSetBit) || generation(now) != began) return WaitResult::signalled;
    } else {
      if (now & kSetBit) {
        if (word.compare_exchange_strong(now, now & ~kSetBit)) return WaitResult::signalled;
        continue;  // someone else took it, or it moved on: look again
      }
      std::uint32_t claim = pulse.load();
      if (claim != 0 && after(generation(claim), began) && pulse.compare_exchange_strong(claim, 0)) {
        return WaitResult::signalled;
      }
    }
    if (deadline.expired()) return WaitResult::timed_out;
    AtomicWord sleepers(record.sleepers);
    sleepers.fetch_add(1);
    const detail::FutexWait slept = detail::futex_wait(record.state, now, deadline);
    sleepers.fetch_sub(1);
    if (slept == detail::FutexWait::failed) return WaitResult::failed;
  }
}

void NamedEvent::close() { state_.reset(); }

}  // namespace platform
