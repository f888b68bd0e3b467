/*
 * Tests the result-text lookup by writing message files into a temporary resource folder, pointing
 * the registry's resource location value at it, and calling QorNewGetErrMsg with a record that
 * carries a language and a tool code. The fixture's text helper fills the output buffer with 'x'
 * before each call, so a text that lacks its terminator shows up in the compared string. The cases
 * check which line each code reads, the general line for codes the table does not list, how a line
 * is formatted, the tool variant folders, the language folders and missing files. They also check
 * the language that QorGetErrMsg remembers, null buffers, and the message files installed beside
 * the build.
 */
#include "plclink/result_texts.h"

#include <gtest/gtest.h>
#include "platform/folders.h"
#include "platform/registry.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

// These are the language values put into the record. In LanguagesPickTheirFolderAndFile the value
// 7 picks German, and any other value, such as 42 or -3, falls back to English.
constexpr int kEnglish = 1;
constexpr int kJapanese = 0;
// This is the message-file line used for codes the table does not list. Its %d is replaced by the
// code.
constexpr int kGeneralLine = 94;

// Builds a zero-initialised record with only the language and the tool code set, which are the two
// fields the lookup is expected to read.
plclink::OpenRecord record_of(int language, int tool) {
  plclink::OpenRecord record{};
  record.language = static_cast<std::int16_t>(language);
  record.tool_code = static_cast<std::int16_t>(tool);
  return record;
}

// Windows of codes around every run of the table (the table has no code
// outside them).
std::vector<int> codes_around_the_table() {
  // The four inclusive windows hold 401 + 151 + 501 + 631 = 1684 codes in all, and each of them is
  // looked up by the counting tests.
  std::vector<int> codes;
  for (auto [low, high] :
       {std::pair{-15300, -14900}, {-11100, -10950}, {-10450, -9950}, {-600, 30}}) {
    for (int code = low; code <= high; ++code) codes.push_back(code);
  }
  return codes;
}

// A message file whose line n reads "Line n", except where `lines` says
// otherwise; every line carries a 4-character prefix.
std::string message_file(int line_count, std::initializer_list<std::pair<int, std::string>> lines) {
  std::string text;
  // Lines are numbered from 1, so line n is the n-th CRLF-ended line. If two pairs name the same
  // n, the later pair wins because the inner loop keeps the last match.
  for (int n = 1; n <= line_count; ++n) {
    std::string message = "Line " + std::to_string(n);
    for (const auto& [line, replacement] : lines) {
      if (line == n) message = replacement;
    }
    char prefix[16];
    // "%03d " gives "007 " for n = 7, and none of the expected texts contain this prefix. The
    // files here hold at most 405 lines, so the prefix is always 4 characters.
    std::snprintf(prefix, sizeof prefix, "%03d ", n);
    // The lines end in CRLF, and LineFormat relies on a bare "\r" inside a line cutting the text
    // short.
    text += prefix + message + "\r\n";
  }
  return text;
}

class ResultTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own temporary folder, so files that one test writes are not seen by
    // another.
    resources_ = testsupport::make_temp_dir("resources");
    // The lookup is pointed at this folder through the registry value, and the assertion stops the
    // test if the value cannot be set.
    ASSERT_TRUE(platform::registry::set_string("HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager",
                                               "ResourceLocation", resources_.string()));
  }

  void write(const std::string& relative, const std::string& content) {
    testsupport::write_file(resources_ / relative, content);
  }

  // Returns the text up to the first NUL. A buffer left without a terminator would show as
  // trailing 'x' characters. A non-zero return value fails the test but does not stop it.
  std::string text(int language, int tool, int code) {
    const plclink::OpenRecord record = record_of(language, tool);
    char out[160];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(QorNewGetErrMsg(&record, code, out), 0);
    return out;
  }

  fs::path resources_;
};

TEST_F(ResultTextsTest, CodesReadTheirOwnLines) {
  write("English/commresEng.msg", message_file(405, {{kGeneralLine, "General %d"}}));
  const struct {
    int code;
    int line;
  } cases[] = {
      {-10007, 117}, {1, 133},      {11, 143},     {-21, 53},     {-30, 62},     {-31, 147},
      {-32, 63},     {-64, 119},    {-68, 144},    {-92, 85},     {-224, 400},   {-229, 405},
      {-257, 3},     {-276, 22},    {-510, 23},    {-511, 24},    {-304, 25},    {-330, 51},
      {-10000, 105}, {-10012, 88},  {-10013, 89},  {-10015, 88},  {-10027, 1},   {-10028, 2},
      {-10041, 190}, {-10047, 196}, {-10099, 200}, {-10101, 114}, {-10200, 52},  {-10310, 205},
      {-10320, 208}, {-10346, 234}, {-10405, 355}, {-11000, 300}, {-11020, 320}, {-11022, 322},
      {-11047, 347}, {-15000, 360}, {-15058, 375}, {-15102, 378}, {-15150, 379}, {-15164, 393},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(kEnglish, 1, c.code), "Line " + std::to_string(c.line)) << "code " << c.code;
  }
}

TEST_F(ResultTextsTest, UnlistedCodesUseTheGeneralLine) {
  // The general line ends in a period, so the check also shows that the text after %d is kept.
  write("English/commresEng.msg", message_file(405, {{kGeneralLine, "General %d."}}));
  // The ends of the range must not overflow on their way through the table.
  for (int code : {-12345, 0, 12, -20, -11021, -10030, -10900, 10001, INT_MIN, INT_MIN + 1,
                   INT_MAX, INT_MAX - 1}) {
    EXPECT_EQ(text(kEnglish, 1, code), "General " + std::to_string(code) + ".") << code;
  }
}

// Every code of the table has a line of its own: exactly 284 codes read
// something other than the general text.
TEST_F(ResultTextsTest, TableHoldsExactly284Codes) {
  write("English/commresEng.msg", message_file(405, {{kGeneralLine, "General %d"}}));
  int own = 0;
  // Only codes inside the windows are counted here. UnlistedCodesUseTheGeneralLine covers codes
  // outside them.
  for (int code : codes_around_the_table()) {
    if (text(kEnglish, 1, code) != "General " + std::to_string(code)) ++own;
  }
  EXPECT_EQ(own, 284);
}

TEST_F(ResultTextsTest, GeneralLineIsNotAFormatForAnythingButTheCode) {
  write("English/commresEng.msg",
        message_file(405, {{kGeneralLine, "%s %n %x 100%% done, code %d, again %d"}}));
  // Only the first %d becomes the code and "%%" collapses to a single "%". The %s, %n, %x and the
  // second %d are copied exactly as written.
  EXPECT_EQ(text(kEnglish, 1, -12345), "%s %n %x 100% done, code -12345, again %d");
}

TEST_F(ResultTextsTest, LineFormat) {
  const std::string long_text(120, 'a');
  write("English/commresEng.msg", message_file(405, {{117, "first\\nsecond\\nthird"},
                                                     {116, long_text},
                                                     {105, "cut here\rnot this"},
                                                     {88, ""}}));
  // Only the first literal backslash-n becomes CRLF, and the later ones stay as written.
  EXPECT_EQ(text(kEnglish, 1, -10007), "first\r\nsecond\\nthird");
  // The 120-character line comes back cut to 80 characters.
  EXPECT_EQ(text(kEnglish, 1, -10006), std::string(80, 'a'));
  EXPECT_EQ(text(kEnglish, 1, -10000), "cut here");
  EXPECT_EQ(text(kEnglish, 1, -10012), "");
}

TEST_F(ResultTextsTest, ToolVariantFileAndItsFallback) {
  // With tool 105, the lookup reads the variant file in English001 first. Once that file is
  // removed, it reads the plain file name in the same folder.
  write("English001/commresEng001.msg", message_file(120, {{117, "variant file"}}));
  write("English001/commresEng.msg", message_file(120, {{117, "plain file"}}));
  write("English/commresEng.msg", message_file(120, {{117, "main folder"}}));
  EXPECT_EQ(text(kEnglish, 105, -10007), "variant file");
  fs::remove(resources_ / "English001/commresEng001.msg");
  EXPECT_EQ(text(kEnglish, 105, -10007), "plain file");
  // Tool codes below 100 and -1 have no variant.
  EXPECT_EQ(text(kEnglish, 5, -10007), "main folder");
  EXPECT_EQ(text(kEnglish, -1, -10007), "main folder");
}

TEST_F(ResultTextsTest, LanguagesPickTheirFolderAndFile) {
  // Language 0 reads Japanese/commresJpn.msg, 7 reads German/commresDeu.msg, and every other value
  // reads English/commresEng.msg.
  write("Japanese/commresJpn.msg", message_file(120, {{117, "japanese"}}));
  write("German/commresDeu.msg", message_file(120, {{117, "german"}}));
  write("English/commresEng.msg", message_file(120, {{117, "english"}}));
  EXPECT_EQ(text(kJapanese, 0, -10007), "japanese");
  EXPECT_EQ(text(7, 0, -10007), "german");
  EXPECT_EQ(text(42, 0, -10007), "english");  // unknown language
  EXPECT_EQ(text(-3, 0, -10007), "english");
}

TEST_F(ResultTextsTest, MissingFileOrLineGivesEmptyText) {
  // With no file written yet, both a listed code and an unlisted code give an empty text, and the
  // helper still expects a return value of 0.
  EXPECT_EQ(text(kEnglish, 1, -10007), "");
  EXPECT_EQ(text(kEnglish, 1, -12345), "");
  write("English/commresEng.msg", message_file(50, {}));
  EXPECT_EQ(text(kEnglish, 1, -10007), "");  // file ends before line 117
  EXPECT_EQ(text(kEnglish, 1, -10028), "Line 2");
}

TEST_F(ResultTextsTest, GetErrMsgUsesTheLanguageOfTheLastRecord) {
  write("Japanese/commresJpn.msg", message_file(120, {{117, "japanese"}}));
  write("English/commresEng.msg", message_file(120, {{117, "english"}}));
  EXPECT_EQ(text(kJapanese, 0, -10007), "japanese");
  char out[160];
  // QorGetErrMsg takes no record. The expected texts show that it follows the language of the
  // record last passed to QorNewGetErrMsg.
  ASSERT_EQ(QorGetErrMsg(-10007, out), 0);
  EXPECT_STREQ(out, "japanese");
  EXPECT_EQ(text(kEnglish, 0, -10007), "english");
  ASSERT_EQ(QorGetErrMsg(-10007, out), 0);
  EXPECT_STREQ(out, "english");
}

TEST_F(ResultTextsTest, MissingBuffersAreRefused) {
  const plclink::OpenRecord record = record_of(kEnglish, 0);
  char out[160];
  // A null record or a null output buffer returns -10028, and no text is written.
  EXPECT_EQ(QorGetErrMsg(-10007, nullptr), -10028);
  EXPECT_EQ(QorNewGetErrMsg(nullptr, -10007, out), -10028);
  EXPECT_EQ(QorNewGetErrMsg(&record, -10007, nullptr), -10028);
}

// The message files installed with the programs: a text for every code of
// the table in both languages, and a general line with the code in it.
TEST(InstalledMessageFiles, HoldATextForEveryCode) {
  // The language folders lie beside the programs of the build.
  ASSERT_TRUE(platform::registry::set_string("HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager",
                                             "ResourceLocation",
                                             platform::executable_path().parent_path().string()));
  char general[160];
  const plclink::OpenRecord english = record_of(kEnglish, 0);
  const plclink::OpenRecord japanese = record_of(kJapanese, 0);
  // Only this English text is compared with an exact string. The Japanese texts are checked only
  // for their shape.
  ASSERT_EQ(QorNewGetErrMsg(&english, -10007, general), 0);
  EXPECT_STREQ(general, "The communication task is not open.");

  // In both languages, the general line filled for -12345 must contain the code.
  ASSERT_EQ(QorNewGetErrMsg(&english, -12345, general), 0);
  EXPECT_NE(std::string(general).find("-12345"), std::string::npos) << general;
  ASSERT_EQ(QorNewGetErrMsg(&japanese, -12345, general), 0);
  EXPECT_NE(std::string(general).find("-12345"), std::string::npos);

  for (const plclink::OpenRecord* record : {&english, &japanese}) {
    char general_text[160];
    // -99999 lies outside every window, so general_text is the general line holding "-99999".
    // Replacing those 6 characters with a code gives what an unlisted code reads; for -600 that
    // means "-99999" becomes "-600".
    ASSERT_EQ(QorNewGetErrMsg(record, -99999, general_text), 0);
    const std::string general_form = general_text;
    const std::size_t code_at = general_form.find("-99999");
    ASSERT_NE(code_at, std::string::npos);
    int own = 0;
    for (int code : codes_around_the_table()) {
      char out[160];
      ASSERT_EQ(QorNewGetErrMsg(record, code, out), 0);
      // Every code in the windows must give a non-empty text with no '%' left in it.
      ASSERT_NE(out[0], '\0') << code;
      ASSERT_EQ(std::string(out).find('%'), std::string::npos) << code;
      std::string expected_general = general_form;
      expected_general.replace(code_at, 6, std::to_string(code));
      // A text that differs from the expected general form counts as the code's own line. Both
      // languages must reach the same 284 as TableHoldsExactly284Codes.
      if (out != expected_general) ++own;
    }
    EXPECT_EQ(own, 284);
  }
}

}  // namespace
