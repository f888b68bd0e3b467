#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

struct Pair {
  const char* what;
  std::string utf8;
  std::string cp932;
};

// Plain kanji and kana, a first byte whose second byte is a backslash
// ("ソ"), a half-width katakana, a circled digit of the code page's own
// additions, and ASCII mixed in.
const std::vector<Pair> kPairs = {
    {"kanji", "日本語", "\x93\xfa\x96\x7b\x8c\xea"},
    {"katakana with a backslash trail byte", "ソフト", "\x83\x5c\x83\x74\x83\x67"},
    {"half-width katakana", "ｱｲｳ", "\xb1\xb2\xb3"},
    {"circled digit", "①", "\x87\x40"},
    {"mixed with ASCII", "PLC通信 OK\r\n", "PLC\x92\xca\x90\x4d OK\r\n"},
    {"empty", "", ""},
};

TEST(Text, Cp932RoundTrips) {
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(p.what);
    auto to_utf8 = cp932_to_utf8(p.cp932);
    ASSERT_TRUE(to_utf8) << to_utf8.error().message;
    EXPECT_EQ(*to_utf8, p.utf8);
    auto to_cp932 = utf8_to_cp932(p.utf8);
    ASSERT_TRUE(to_cp932) << to_cp932.error().message;
    EXPECT_EQ(*to_cp932, p.cp932);
    EXPECT_EQ(cp932_to_utf8_lossy(p.cp932), p.utf8);
    EXPECT_EQ(utf8_to_cp932_lossy(p.utf8), p.cp932);
  }
}

TEST(Text, Iso2022JpRoundTripsAndEndsInAscii) {
  const std::string jis = "\x1b$B\x46\x7c\x4b\x5c\x38\x6c\x1b(B";  // 日本語
  EXPECT_EQ(iso2022jp_to_utf8(jis).value_or("?"), "日本語");
  EXPECT_EQ(utf8_to_iso2022jp("日本語").value_or("?"), jis);
  // A mail subject: ASCII, Japanese, ASCII again.
  auto subject = utf8_to_iso2022jp("Re: 通信エラー 3");
  ASSERT_TRUE(subject);
  EXPECT_EQ(subject->substr(subject->size() - 5), "\x1b(B 3");
  EXPECT_EQ(iso2022jp_to_utf8(*subject).value_or("?"), "Re: 通信エラー 3");
}

TEST(Text, InvalidInputIsAnErrorOrAReplacement) {
  struct Bad {
    const char* what;
    Result<std::string> (*strict)(std::string_view);
    std::string input;
  };
  const std::vector<Bad> bad = {
      {"CP932 lead byte at the end", cp932_to_utf8, "ab\x83"},
      {"CP932 lead byte with a bad second byte", cp932_to_utf8, "\x83\x20x"},
      {"broken UTF-8", utf8_to_cp932, "a\xc3\x28"},
      {"UTF-8 without a CP932 form", utf8_to_cp932, "a\xf0\x9f\x98\x80"},
      {"UTF-8 without a JIS form", utf8_to_iso2022jp, "\xf0\x9f\x98\x80"},
      {"JIS escape cut off", iso2022jp_to_utf8, "\x1b$B\x46"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    auto r = b.strict(b.input);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().message.empty());
  }
  EXPECT_EQ(cp932_to_utf8_lossy("a\x83\x20z"), "a\xEF\xBF\xBD z");
  EXPECT_EQ(cp932_to_utf8_lossy("ab\x83"), "ab\xEF\xBF\xBD");
  EXPECT_EQ(utf8_to_cp932_lossy("a\xf0\x9f\x98\x80z\xc3"), "a?z?");
  EXPECT_EQ(utf8_to_cp932_lossy("日\xff本"), "\x93\xfa?\x96\x7b");
}

TEST(Text, CutKeepsWholeCharactersOfTheCodePage) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string kept;
  };
  const Case cases[] = {
      {"ABCDE", 3, "ABC"},
      {"ABCDE", 9, "ABCDE"},
      {"A\x93\xfa\x96\x7b", 2, "A"},             // the lead byte would be cut from its trail
      {"A\x93\xfa\x96\x7b", 3, "A\x93\xfa"},
      {"\x83\x5c\x83", 3, "\x83\x5c"},           // a lead byte at the end has no trail
      {"\xb1\xb2\xb3", 2, "\xb1\xb2"},           // half-width katakana are one byte each
      {"", 4, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cut_cp932(c.text, c.max), c.kept) << c.text.size() << " bytes cut to " << c.max;
  }
}

}  // namespace
