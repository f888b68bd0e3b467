// Frames to every station ("FF") from the command library against the
// stand-in manager, which stores a reply for each of them as the reply
// area an earlier request left would hold it: nobody answers such a
// frame, so no command may take that reply for its own. A write goes out
// whole and ends with its last send; a command whose result comes from
// the answers ends after its first frame with -10099 (no reply), its
// outputs untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"

namespace {

using plccmd_test::PlccmdTest;
using plccmd_test::stored;
using plccmd_test::word_text;

constexpr std::int16_t kEveryStation = 255;

TEST_F(PlccmdTest, FramesToEveryStationTakeNoEarlierAnswer) {
  std::vector<std::uint16_t> words(40);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(0x3C00 + i);
  const std::vector<std::int16_t> area(words.begin(), words.end());
  const std::uint8_t bytes[] = {0x01, 0xAB};

  // Replies that would pass for each command's own.
  start({{"10", "#CG100", stored("$CG10" + word_text({2}) + word_text({0x1111, 0x2222}))},
         {"10", "#CG110", stored("!41")},
         {"10", "%FF", stored("!41")},
         {"10", "#ETRD", stored("$ETRDFFFFFF" "0102")},
         {"10", "#ETWD", stored("$ETWDFFFFFF")}});

  std::vector<std::int16_t> read(40, -1);
  std::int16_t count = -1;
  char buffer[4] = {9, 9, 9, 9};
  struct Case {
    const char* name;
    std::function<int()> call;
    int result;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      // Two frames of 26 and 14 words: both go, one after the other.
      {"configuration area write",
       [&] { return QorCG110(&record_, kEveryStation, 40, area.data()); }, plclink::kOk,
       {"%FF#CG110" + word_text({words.begin(), words.begin() + 26}) + "&",
        "%FF" + word_text({words.begin() + 26, words.end()})}},
      {"configuration area read",
       [&] { return QorCG100(&record_, kEveryStation, 40, read.data(), &count); },
       plclink::kErrBadReply, {"%FF#CG100"}},
      // Only the unit's answers say where the next frame goes.
      {"unit data read", [&] { return QorETRDFull(&record_, kEveryStation, 1, 4, buffer); },
       plclink::kErrBadReply, {"<FF#ETRDM000000"}},
      {"unit data write", [&] { return QorETWDFull(&record_, kEveryStation, 1, 2, bytes); },
       plclink::kErrBadReply, {"<FF#ETWDM000000000002" "01AB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = frame_texts().size();
    EXPECT_EQ(c.call(), c.result);
    const std::vector<std::string> texts = frame_texts();
    const auto first_new = texts.begin() + static_cast<std::ptrdiff_t>(before);
    EXPECT_EQ(std::vector<std::string>(first_new, texts.end()), c.frames);
    EXPECT_EQ(lock_owner(), 0);
  }
  EXPECT_EQ(read, std::vector<std::int16_t>(40, -1));
  EXPECT_EQ(count, 0) << "set to 0 before anything is sent, as for every station";
  EXPECT_EQ(std::string(buffer, 4), std::string(4, 9));
}

}  // namespace
