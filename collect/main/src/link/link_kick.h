// The four link channels and the link kick. Whatever the main program hands
// to sheetlink (display values, file requests, macro requests, mail status)
// is announced through one link item: the kick sets sheetlink's link state
// to the channel's code and posts an advise, so that the spreadsheet side
// looks; it repeats the advise until the link state was taken. One channel
// is announced at a time, the others wait their turn.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tavro {

namespace link_state {
inline constexpr std::int16_t kIdle = 0;
inline constexpr std::int16_t kPublished = 1;  // to be announced
inline constexpr std::int16_t kAnnounced = 2;  // waiting for the spreadsheet side's answer
}  // namespace link_state

// Set by the thread that publishes, served and cleared on the main loop's.
struct LinkChannel {
  std::atomic<std::int16_t> state{link_state::kIdle};
  std::atomic<std::int16_t> counter{0};

  bool idle() const { return state.load() == link_state::kIdle; }
  void announce() {
    counter = 1;
    state = link_state::kPublished;
  }
  void clear() {
    state = link_state::kIdle;
    counter = 0;
  }
};

// Channel codes 1 to 4 at indices 0 to 3.
inline constexpr std::size_t kDisplayChannel = 0;
inline constexpr std::size_t kFileChannel = 1;
inline constexpr std::size_t kMacroChannel = 2;
inline constexpr std::size_t kMailChannel = 3;
inline constexpr int kLinkChannels = 4;
using LinkChannels = std::array<LinkChannel, kLinkChannels>;

inline constexpr std::int16_t kCounterMax = 20;

// What the kick does with sheetlink and the link service.
class LinkAnnouncer {
 public:
  virtual ~LinkAnnouncer() = default;
  virtual void set_link_state(std::int16_t code) = 0;
  // sheetlink's link state: 0 once the spreadsheet side has taken it.
  virtual std::int16_t link_state() = 0;
  virtual void post_advise() = 0;
};

// The channel to serve (its code 1 to 4), or 0. An announced channel is
// served again first; of the published ones, the turn goes round downwards
// from the last one served (`last_served`, 0 for none, updated).
int PickLinkChannel(const LinkChannels& channels, std::int16_t& last_served);

// Announces a published channel, or repeats the advise of an announced one
// while the spreadsheet side has not taken it (its counter runs 1 to 20,
// then 0 again).
void KickLink(LinkChannel& channel, std::int16_t code, LinkAnnouncer& announcer);

}  // namespace tavro
