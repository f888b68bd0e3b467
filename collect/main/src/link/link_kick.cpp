/*
 * Chooses which of the four link channels to serve and drives its announcement. PickLinkChannel
 * prefers an announced channel and otherwise takes turns among the published ones. KickLink then
 * moves the chosen channel to announced, or posts its advise again. last_served belongs to the
 * caller and changes only when a published channel is picked.
 */
#include "link/link_kick.h"

namespace tavro {

namespace {

std::int16_t state_of(const LinkChannels& channels, int code) {
  return channels[static_cast<std::size_t>(code - 1)].state.load();
}

}  // namespace

int PickLinkChannel(const LinkChannels& channels, std::int16_t& last_served) {
  // Announced channels are looked at in the fixed order 3, 2, 1, 4, and any of them wins over a
  // published one.
  for (int code : {3, 2, 1, 4}) {
    if (state_of(channels, code) == link_state::kAnnounced) return code;
  }
  // Downwards from the one below the last served, round from 4 after 1.
  const int start = last_served >= 2 && last_served <= kLinkChannels ? last_served - 1 : kLinkChannels;
  for (int i = 0; i < kLinkChannels; ++i) {
    // With last_served 3, start is 2 and the codes are tried in the order 2, 1, 4, 3. With
    // last_served 0 or 1, start is 4 and the order is 4, 3, 2, 1.
    const int code = (start - 1 - i + kLinkChannels) % kLinkChannels + 1;
    if (state_of(channels, code) == link_state::kPublished) {
      last_served = static_cast<std::int16_t>(code);
      return code;
    }
  }
  return 0;
}

void KickLink(LinkChannel& channel, std::int16_t code, LinkAnnouncer& announcer) {
  switch (channel.state.load()) {
    case link_state::kPublished:
      announcer.set_link_state(code);
      announcer.post_advise();
      channel.state = link_state::kAnnounced;
      break;
    case link_state::kAnnounced:
      if (announcer.link_state() != 0) {
        announcer.post_advise();
        const std::int16_t next = static_cast<std::int16_t>(channel.counter.load() + 1);
        // The counter steps to 21 after 20, so it wraps to 0 there.
        channel.counter = next > kCounterMax ? std::int16_t{0} : next;
      }
      break;
    default:
      break;
  }
}

}  // namespace tavro
