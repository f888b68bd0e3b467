// The cells of a CSV row: quoting that keeps a comma, a quote or a line
// break inside its cell, device numbers, and format texts of the resources.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "csv/csv_text.h"

namespace {

using csvexport::CsvText;

TEST(CsvText, TextCellsKeepTheApostropheAndDoubleEveryQuote) {
  struct Case {
    const char* text;
    const char* cell;
  } cases[] = {
      {"", "\"'\","},
      {"0123", "\"'0123\","},
      {"a,b", "\"'a,b\","},
      {"say \"hi\"", "\"'say \"\"hi\"\"\","},
      {"line 1\r\nline 2", "\"'line 1\r\nline 2\","},
      {"\x83\x65\x83\x58\x83\x67", "\"'\x83\x65\x83\x58\x83\x67\","},  // kept in the code page
  };
  for (const auto& c : cases) {
    CsvText csv;
    csv.text(c.text);
    EXPECT_EQ(csv.bytes(), c.cell) << c.text;
  }
}

TEST(CsvText, RawCellsAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    const char* value;
    const char* cell;
  } cases[] = {
      {"", ","},
      {"DEMO", "DEMO,"},
      {"C:\\data\\a b.csv", "C:\\data\\a b.csv,"},
      {"a,b", "\"a,b\","},
      {"12\"", "\"12\"\"\","},
      {"two\nlines", "\"two\nlines\","},
  };
  for (const auto& c : cases) {
    CsvText csv;
    csv.cell(c.value);
    EXPECT_EQ(csv.bytes(), c.cell) << c.value;
  }
}

TEST(CsvText, RowsEndInCrLfAndHeadersAreEndedOnce) {
  CsvText csv;
  csv.header("No.,Name,\r\n");
  csv.number(7, 3);
  csv.empty(2);
  csv.end_row();
  EXPECT_EQ(csv.bytes(), "No.,Name,\r\n  7,,,\r\n");
}

TEST(CsvText, WordAndBitOfDeviceNumbers) {
  struct Case {
    int number;
    int width;
    std::optional<std::string> text;
  } cases[] = {
      {0, 0, "00"},       {5, 0, "05"},          {163, 0, "103"},     {15, 0, "0F"},
      {1599, 0, "99F"},   {26, 4, "   1A"},      {32767, 0, "2047F"},
      {-1, 0, std::nullopt},  // a "none" names no device
      {-16, 4, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(csvexport::word_and_bit(c.number, c.width), c.text) << c.number;
  }
}

TEST(CsvText, FormatTextsTakeOnlyTheValuesTheyAreGiven) {
  using csvexport::fill_format;
  EXPECT_EQ(fill_format("%d %s - %s", {"1", "R", "20"}), "1 R - 20");
  EXPECT_EQ(fill_format("%3d|%-3s|%%", {"7", "a"}), "  7|a  |%");
  EXPECT_EQ(fill_format("Formula %d", {"12"}), "Formula 12");
  // Conversions beyond the values, or of kinds printf would follow into
  // memory, take nothing.
  EXPECT_EQ(fill_format("%s%s%n%p [%s]", {"x"}), "x []");
  EXPECT_EQ(fill_format("%lld%hX", {"5", "6"}), "56");
  EXPECT_EQ(fill_format("trailing %", {}), "trailing %");
  EXPECT_EQ(fill_format("%999999999d", {"1"}).size(), 64u);
}

}  // namespace
