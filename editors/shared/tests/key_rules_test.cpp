// The key rules of the input windows' text boxes, row by row.
#include <gtest/gtest.h>

#include "editorshared/key_rules.h"
#include "platform/text.h"

namespace {

using namespace editorshared;

TEST(KeyRules, FreeTextHoldsItsByteLimitForEveryKey) {
  const std::string kana = platform::utf8_to_cp932("あ").value();
  const struct {
    std::string text;
    std::size_t selected;
    std::string typed;
    std::size_t max;
    bool passes;
  } cases[] = {
      {"abc", 0, "d", 4, true},
      {"abcd", 0, "e", 4, false},
      {"abcd", 0, ".", 4, false},  // "." is held to the limit too
      {"abcd", 0, std::string(1, '\b'), 4, true},
      {"abcd", 1, "e", 4, true},   // over a selection
      {"abc", 0, kana, 4, false},  // a two-byte character needs two bytes
      {"ab", 0, kana, 4, true},
      {"abcd", 1, kana, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " + " + c.typed);
    EXPECT_EQ(free_text_key_passes(c.text, c.selected, c.typed, c.max), c.passes);
  }
}

TEST(KeyRules, NumberBoxes) {
  constexpr int kDropped = -1;
  const struct {
    bool hex;
    std::size_t length;
    std::size_t selected;
    int key;
    bool clipboard;
    int entered;
  } cases[] = {
      {true, 0, 0, 'a', true, 'A'},  // upper-cased
      {true, 0, 0, 'f', true, 'F'},
      {true, 0, 0, 'G', true, kDropped},
      {true, 0, 0, '.', true, kDropped},
      {true, 3, 0, 'F', true, 'F'},       // the fourth of four
      {true, 4, 0, '1', true, kDropped},  // full
      {true, 4, 2, '1', true, '1'},       // full, but over a selection
      {true, 4, 0, 8, true, 8},           // Backspace
      {true, 4, 0, 22, true, 22},         // Ctrl+V
      {true, 0, 0, 22, false, kDropped},  // the editor keeps the clipboard out
      {true, 4, 0, 3, true, 3},           // Ctrl+C
      {false, 1, 0, '7', true, '7'},
      {false, 1, 0, 'a', true, kDropped},  // stations: digits only
      {false, 2, 0, '3', true, kDropped},  // two digits fill the box
      {false, 2, 1, '3', true, '3'},
      {false, 2, 0, 24, true, 24},  // Ctrl+X
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.hex ? "device " : "station ") << c.length << " "
                                    << c.selected << " " << c.key);
    const std::size_t max = c.hex ? 4 : 2;
    const std::optional<int> entered =
        c.hex ? device_number_key(c.length, c.selected, c.key, max, c.clipboard)
              : station_number_key(c.length, c.selected, c.key, max, c.clipboard);
    EXPECT_EQ(entered.value_or(kDropped), c.entered);
  }
}

TEST(KeyRules, CheckNumAndHexKeys) {
  const struct {
    int key;
    int num;
    int hex;
  } cases[] = {
      {'7', '7', '7'}, {'a', 0, 'A'}, {'f', 0, 'F'}, {'G', 0, 0},     {'.', 0, 0},
      {8, 8, 8},       {13, 0, 0},    {9, 0, 0},     {'0', '0', '0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_num_key(c.key), c.num) << c.key;
    EXPECT_EQ(check_hex_key(c.key), c.hex) << c.key;
  }
}

TEST(KeyRules, TheFocusMovesOnWhenTheBoxIsJustFilled) {
  const struct {
    std::size_t length;
    bool differs;
    bool busy;
    bool moves;
  } cases[] = {
      {4, true, false, true},
      {3, true, false, false},   // not full yet
      {4, false, false, false},  // the text it held on entry (a paste of it, an Esc)
      {4, true, true, false},    // a command fills it
  };
  for (const auto& c : cases) EXPECT_EQ(focus_moves_on(c.length, 4, c.differs, c.busy), c.moves);
}

}  // namespace
