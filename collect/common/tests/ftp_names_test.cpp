// The FTP download name table: conversion from the old layout against
// file-master definitions, and clearing one definition from every unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "commonlib/ftp_names.h"
#include "ftp_name_table.h"
#include "test_helpers.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using namespace commonlib;

// An old-layout table: unit -> name.
void write_old_table(const fs::path& work, const std::map<std::size_t, std::string>& names) {
  // The table is kFtpOldTableSize zero bytes, with unit u's name at u*kFtpOldNameSize. replace()
  // swaps equal lengths, so the size never changes.
  std::string table(kFtpOldTableSize, '\0');
  for (const auto& [unit, name] : names) table.replace(unit * kFtpOldNameSize, name.size(), name);
  testsupport::write_file(work / kFtpNameTableName, table);
}

// File-master definitions up to the highest one given (number -> path).
void write_file_master(const fs::path& work, const std::map<std::size_t, std::string>& paths) {
  // Definitions are numbered from 1, and entry n sits at header + (n-1)*entry size. {2, 7} makes
  // seven entries, and the numbers not given stay all zero.
  const std::size_t count = paths.empty() ? 0 : paths.rbegin()->first;
  std::string file(kFileMasterHeaderSize + count * kFileMasterEntrySize, '\0');
  // The first three header bytes are set as the converter expects; the rest of the header stays
  // zero.
  file.replace(0, 3, "2.8");
  for (const auto& [number, path] : paths) {
    file.replace(kFileMasterHeaderSize + (number - 1) * kFileMasterEntrySize, path.size(), path);
  }
  testsupport::write_file(work / kFileMasterName, file);
}

// Each unit owns a row of kFtpUnitSize bytes; numbers are 1-based, so unit 2, number 1 starts at
// offset 2*kFtpUnitSize.
std::string entry(const std::string& table, std::size_t unit, std::size_t number) {
  return table.substr(unit * kFtpUnitSize + (number - 1) * kFtpEntrySize, kFtpEntrySize);
}

// Zero-pads to one entry; the text must be no longer than kFtpEntrySize.
std::string padded(const std::string& text) { return text + std::string(kFtpEntrySize - text.size(), '\0'); }

// Every entry of the table that is not all zero.
std::map<std::pair<std::size_t, std::size_t>, std::string> used_entries(const std::string& table) {
  // Keyed by (unit, definition number), so a test can compare the whole table in one expectation.
  std::map<std::pair<std::size_t, std::size_t>, std::string> used;
  for (std::size_t unit = 0; unit < kFtpUnits; ++unit) {
    for (std::size_t number = 1; number <= kFtpEntries; ++number) {
      const std::string e = entry(table, unit, number);
      if (e != std::string(kFtpEntrySize, '\0')) used[{unit, number}] = e;
    }
  }
  return used;
}

// A name splits at its last "(" into a title and, up to the last "_" inside the parentheses, a
// text kept to 12 characters. Without such an "_" the text is empty.
TEST(FtpNames, OldNamesSplitIntoTitleAndText) {
  const struct {
    const char* name;
    const char* title;
    const char* text;
  } cases[] = {
      {"DAILY(12_A)", "DAILY", "12"},
      {"A(B)(7_x_y)", "A(B)", "7_x"},         // the last "(" and the last "_"
      {"LONG(1234567890123456_Z)", "LONG", "123456789012"},  // 12 characters kept
      {"NOTEXT", "NOTEXT", ""},
      {"X_1(2)", "X_1", ""},                  // no "_" after the "("
      {"\x95\x5F(3_A)", "\x95\x5F", "3"},     // a second byte that looks like "_"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parts = split_old_ftp_name(c.name);
    EXPECT_EQ(parts.title, c.title);
    EXPECT_EQ(parts.text, c.text);
  }
  // The title is the last path component, upper-cased; both "\" and "/" separate components.
  EXPECT_EQ(file_master_title("c:\\data\\daily"), "DAILY");
  EXPECT_EQ(file_master_title("/srv/data/Daily.csv"), "DAILY.CSV");
  EXPECT_EQ(file_master_title("plain"), "PLAIN");
  EXPECT_EQ(file_master_title("c:\\\x95\x5C"), "\x95\x5C");  // second byte "\" is no separator
}

// Trace: unit 0's title DAILY matches definition 5 ("c:\data\daily"), so "12" goes to entry (0,
// 5). Definition 4's DAILY2 does not match. HOURLY matches both 6 and 7 once upper-cased, and 6
// wins.
TEST(FtpNames, ConvertsTheOldLayout) {
  const fs::path work = testsupport::make_temp_dir("work");
  write_old_table(work, {{0, "DAILY(12_A)"},
                         {2, "NOMATCH(7_B)"},
                         {3, "\x95\x5C(9_Z)"},
                         {4, "Daily(5_q)"},
                         {253, "HOURLY(ab_c)"}});
  write_file_master(work, {{2, "c:\\logs\\\x95\x5C"},
                           {4, "C:\\OTHER\\DAILY2"},
                           {5, "c:\\data\\daily"},
                           {6, "d:\\hourly"},
                           {7, "e:\\Hourly"}});

  EXPECT_EQ(convert_ftp_name_table(work), FtpConvert::converted);
  const std::string table = testsupport::read_file(work / kFtpNameTableName);
  // The converted file has the current layout's size.
  ASSERT_EQ(table.size(), kFtpTableSize);
  const std::map<std::pair<std::size_t, std::size_t>, std::string> expected = {
      {{0, 5}, padded("12")},   // title DAILY is file-master 5
      {{2, 1}, padded("7")},    // no such title: the first definition
      {{3, 2}, padded("9")},
      {{4, 5}, padded("5")},    // the name's title is compared upper-cased too
      {{253, 6}, padded("ab")}, // the first of two equal titles
  };
  EXPECT_EQ(used_entries(table), expected);
  // The intermediate work file is gone once conversion succeeds.
  EXPECT_FALSE(fs::exists(work / kFtpNameWorkName));

  // A table of the current layout is never touched again.
  EXPECT_EQ(convert_ftp_name_table(work), FtpConvert::nothing_to_do);
  EXPECT_EQ(testsupport::read_file(work / kFtpNameTableName), table);
}

TEST(FtpNames, OnlyTheOldSizeIsConverted) {
  const fs::path work = testsupport::make_temp_dir("work");
  // Only a table of exactly kFtpOldTableSize bytes is converted; missing, current-size and
  // one-byte-short files are all left alone.
  EXPECT_EQ(convert_ftp_name_table(work), FtpConvert::nothing_to_do);  // no table
  const std::string current(kFtpTableSize, '\x41');
  testsupport::write_file(work / kFtpNameTableName, current);
  EXPECT_EQ(convert_ftp_name_table(work), FtpConvert::nothing_to_do);
  EXPECT_EQ(testsupport::read_file(work / kFtpNameTableName), current);
  testsupport::write_file(work / kFtpNameTableName, std::string(kFtpOldTableSize - 1, '\0'));
  EXPECT_EQ(convert_ftp_name_table(work), FtpConvert::nothing_to_do);
}

TEST(FtpNames, WithoutFileMastersTheOldTableStays) {
  const fs::path work = testsupport::make_temp_dir("work");
  write_old_table(work, {{1, "DAILY(12_A)"}});
  const std::string old = testsupport::read_file(work / kFtpNameTableName);
  // A non-empty old table without the file-master file fails and is left byte for byte as it was.
  EXPECT_EQ(convert_ftp_name_table(work), FtpConvert::failed);
  EXPECT_EQ(testsupport::read_file(work / kFtpNameTableName), old);

  // An all-empty old table needs no file masters at all.
  write_old_table(work, {});
  // With no names to match, the file masters are not read, and the result is an all-zero table of
  // the new size.
  EXPECT_EQ(convert_ftp_name_table(work), FtpConvert::converted);
  EXPECT_EQ(testsupport::read_file(work / kFtpNameTableName), std::string(kFtpTableSize, '\0'));
}

TEST(FtpNames, ExportsUseTheWorkFolderOfTheLocationIni) {
  const fs::path work = testsupport::make_temp_dir("work");
  // The exports take the work folder from the location ini; an empty folder makes both return 0.
  commonlib_test::write_location_ini("", work.string());
  write_old_table(work, {{0, "DAILY(12_A)"}});
  write_file_master(work, {{5, "DAILY"}});
  EXPECT_EQ(commonlib_FTPConvert(), 1);
  // The table now has the current layout, so a second call finds nothing to convert.
  EXPECT_EQ(commonlib_FTPConvert(), 0);
  const std::string table = testsupport::read_file(work / kFtpNameTableName);
  EXPECT_EQ(entry(table, 0, 5), padded("12"));

  commonlib_test::write_location_ini("", "");
  EXPECT_EQ(commonlib_FTPConvert(), 0);
  EXPECT_EQ(commonlib_FTPMgrDelete(5), 0);
}

TEST(FtpNames, DeletingAFileMasterClearsItInEveryUnit) {
  const fs::path work = testsupport::make_temp_dir("work");
  commonlib_test::write_location_ini("", work.string());
  // 0xAB in every byte makes cleared entries stand out from untouched ones.
  const std::string full(kFtpTableSize, '\xAB');
  testsupport::write_file(work / kFtpNameTableName, full);

  EXPECT_EQ(commonlib_FTPMgrDelete(600), 1);
  std::string table = testsupport::read_file(work / kFtpNameTableName);
  ASSERT_EQ(table.size(), kFtpTableSize);
  std::string expected = full;
  for (std::size_t unit = 0; unit < kFtpUnits; ++unit) {
    // Number 600 is the last entry of each row, which ends at (unit+1)*kFtpUnitSize.
    expected.replace((unit + 1) * kFtpUnitSize - kFtpEntrySize, kFtpEntrySize, kFtpEntrySize, '\0');
  }
  EXPECT_EQ(table, expected);

  EXPECT_EQ(commonlib_FTPMgrDelete(1), 1);
  table = testsupport::read_file(work / kFtpNameTableName);
  EXPECT_EQ(entry(table, 0, 1), std::string(kFtpEntrySize, '\0'));
  EXPECT_EQ(entry(table, 253, 1), std::string(kFtpEntrySize, '\0'));
  // Only the given number is cleared; the neighbouring entry keeps its 0xAB bytes.
  EXPECT_EQ(entry(table, 253, 2), std::string(kFtpEntrySize, '\xAB'));

  // Numbers outside 1..600 and tables of the old layout are left alone.
  const std::string before = testsupport::read_file(work / kFtpNameTableName);
  EXPECT_EQ(commonlib_FTPMgrDelete(0), 0);
  EXPECT_EQ(commonlib_FTPMgrDelete(601), 0);
  EXPECT_EQ(commonlib_FTPMgrDelete(-1), 0);
  EXPECT_EQ(testsupport::read_file(work / kFtpNameTableName), before);
  write_old_table(work, {{0, "DAILY(12_A)"}});
  // On an old-layout table the delete returns 0 and the file keeps its old size.
  EXPECT_EQ(commonlib_FTPMgrDelete(3), 0);
  EXPECT_EQ(fs::file_size(work / kFtpNameTableName), kFtpOldTableSize);
}

}  // namespace
