/*
 * Tests the conversions of platform/text.h between CP932, UTF-8 and ISO-2022-JP, in strict forms
 * that return a Result and lossy forms that return a string with replacements. Fixed pairs check
 * known characters both ways. Two exhaustive loops walk every lead and trail byte of the code
 * page, taking cp932_to_utf8 as the reference, to show that the mail encoding covers what the code
 * page defines and reads back to the same character. Further tables check the escapes mail
 * programs send, the errors and replacements for faulty input, and cut_cp932, which shortens text
 * without splitting a two-byte character.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// One sample in both encodings; every pair must pass all four conversions, strict and lossy,
// including the empty text.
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
  // ESC $ B opens a two-byte stretch and ESC ( B returns to ASCII; each direction must reproduce
  // the other exactly.
  const std::string jis = "\x1b$B\x46\x7c\x4b\x5c\x38\x6c\x1b(B";  // 日本語
  EXPECT_EQ(iso2022jp_to_utf8(jis).value_or("?"), "日本語");
  EXPECT_EQ(utf8_to_iso2022jp("日本語").value_or("?"), jis);
  // A mail subject: ASCII, Japanese, ASCII again.
  auto subject = utf8_to_iso2022jp("Re: 通信エラー 3");
  ASSERT_TRUE(subject);
  // The last 5 bytes are the 3-byte return to ASCII, the space and the '3', so the switch back
  // comes right before the trailing ASCII and not only at the end.
  EXPECT_EQ(subject->substr(subject->size() - 5), "\x1b(B 3");
  EXPECT_EQ(iso2022jp_to_utf8(*subject).value_or("?"), "Re: 通信エラー 3");
}

// The code-page place of a JIS code, worked out here apart from the
// conversion under test.
std::string cp932_of_jis(unsigned row, unsigned cell) {
  // Two JIS rows share one lead byte, counted from 0x81: rows 0x21 and 0x22 both give 0x81, and a
  // lead past 0x9F moves up by 0x40, so row 0x5F gives 0xA0 and then 0xE0.
  unsigned lead = ((row - 0x21) >> 1) + 0x81;
  if (lead > 0x9F) lead += 0x40;
  // Odd rows place cells from trail 0x40 upward, skipping 0x7F once the cell reaches 0x60 (cell
  // 0x5F gives 0x7E, cell 0x60 gives 0x80); even rows place them from 0x9F upward. Row 0x21 cell
  // 0x21 gives 0x81 0x40, row 0x22 cell 0x21 gives 0x81 0x9F.
  const unsigned trail = (row & 1) != 0 ? cell + 0x1F + (cell >= 0x60 ? 1 : 0) : cell + 0x7E;
  return {static_cast<char>(lead), static_cast<char>(trail)};
}

// Every two-byte code of the code page, judged by iconv's own tables: what
// the code page defines (except the user-defined area) comes out as a JIS
// code that stands for the same character, and nothing else comes out.
TEST(Text, Cp932ToIso2022JpCoversEveryCharacterOfTheCodePage) {
  int standard = 0, symbol_row = 0, extension_rows = 0, user_defined = 0;
  // Every lead byte from 0x81 to 0xFC that is_cp932_lead_byte accepts is paired with every trail
  // from 0x40 to 0xFC except 0x7F.
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_cp932_lead_byte(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      SCOPED_TRACE(testing::Message() << std::hex << lead << trail);
      const auto unicode = cp932_to_utf8(code);
      const auto jis = cp932_to_iso2022jp(code);
      // A code without a UTF-8 form is undefined, and its mail conversion must fail too.
      if (!unicode) {
        EXPECT_FALSE(jis);
        continue;
      }
      // Leads 0xF0 to 0xF9 form the user-defined area: they decode to UTF-8 but must have no mail
      // form.
      if (lead >= 0xF0 && lead <= 0xF9) {
        EXPECT_FALSE(jis);
        ++user_defined;
        continue;
      }
      ASSERT_TRUE(jis) << jis.error().message;
      // A lone character comes out as 8 bytes: the 3-byte opening escape, a row byte, a cell byte
      // and the 3-byte closing escape.
      ASSERT_EQ(jis->size(), 8u);
      ASSERT_EQ(jis->substr(0, 3), "\x1b$B");
      ASSERT_EQ(jis->substr(5), "\x1b(B");
      const auto row = static_cast<unsigned char>((*jis)[3]);
      const auto cell = static_cast<unsigned char>((*jis)[4]);
      ASSERT_TRUE(row >= 0x21 && row <= 0x7E && cell >= 0x21 && cell <= 0x7E);
      // The row and cell are mapped back by cp932_of_jis, apart from the conversion under test,
      // and must name the same character as the original code.
      const std::string back = cp932_of_jis(row, cell);
      EXPECT_EQ(cp932_to_utf8(back).value_or("?"), *unicode);
      // row_number is row minus 0x20, so byte 0x2D counts as row 13 and bytes 0x79 to 0x7C as rows
      // 89 to 92.
      const unsigned row_number = row - 0x20u;
      if (row_number == 13) {
        ++symbol_row;
      } else if (row_number >= 89 && row_number <= 92) {
        ++extension_rows;
      } else {
        // The standard rows read back through iconv's JIS table too.
        auto read = iso2022jp_to_utf8(*jis);
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(utf8_to_cp932(*read).value_or("?"), back);
        ++standard;
      }
    }
  }
  // Ten leads, 0xF0 to 0xF9, times 188 trails (the 189 values 0x40 to 0xFC less 0x7F) gives 1880,
  // so each user-defined code must decode.
  EXPECT_EQ(user_defined, 10 * 188);
  // These are lower bounds, not exact counts.
  EXPECT_GT(standard, 6800);
  EXPECT_GT(symbol_row, 80);
  EXPECT_GT(extension_rows, 700);  // the selected rows and the extension block of one set

  // Single bytes that are not lead bytes must pass through unchanged if they decode, except ESC,
  // 0x0E and 0x0F, which act as controls in ISO-2022-JP and must be rejected.
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    if (is_cp932_lead_byte(static_cast<unsigned char>(byte))) continue;
    const std::string one(1, static_cast<char>(byte));
    SCOPED_TRACE(byte);
    const auto jis = cp932_to_iso2022jp(one);
    if (!cp932_to_utf8(one) || byte == 0x1B || byte == 0x0E || byte == 0x0F) {
      EXPECT_FALSE(jis);
    } else {
      EXPECT_EQ(jis.value_or("?"), one);  // ASCII and half-width katakana as they are
    }
  }
}

TEST(Text, Cp932ToIso2022JpSwitchesOncePerRun) {
  struct Row {
    const char* what;
    std::string cp932;
    std::string jis;
  };
  // Each row gives input and exact output: a run of two-byte characters gets one opening escape
  // and one closing escape, the latter placed before the next ASCII or half-width byte or at the
  // end of the text.
  const std::vector<Row> rows = {
      {"ASCII only", "Re: 3\r\n", "Re: 3\r\n"},
      {"a run between ASCII", "Re: \x92\xca\x90\x4d 3", "Re: \x1b$B\x44\x4C\x3F\x2E\x1b(B 3"},
      {"a run at the end", "\x93\xfa\x96\x7b", "\x1b$B\x46\x7c\x4b\x5c\x1b(B"},
      {"back to ASCII before the line end", "\x93\xfa\r\n", "\x1b$B\x46\x7c\x1b(B\r\n"},
      {"wave dash, minus, parallel, not sign, circled one", "\x81\x60\x81\x7c\x81\x61\x81\xca\x87\x40",
       "\x1b$B\x21\x41\x21\x5d\x21\x42\x22\x4c\x2d\x21\x1b(B"},
      {"extension-block and selected-row forms of one kanji", "\xfa\x5c\xed\x40",
       "\x1b$B\x79\x21\x79\x21\x1b(B"},
      {"extension-block roman numeral as the row 13 one", "\xfa\x4a", "\x1b$B\x2d\x35\x1b(B"},
      {"half-width katakana after a run", "\x93\xfa\xb1\xb2", "\x1b$B\x46\x7c\x1b(B\xb1\xb2"},
      {"empty", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto jis = cp932_to_iso2022jp(r.cp932);
    ASSERT_TRUE(jis) << jis.error().message;
    EXPECT_EQ(*jis, r.jis);
  }
  // The characters ISO-2022-JP proper has no place for reach mail from
  // UTF-8 text too.
  EXPECT_EQ(utf8_to_iso2022jp("～①").value_or("?"), "\x1b$B\x21\x41\x2d\x21\x1b(B");
}

TEST(Text, InvalidInputIsAnErrorOrAReplacement) {
  // Each entry pairs a strict conversion with an input it must reject, with a non-empty message.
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
      {"CP932 for JIS: a user-defined character", cp932_to_iso2022jp, "a\xf0\x40"},
      {"CP932 for JIS: an undefined code", cp932_to_iso2022jp, "\x85\x40"},
      {"CP932 for JIS: a lead byte at the end", cp932_to_iso2022jp, "ab\x93"},
      {"CP932 for JIS: an escape of its own", cp932_to_iso2022jp, "a\x1b$Bxx"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    auto r = b.strict(b.input);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().message.empty());
  }
  // The lossy reader puts the UTF-8 replacement character for a lead byte with a bad trail or with
  // no trail, and then still reads the bad trail byte, here the space, on its own.
  EXPECT_EQ(cp932_to_utf8_lossy("a\x83\x20z"), "a\xEF\xBF\xBD z");
  EXPECT_EQ(cp932_to_utf8_lossy("ab\x83"), "ab\xEF\xBF\xBD");
  // The lossy writer puts one '?' for each character it cannot write, whether it is a 4-byte
  // sequence without a code-page form, a lone lead byte at the end or a stray 0xff.
  EXPECT_EQ(utf8_to_cp932_lossy("a\xf0\x9f\x98\x80z\xc3"), "a?z?");
  EXPECT_EQ(utf8_to_cp932_lossy("日\xff本"), "\x93\xfa?\x96\x7b");
}

// Every character of the code page goes out as mail writes it and comes
// back: the same code, or for the extension block the code of the same
// character that mail carries.
TEST(Text, Iso2022JpReadsBackEveryCharacterOfTheCodePage) {
  int read_back = 0;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_cp932_lead_byte(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      const auto jis = cp932_to_iso2022jp(code);
      if (!jis) continue;
      SCOPED_TRACE(testing::Message() << std::hex << lead << trail);
      const auto back = iso2022jp_to_cp932(*jis);
      ASSERT_TRUE(back) << back.error().message;
      // Codes below lead 0xFA must come back byte for byte; from 0xFA up the returned code may
      // differ, so only the characters they decode to are compared.
      if (lead < 0xFA) {
        EXPECT_EQ(*back, code);
      } else {
        EXPECT_EQ(cp932_to_utf8(*back).value_or("?"), cp932_to_utf8(code).value_or("!"));
      }
      // Wherever the strict reader succeeds, the lossy one must give the same bytes.
      EXPECT_EQ(iso2022jp_to_cp932_lossy(*jis), *back);
      ++read_back;
    }
  }
  EXPECT_GT(read_back, 7700);
  // Single bytes that the mail conversion accepts must read back to themselves.
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    if (is_cp932_lead_byte(static_cast<unsigned char>(byte))) continue;
    const std::string one(1, static_cast<char>(byte));
    if (const auto jis = cp932_to_iso2022jp(one)) {
      EXPECT_EQ(iso2022jp_to_cp932(*jis).value_or("?"), one) << byte;
    }
  }
}

TEST(Text, Iso2022JpReaderTakesTheEscapesMailProgramsSend) {
  struct Case {
    const char* what;
    std::string jis;
    std::string cp932;
  };
  const std::vector<Case> cases = {
      {"ESC $ B and ESC ( B", "a\x1b$B\x46\x7c\x1b(Bb", "a\x93\xfa" "b"},
      {"the older ESC $ @", "\x1b$@\x46\x7c\x4b\x5c\x1b(B", "\x93\xfa\x96\x7b"},
      {"ESC ( J as ASCII", "\x1b$B\x46\x7c\x1b(J1", "\x93\xfa" "1"},
      {"ESC ( I as half-width katakana", "\x1b(I\x31\x32\x1b(Bx", "\xb1\xb2x"},
      {"row 13: circled one, roman numeral one", "\x1b$B\x2d\x21\x2d\x35\x1b(B", "\x87\x40\x87\x54"},
      {"rows 89 to 92", "\x1b$B\x79\x21\x7c\x7e\x1b(B", "\xed\x40\xee\xfc"},
      {"a stretch that ends with the text", "x\x1b$B\x46\x7c", "x\x93\xfa"},
      {"a stretch left open ends with its line", "\x1b$B\x46\x7c\r\nV1", "\x93\xfa\r\nV1"},
      {"CP932 outside a stretch", "\x93\xfa\xb1", "\x93\xfa\xb1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = iso2022jp_to_cp932(c.jis);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, c.cp932);
    EXPECT_EQ(iso2022jp_to_cp932_lossy(c.jis), c.cp932);
  }
  EXPECT_EQ(iso2022jp_to_utf8("\x1b$B\x2d\x21\x2d\x35\x1b(B").value_or("?"), "①Ⅰ");

  // geta holds the two bytes the lossy reader writes in place of each fault, while the strict
  // reader fails on every one of these inputs.
  const std::string geta = "\x81\xac";
  const std::vector<Case> faults = {
      {"a character cut off", "\x1b$B\x46", geta},
      {"a code CP932 lacks (row 9)", "\x1b$B\x29\x21\x1b(Bz", geta + "z"},
      {"an escape of another set", "\x1b$(D\x21\x21\x1b(Bz", geta + "z"},
      {"an unknown escape", "a\x1bZb", "aZb"},
      {"a byte outside the JIS range", "\x1b$B\x46\xff\x1b(B", geta + geta},
      {"a stray 8-bit byte", "a\x80" "b", "a" + geta + "b"},
  };
  // An unknown escape loses only its ESC byte, so "a", ESC, "Zb" reads back as "aZb".
  for (const Case& c : faults) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(iso2022jp_to_cp932(c.jis));
    EXPECT_EQ(iso2022jp_to_cp932_lossy(c.jis), c.cp932);
  }
}

TEST(Text, CutKeepsWholeCharactersOfTheCodePage) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string kept;
  };
  // cut_cp932 keeps at most max bytes and gives up one more when the cut would part a lead byte
  // from its trail: with max 2, "A" and a two-byte character keep only "A", while max 3 keeps
  // both.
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
