// The link kick's turns and repeats, with a recording announcer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/link_kick.h"

namespace tavro_test {
namespace {

using tavro::LinkChannels;

// Tests how a channel is picked and announced. PickLinkChannel picks a channel code from the
// channel states and updates the last-served code. KickLink then sets that channel's state on the
// announcer and posts advises. The recording announcer logs each call as text, so the tests can
// compare the order of state changes and advises. Setting its state to 0 stands for the other side
// having taken it.
class RecordingAnnouncer : public tavro::LinkAnnouncer {
 public:
  void set_link_state(std::int16_t code) override {
    log.push_back("state " + std::to_string(code));
    state = code;
  }
  std::int16_t link_state() override { return state; }
  void post_advise() override { log.push_back("advise"); }
  std::int16_t state = 0;
  std::vector<std::string> log;
};

// Channel codes start at 1, so code 1 sets channels[0]; channels not listed keep their default
// state.
void set(LinkChannels& channels, std::initializer_list<std::pair<int, std::int16_t>> states) {
  for (auto [code, state] : states) channels[static_cast<std::size_t>(code - 1)].state = state;
}

TEST(LinkKick, AnAnnouncedChannelGoesFirstThenTheTurnGoesRoundDownwards) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<int, std::int16_t>> states;
    std::int16_t last_served;
    int picked;
    std::int16_t last_after;
  };
  // State 1 is a published channel and 2 an announced one. The turn goes downward from the
  // last-served code and wraps from 1 to 4: with 2 and 4 published and 2 served last, 4 is picked.
  // Picking an announced channel leaves the last-served code unchanged.
  const Case cases[] = {
      {"nothing published", {}, 0, 0, 0},
      {"one published channel", {{2, 1}}, 4, 2, 2},
      {"1 and 3 with 1 served last: 3", {{1, 1}, {3, 1}}, 1, 3, 3},
      {"1 and 3 with 3 served last: 1", {{1, 1}, {3, 1}}, 3, 1, 1},
      {"after 4: 3 before 2", {{2, 1}, {3, 1}, {4, 1}}, 4, 3, 3},
      {"after 2: round to 4", {{2, 1}, {4, 1}}, 2, 4, 4},
      {"an announced channel is served again", {{1, 1}, {4, 2}}, 1, 4, 1},
      {"announced ones in the order 3, 2, 1, 4", {{1, 2}, {2, 2}}, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkChannels channels;
    set(channels, c.states);
    std::int16_t last = c.last_served;
    EXPECT_EQ(tavro::PickLinkChannel(channels, last), c.picked);
    EXPECT_EQ(last, c.last_after);
  }
}

TEST(LinkKick, ChannelThreeIsAnnouncedBeforeOneAndOneAfterThreeIsAnswered) {
  LinkChannels channels;
  channels[0].announce();
  channels[2].announce();
  std::int16_t last = 1;
  RecordingAnnouncer sheet;
  auto kick = [&] {
    const int code = tavro::PickLinkChannel(channels, last);
    if (code != 0) tavro::KickLink(channels[static_cast<std::size_t>(code - 1)], static_cast<std::int16_t>(code), sheet);
    return code;
  };
  EXPECT_EQ(kick(), 3);
  EXPECT_EQ(channels[2].state.load(), tavro::link_state::kAnnounced);
  sheet.state = 0;  // taken
  EXPECT_EQ(kick(), 3) << "still announced until answered";
  channels[2].clear();  // the answer
  EXPECT_EQ(kick(), 1);
  // The second kick on channel 3 logs nothing because its state was taken; after the answer,
  // channel 1 is announced.
  EXPECT_EQ(sheet.log, (std::vector<std::string>{"state 3", "advise", "state 1", "advise"}));
}

TEST(LinkKick, WhileTheStateIsNotTakenTheAdviseRepeatsAndTheCounterRunsTo20) {
  tavro::LinkChannel channel;
  channel.announce();
  RecordingAnnouncer sheet;
  tavro::KickLink(channel, 1, sheet);
  std::vector<int> counters;
  // Each kick while the announcer's state stays set adds one to the counter and advises again.
  // After 20 the counter returns to 0, so the 22 kicks read 2 to 20, then 0, 1, 2, and all 23
  // kicks advise.
  for (int i = 0; i < 22; ++i) {
    tavro::KickLink(channel, 1, sheet);
    counters.push_back(channel.counter.load());
  }
  std::vector<int> expected;
  for (int n = 2; n <= 20; ++n) expected.push_back(n);
  expected.insert(expected.end(), {0, 1, 2});
  EXPECT_EQ(counters, expected);
  EXPECT_EQ(std::count(sheet.log.begin(), sheet.log.end(), "advise"), 23);

  sheet.state = 0;
  const auto advises = sheet.log.size();
  tavro::KickLink(channel, 1, sheet);
  EXPECT_EQ(sheet.log.size(), advises) << "taken: no more advises";
}

}  // namespace
}  // namespace tavro_test
