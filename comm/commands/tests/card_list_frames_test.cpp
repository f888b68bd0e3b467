// What the list calls add to the card reads: a card file of odd size is
// read one byte further, and the PLC may answer that last byte alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_card/card_frames.h"
#include "plccmd_fixture.h"
#include "plclink/codes.h"

namespace {

using plccmd::CardReadDecoder;
using plccmd_test::stored;

// Ends a part with the marker after which the decoder asks for more; the loop below requires
// kMoreFrames after every part but the last.
std::string more(const std::string& text) { return text + "**&\r"; }

TEST(CardListFrames, AnOddFilesLastByteMayComeAlone) {
  struct Row {
    const char* name;
    std::vector<std::string> parts;
    std::vector<std::uint16_t> words;
    int result;
  };
  // The data follows "$IC0100". When the last part ends in two hex digits, they become a word of
  // their own with a zero high byte (AB gives 0x00AB). Two digits followed by another part instead
  // join that part's first two digits, so 12 then 34 give 0x1234.
  const std::vector<Row> rows = {
      {"two digits end the last part", {stored("$IC0100" "1111" "AB")}, {0x1111, 0x00AB}, 0},
      {"after a word split over two parts", {more("$IC0100" "11"), stored("11" "CD")},
       {0x1111, 0x00CD}, 0},
      {"a whole last word as well", {stored("$IC0100" "1111" "00EF")}, {0x1111, 0x00EF}, 0},
      {"two digits before more parts are half a word", {more("$IC0100" "12"), stored("34")},
       {0x1234}, 0},
      {"three digits are no byte", {stored("$IC0100" "ABC")}, {}, plclink::kErrBadReply},
      {"two digits that are no byte", {stored("$IC0100" "1111" "G1")}, {0x1111},
       plclink::kErrBadReply},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CardReadDecoder decoder("IC01");
    // Every row decodes as for a card file of odd size, whose last byte may come without a second
    // one.
    decoder.accept_last_byte_alone();
    std::vector<std::uint16_t> words;
    int result = plclink::kOk;
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
      result = decoder.take(r.parts[i], words);
      // Only the last part's result is compared with the row.
      if (i + 1 < r.parts.size()) ASSERT_EQ(result, plclink::kMoreFrames);
    }
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(words, r.words);
  }
}

}  // namespace
