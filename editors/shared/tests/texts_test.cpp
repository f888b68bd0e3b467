// The shared texts: version lines, byte widths in the code page, the
// UI-text INI's rules and LastErrorText.
#include <gtest/gtest.h>

#include "editorshared/byte_text.h"
#include "editorshared/identity.h"
#include "editorshared/list_model.h"
#include "editorshared/ui_texts.h"
#include "editorshared/version.h"
#include "platform/text.h"
#include "settingsfiles/plc_file_header.h"
#include "testsupport/environment.h"

namespace {

using namespace editorshared;

std::string cp932(const char* utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

// The head text must equal the settings-file version constant.
TEST(Version, FileHeadAndVersionLine) {
  EXPECT_EQ(file_version_text(), settingsfiles::kFileVersion);
  const struct {
    ProgramVersion version;
    const char* line;
  } cases[] = {
      {{2, 8000, 0}, "Version 2.80"},
      {{2, 8000, 12}, "Version 2.80.0012"},
      {{2, 5, 0}, "Version 2.05"},
      {{3, 1234, 7}, "Version 3.12.0007"},
  };
  for (const auto& c : cases) EXPECT_EQ(about_version_line(c.version), c.line);
}

TEST(SettingsEditorTexts, StandWhereTheListAndPagesLookForThem) {
  // The editor's name is spliced into the read-failed and changed texts, and its own exclamations
  // are appended after the three shared ones.
  const MessageTexts texts = settings_editor_texts("ﾓﾃﾞﾑ", {"own one", "own two"});
  const MessageIndexes at;
  EXPECT_EQ(texts.information.at(at.saved), "更新しました。");
  EXPECT_EQ(texts.information.at(at.no_next), "次頁はありません。");
  EXPECT_EQ(texts.exclamation.at(at.read_failed), "ﾓﾃﾞﾑ設定ﾌｧｲﾙの読込に失敗しました。");
  EXPECT_EQ(texts.exclamation.at(at.out_of_range), "ﾃﾞｰﾀが範囲外です。");
  // The editor's own exclamations follow the shared ones, in order.
  EXPECT_EQ(texts.exclamation.size(), 5u);
  EXPECT_EQ(texts.exclamation.at(3), "own one");
  EXPECT_EQ(texts.exclamation.at(4), "own two");
  EXPECT_EQ(texts.message_box.at(at.changed), "ﾓﾃﾞﾑ設定の内容が変更されています。");
  EXPECT_EQ(texts.message_box.at(at.program_version), "ﾌﾟﾛｸﾞﾗﾑ Version");
  EXPECT_EQ(texts.critical.size(), 1u);
}

TEST(ByteText, FixedWidthsNeverSplitACharacter) {
  const std::string kana = cp932("あ");  // two bytes
  const std::string twenty_nine(29, 'x');
  const struct {
    std::string text;
    std::size_t width;
    std::string fixed;
  } cases[] = {
      {"abc", 5, "abc  "},
      {"abcdefg", 5, "abcde"},
      {"", 3, "   "},
      {twenty_nine + kana, 30, twenty_nine + " "},  // the 30th byte would be a lead byte
      {std::string(28, 'x') + kana, 30, std::string(28, 'x') + kana},
      {kana + kana, 3, kana + " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both width functions must give the same result in every case.
    EXPECT_EQ(fix_byte_len(c.text, c.width), c.fixed);
    EXPECT_EQ(fix_byte_len_dbcs(c.text, c.width), c.fixed);
  }
  // Same rule as above, but the padding is NUL.
  EXPECT_EQ(nul_padded(kana + kana, 3), kana + std::string(1, '\0'));
  const struct {
    std::string column;
    std::string text;
  } columns[] = {
      {"  note  ", "note"},  {kana + "  ", kana},
      {"a \x9f ", "a"},       // a lead byte whose second byte was a blank
      {"a\x9f \x81  ", "a"},  // ...and the broken character before it
      {"   ", ""},
  };
  for (const auto& c : columns) {
    // Blanks around the column are trimmed, and trailing bytes that do not form a whole character
    // are dropped with them.
    EXPECT_EQ(column_text(c.column), c.text);
    // Writing the text back at width 12 and reading it again must reproduce it.
    EXPECT_EQ(column_text(fix_byte_len(column_text(c.column), 12)), c.text)
        << "the same text comes back";
  }
  EXPECT_EQ(nul_padded("ab", 4), std::string("ab\0\0", 4));
}

TEST(ByteText, NumbersAsTheNumberFieldsTakeThem) {
  const struct {
    const char* text;
    bool in_range;
    int value;
  } cases[] = {
      {"", true, 0},          {"07", true, 7},     {" 12", true, 12},        {"12ab", true, 12},
      {"-5", true, -5},       {"2.5", true, 2},    {"3.5", true, 4},         {"abc", true, 0},
      {"32767", true, 32767}, {"32768", false, 0}, {"-32768", true, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty or non-numeric text gives 0, and leading blanks are skipped while trailing junk is
    // ignored. Halves round to even (2.5 gives 2, 3.5 gives 4). Only values outside the 16-bit
    // range, such as 32768, clear in_range.
    const WholeNumber n = leading_number(c.text);
    EXPECT_EQ(n.in_range, c.in_range);
    if (c.in_range) {
      EXPECT_EQ(n.value, c.value);
    }
  }
  EXPECT_EQ(right_aligned(5, 4), "   5");
  EXPECT_EQ(right_aligned(-32768, 6), "-32768");
  // A number wider than its column takes the blanks behind it.
  EXPECT_EQ(number_column(7, 3, 2), "  7  ");
  EXPECT_EQ(number_column(1000, 3, 2), "1000 ");
  EXPECT_EQ(number_column(-32768, 3, 2), "-3276");
  EXPECT_EQ(trim_blanks("  a b  "), "a b");
}

class UiTextIniTest : public testing::Test {
 protected:
  UiTextIni ini_with(const std::string& text) {
    const auto file = testsupport::make_temp_dir("ini") / "editor.ini";
    testsupport::write_file(file, text);
    return UiTextIni(file);
  }
  // Four information, three exclamation, one critical and two message-box entries, used to see
  // which ones an INI replaces.
  const MessageTexts builtin_{{"i0", "i1", "i2", "i3"}, {"e0", "e1", "e2"}, {"c0"}, {"m0", "m1"}};
};

// Bold and Italic switch on only for the exact text True. Size and Weight accept only whole
// numbers, blanks around them allowed; 9.5 and "bold" give no value.
TEST_F(UiTextIniTest, FontAttributesSwitchOnOnlyWithTrueAndNumbersMustBeWhole) {
  const struct {
    const char* section;
    bool bold;
    bool italic;
    std::optional<int> size;
    std::optional<int> weight;
  } cases[] = {
      {"[Font]\r\nBold=True\r\nSize=12\r\nWeight=700\r\n", true, false, 12, 700},
      {"[Font]\r\nBold=true\r\nItalic=TRUE\r\n", false, false, std::nullopt, std::nullopt},
      {"[Font]\r\nItalic=True\r\nSize=9.5\r\nWeight=bold\r\n", false, true, std::nullopt,
       std::nullopt},
      {"[Font]\r\nSize= 10 \r\n", false, false, 10, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const FontChoice font = read_font(ini_with(c.section));
    EXPECT_EQ(font.bold, c.bold);
    EXPECT_EQ(font.italic, c.italic);
    EXPECT_EQ(font.size, c.size);
    EXPECT_EQ(font.weight, c.weight);
  }
}

// A missing key or empty value keeps the built-in text, and trailing blanks are trimmed. A key
// beyond a table's size does not grow the table, and reading past the end gives "".
TEST_F(UiTextIniTest, AMissingOrEmptyKeyKeepsTheBuiltInEntry) {
  const UiTextIni ini = ini_with(
      "[Information]\r\nMessage0=Wait\r\nMessage1=Saved\r\nMessage3=No next\r\n"
      "[Exclamation]\r\nMessage1=\r\nMessage2=Out of range   \r\n"
      "[MessageBox]\r\nMessage2=beyond the table\r\n");
  EditorMessages messages(builtin_);
  messages.replace_from(ini);
  EXPECT_EQ(messages.text(Table::information, 0), "Wait");
  EXPECT_EQ(messages.text(Table::information, 1), "Saved");
  EXPECT_EQ(messages.text(Table::information, 2), "i2");
  EXPECT_EQ(messages.text(Table::information, 3), "No next");
  EXPECT_EQ(messages.text(Table::exclamation, 1), "e1");
  EXPECT_EQ(messages.text(Table::exclamation, 2), "Out of range");
  EXPECT_EQ(messages.size(Table::message_box), 2u);
  EXPECT_EQ(messages.text(Table::message_box, 2), "");
}

// Built-in texts given in UTF-8 come back in the code page. The INI is skipped only for Japanese,
// matched without regard to case.
TEST_F(UiTextIniTest, TheBuiltInTextsAreInTheCodePage) {
  const MessageTexts japanese{
      {"しばらくお待ちください..."}, {}, {"予測できないｴﾗｰが発生しました。"}, {}};
  EditorMessages messages(japanese);
  EXPECT_EQ(messages.text(Table::information, 0), cp932("しばらくお待ちください..."));
  EXPECT_TRUE(uses_ui_text_ini("English"));
  EXPECT_TRUE(uses_ui_text_ini("Chinese"));
  EXPECT_FALSE(uses_ui_text_ini("Japanese"));
  EXPECT_FALSE(uses_ui_text_ini("JAPANESE"));
}

// The critical entry is followed by the procedure in parentheses, then the number with a blank
// before a non-negative value or its minus sign, then the description in brackets. The Error
// overload takes number and message from the error, and last_error keeps the latest composed text.
TEST_F(UiTextIniTest, LastErrorTextNamesProcedureNumberAndDescription) {
  EditorMessages messages(builtin_);
  EXPECT_EQ(messages.compose_error("fncReadSoundText", 13, "Type mismatch"),
            "c0(fncReadSoundText) 13[Type mismatch]");
  EXPECT_EQ(messages.compose_error("subGetEnviron", -5, "x"), "c0(subGetEnviron)-5[x]");
  EXPECT_EQ(messages.compose_error("p", platform::make_error("cannot write", 27)),
            "c0(p) 27[cannot write]");
  EXPECT_EQ(messages.last_error(), "c0(p) 27[cannot write]");
}

}  // namespace
