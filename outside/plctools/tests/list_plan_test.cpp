// How read lists are cut into exchanges: fewest frames, or one exchange
// per device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_plan.h"
#include "plclink/codes.h"

namespace {

using namespace plctools;
using namespace plclink;

// "W9:100+3" a block of 3 words of kind 9 from 100; "C[1:16,11:5]" one
// contact exchange of R16 and T5.
std::string describe(const std::vector<PlannedRead>& plan) {
  std::string text;
  for (const PlannedRead& read : plan) {
    if (!text.empty()) text += ' ';
    if (!read.contacts) {
      text += "W" + std::to_string(read.kind) + ":" + std::to_string(read.first) + "+" +
              std::to_string(read.count);
      continue;
    }
    text += "C[";
    for (std::size_t i = 0; i < read.refs.size(); ++i) {
      if (i > 0) text += ',';
      text += std::to_string(read.refs[i].kind) + ":" + std::to_string(read.refs[i].number);
    }
    text += "]";
  }
  return text;
}

// frames is checked with frames_of and can exceed the number of listed reads: the nine timers
// share one contact read but count as two frames.
struct PlanCase {
  const char* name;
  std::vector<DeviceKey> words;
  std::vector<DeviceKey> bits;
  bool fewest;
  std::string plan;
  int frames;
};

// The words are 100 apart, beyond one frame's reach, so each needs its own block.
std::vector<DeviceKey> isolated_words(int n) {
  std::vector<DeviceKey> keys;
  for (int i = 0; i < n; ++i) keys.push_back({kDeviceDT, i * 100});
  return keys;
}

TEST(ListPlanTest, CutsListsIntoTheFewestFrames) {
  // 100 and 123 fit in one 24-word block, but 124 does not. Many contacts of one relay word become
  // a word read, while scattered relays stay one contact frame.
  const PlanCase cases[] = {
      {"nothing", {}, {}, true, "", 0},
      {"a run of words is one block", {{kDeviceDT, 101}, {kDeviceDT, 100}, {kDeviceDT, 102}}, {},
       true, "W9:100+3", 1},
      {"a gap inside one frame is read along",
       {{kDeviceDT, 100}, {kDeviceDT, 123}}, {}, true, "W9:100+24", 1},
      {"25 words apart take two frames", {{kDeviceDT, 100}, {kDeviceDT, 124}}, {}, true,
       "W9:100+1 W9:124+1", 2},
      {"kinds never share a block", {{kDeviceDT, 5}, {kDeviceLD, 5}, {kDeviceSpecialDT, 5}}, {},
       true, "W6:5+1 W8:5+1 W9:5+1", 3},
      {"duplicates are read once", {{kDeviceDT, 7}, {kDeviceDT, 7}}, {}, true, "W9:7+1", 1},
      {"relay words as words", {{kDeviceWR, 10}, {kDeviceWR, 11}}, {}, true, "W31:10+2", 1},
      {"34 isolated words", isolated_words(34), {}, true, "", 34},
      {"a few scattered contacts go in one contact frame",
       {}, {{kDeviceR, 0x10}, {kDeviceX, 0x2000}, {kDeviceT, 5}}, true,
       "C[1:16,3:8192,11:5]", 1},
      {"many contacts of one relay word are one word read",
       {}, {{kDeviceR, 0}, {kDeviceR, 1}, {kDeviceR, 2}, {kDeviceR, 3}, {kDeviceR, 4},
            {kDeviceR, 5}, {kDeviceR, 6}, {kDeviceR, 7}, {kDeviceR, 15}},
       true, "W31:0+1", 1},
      {"three scattered relays are one contact frame, not three word frames",
       {}, {{kDeviceY, 0}, {kDeviceY, 23 * 16}, {kDeviceY, 100 * 16}}, true,
       "C[2:0,2:368,2:1600]", 1},
      {"nine relays within 24 words are one word frame",
       {}, {{kDeviceY, 0}, {kDeviceY, 1}, {kDeviceY, 2}, {kDeviceY, 3}, {kDeviceY, 4},
            {kDeviceY, 5}, {kDeviceY, 6}, {kDeviceY, 7}, {kDeviceY, 23 * 16}, {kDeviceX, 5}},
       true, "W32:0+24 W33:0+1", 2},
      {"T and C never as words", {},
       {{kDeviceT, 0}, {kDeviceT, 1}, {kDeviceT, 2}, {kDeviceT, 3}, {kDeviceT, 4}, {kDeviceT, 5},
        {kDeviceT, 6}, {kDeviceT, 7}, {kDeviceT, 8}},
       true, "C[11:0,11:1,11:2,11:3,11:4,11:5,11:6,11:7,11:8]", 2},
      {"one exchange per device when asked", {{kDeviceDT, 100}, {kDeviceDT, 101}},
       {{kDeviceR, 1}, {kDeviceR, 2}}, false, "W9:100+1 W9:101+1 C[1:1] C[1:2]", 4},
  };
  for (const PlanCase& c : cases) {
    const auto plan = plan_list_read(c.words, c.bits, c.fewest);
    // An empty expected text is compared only when no frames are expected. The 34-word case checks
    // only its frame count.
    if (!c.plan.empty() || c.frames == 0) {
      EXPECT_EQ(describe(plan), c.plan) << c.name;
    }
    EXPECT_EQ(frames_of(plan), c.frames) << c.name;
  }
}

}  // namespace
