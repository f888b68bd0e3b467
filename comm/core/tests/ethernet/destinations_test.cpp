/*
 * Checks the destination list, which is kept as comma-separated lines, one entry per line, in two
 * files of the folder that the registry's install location names. QorWriteMultiEther2 puts
 * stations above 64 into the second file and the rest into the first, while QorWriteMultiEther
 * puts every entry into the first. QorReadMultiEther and QorOneGetMultiEther read both files back.
 * SetUp gives each test a new folder, so no test sees another's files, and QorSearchMultiEther
 * needs no files and is checked on an array.
 */
#include "plclink/destinations.h"

#include <gtest/gtest.h>
#include "platform/registry.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ethernet/destination_list.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

// Starts zeroed, so the bytes after the address text are zero, as same() needs. strncpy with the
// full size leaves no terminator when the address has 16 characters.
DestinationEntry entry(int station, int unit_port, int computer_port, int flag,
                       const char* address) {
  DestinationEntry e{};
  e.station = static_cast<std::int16_t>(station);
  e.unit_port = unit_port;
  e.computer_port = computer_port;
  e.unit_flag = static_cast<std::int16_t>(flag);
  std::strncpy(e.unit_address, address, sizeof e.unit_address);
  return e;
}

// Also compares padding and the bytes after the address text, so a match needs the library to
// leave those bytes zero.
bool same(const DestinationEntry& a, const DestinationEntry& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A settings folder of its own for every test.
class DestinationsTest : public ::testing::Test {
 protected:
  // Points the install location at a new temporary folder, so both list files are made there.
  void SetUp() override {
    folder_ = testsupport::make_temp_dir("settings");
    ASSERT_TRUE(platform::registry::set_string("HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager",
                                               "InstallLocation", folder_.string()));
  }
  std::string first() { return testsupport::read_file(folder_ / "KELM_QorMultiEther.dat"); }
  std::string second() { return testsupport::read_file(folder_ / "KELM_QorMultiEther65.dat"); }

  fs::path folder_;
};

TEST_F(DestinationsTest, WrittenEntriesAreFoundAgain) {
  const DestinationEntry list[] = {entry(3, 1025, 0, 1, "192.168.1.3"),
                                   entry(70, 1026, 2000, 2, "192.168.1.70"),
                                   entry(12, 1027, 0, 1, "10.0.0.12"), DestinationEntry{}};
  // The zeroed fourth entry ends the list, so three are written: stations 3 and 12 to the first
  // file and 70 to the second.
  EXPECT_EQ(QorWriteMultiEther2(list, 4, 254), 3);
  // Every station lies in the file of its station number.
  EXPECT_EQ(first(), "3,1025,0,1,192.168.1.3\r\n12,1027,0,1,10.0.0.12\r\n");
  EXPECT_EQ(second(), "70,1026,2000,2,192.168.1.70\r\n");
  for (const DestinationEntry& written : {list[0], list[1], list[2]}) {
    DestinationEntry found{};
    ASSERT_EQ(QorOneGetMultiEther(&found, written.station), 1) << written.station;
    EXPECT_TRUE(same(found, written)) << written.station;
  }
  DestinationEntry read[254];
  // The first file is read before the second, so station 12 comes before 70.
  ASSERT_EQ(QorReadMultiEther(read, 254), 3);
  EXPECT_TRUE(same(read[0], list[0]));
  EXPECT_TRUE(same(read[1], list[2]));
  EXPECT_TRUE(same(read[2], list[1]));
  EXPECT_EQ(QorReadMultiEther(read, 64), 2);  // the short list reads the first file only
}

TEST_F(DestinationsTest, StationInTheOtherFileIsFound) {
  // Lists written before every station went to its own file.
  testsupport::write_file(folder_ / "KELM_QorMultiEther.dat",
                          "3,1025,0,1,1.2.3.4\r\n"
                          "80,1025,0,1,1.2.3.80\r\n");
  testsupport::write_file(folder_ / "KELM_QorMultiEther65.dat",
                          "70,1025,0,1,1.2.3.70\r\n"
                          "12,1025,0,2,1.2.3.12\r\n");
  // Lookups search both files, so 12 in the second file and 80 in the first are still found.
  DestinationEntry found{};
  ASSERT_EQ(QorOneGetMultiEther(&found, 12), 1);
  EXPECT_STREQ(found.unit_address, "1.2.3.12");
  ASSERT_EQ(QorOneGetMultiEther(&found, 80), 1);
  EXPECT_STREQ(found.unit_address, "1.2.3.80");
  EXPECT_EQ(QorOneGetMultiEther(&found, 13), 0);
}

TEST_F(DestinationsTest, OneStationIsMatchedByItsWholeNumber) {
  testsupport::write_file(folder_ / "KELM_QorMultiEther.dat",
                          "1,1025,0,1,1.1.1.1\r\n"
                          "10,1030,5000,2,1.1.1.10\r\n"
                          "100,1,1,1,1.1.1.100\r\n");
  DestinationEntry found{};
  // Neither the line of station 1 nor the line of station 100 may match 10.
  ASSERT_EQ(QorOneGetMultiEther(&found, 10), 1);
  EXPECT_TRUE(same(found, entry(10, 1030, 5000, 2, "1.1.1.10")));
  EXPECT_EQ(QorOneGetMultiEther(&found, 2), 0);
}

TEST_F(DestinationsTest, LineRoundTrip) {
  const std::string line = "5,1025,0,1,192.168.10.25\r\n";
  testsupport::write_file(folder_ / "KELM_QorMultiEther.dat", line);
  DestinationEntry read[254];
  ASSERT_EQ(QorReadMultiEther(read, 64), 1);
  EXPECT_TRUE(same(read[0], entry(5, 1025, 0, 1, "192.168.10.25")));
  ASSERT_EQ(QorWriteMultiEther(read, 1), 1);
  EXPECT_EQ(first(), line);
}

TEST_F(DestinationsTest, ReadingKeepsDigitsAndPunctuationOnly) {
  testsupport::write_file(folder_ / "KELM_QorMultiEther.dat",
                          " 7 ,\t1025,0, 3 ,host10.0.0.7\r\n"  // letters and blanks dropped
                          "\r\n"                               // an empty line is an entry too
                          "9,1025,0,1,1.2.3.4.5.6.7.8.9");     // no line end; address cut
  DestinationEntry read[254];
  ASSERT_EQ(QorReadMultiEther(read, 64), 3);
  EXPECT_TRUE(same(read[0], entry(7, 1025, 0, 2, "10.0.0.7")));
  EXPECT_TRUE(same(read[1], entry(0, 0, 0, 2, "")));
  // The 17-character address keeps its first 15 characters, and byte 15 holds the terminator.
  EXPECT_TRUE(same(read[2], entry(9, 1025, 0, 1, "1.2.3.4.5.6.7.8")));
  EXPECT_EQ(read[2].unit_address[15], '\0');
}

TEST_F(DestinationsTest, ReadingCreatesMissingFilesAndStopsAt254) {
  DestinationEntry read[254];
  EXPECT_EQ(QorReadMultiEther(read, 254), 0);
  EXPECT_TRUE(fs::exists(folder_ / "KELM_QorMultiEther.dat"));
  EXPECT_TRUE(fs::exists(folder_ / "KELM_QorMultiEther65.dat"));

  std::string many;
  // Stations run from 65 to 254 and round again over 300 lines. With the first file's one line
  // added, the reader stops at 254 entries.
  for (int i = 0; i < 300; ++i) many += std::to_string(65 + i % 190) + ",1025,0,1,1.1.1.1\r\n";
  testsupport::write_file(folder_ / "KELM_QorMultiEther65.dat", many);
  testsupport::write_file(folder_ / "KELM_QorMultiEther.dat", "1,1025,0,1,1.1.1.1\r\n");
  EXPECT_EQ(QorReadMultiEther(read, 254), 254);
  EXPECT_EQ(read[0].station, 1);
  EXPECT_EQ(read[253].station, 65 + 252 % 190);
}

TEST_F(DestinationsTest, WritingEndsAtCountZeroEntryOrShortListLimit) {
  const DestinationEntry list[] = {entry(1, 1025, 0, 1, "1.1.1.1"), entry(2, 1025, 0, 1, "1.1.1.2"),
                                   entry(90, 1025, 0, 1, "1.1.1.90"),
                                   entry(3, 1025, 0, 1, "1.1.1.3")};
  EXPECT_EQ(QorWriteMultiEther2(list, 1, 254), 1);
  EXPECT_EQ(first(), "1,1025,0,1,1.1.1.1\r\n");
  EXPECT_EQ(second(), "");
  // A short list ends at the first station above 64.
  EXPECT_EQ(QorWriteMultiEther2(list, 4, 64), 2);
  EXPECT_EQ(first(), "1,1025,0,1,1.1.1.1\r\n2,1025,0,1,1.1.1.2\r\n");
  // The plain writer puts everything into the first file.
  EXPECT_EQ(QorWriteMultiEther(list, 4), 4);
  DestinationEntry found{};
  ASSERT_EQ(QorOneGetMultiEther(&found, 90), 1);
  EXPECT_STREQ(found.unit_address, "1.1.1.90");

  const DestinationEntry with_end[] = {entry(4, 1025, 0, 1, "1.1.1.4"), DestinationEntry{},
                                       entry(5, 1025, 0, 1, "1.1.1.5")};
  // The zeroed entry in the middle ends the list, so station 5 is never written.
  EXPECT_EQ(QorWriteMultiEther2(with_end, 3, 254), 1);
  EXPECT_EQ(first(), "4,1025,0,1,1.1.1.4\r\n");
  // A null list fails only when something is to be written: count 2 gives -1 and count 0 gives 0.
  EXPECT_EQ(QorWriteMultiEther2(nullptr, 2, 254), -1);
  EXPECT_EQ(QorWriteMultiEther2(nullptr, 0, 254), 0);
}

TEST_F(DestinationsTest, LongLinesAreCut) {
  DestinationEntry e = entry(-32000, -2000000000, -2000000000, 1, "255.255.255.255");
  ASSERT_EQ(QorWriteMultiEther(&e, 1), 1);
  // The 48-character line is cut to 47 before the CRLF, which drops the address's last 5.
  EXPECT_EQ(first(),
            std::string("-32000,-2000000000,-2000000000,1,255.255.255.255").substr(0, 47) + "\r\n");
  // An address that fills all 16 bytes is written without running past them.
  DestinationEntry full = entry(6, 1, 1, 1, "");
  std::memset(full.unit_address, '7', sizeof full.unit_address);
  // after[1] follows the unterminated address in memory, and only the 16 sevens may appear in the
  // line.
  DestinationEntry after[2] = {full, entry(7, 7, 7, 7, "x")};
  ASSERT_EQ(QorWriteMultiEther(after, 1), 1);
  EXPECT_EQ(first(), "6,1,1,1,7777777777777777\r\n");
}

TEST_F(DestinationsTest, UnwritableFolderGivesMinusOne) {
  // The settings path lies below a file, where nothing can be created.
  const fs::path blocker = folder_ / "file";
  testsupport::write_file(blocker, "x");
  ASSERT_TRUE(platform::registry::set_string("HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager",
                                             "InstallLocation", (blocker / "sub").string()));
  // The application data variable names the same file, so that path cannot serve as a folder
  // either.
  setenv("PLCSUITE_USER_APPDATA_DIR", blocker.c_str(), 1);
  const DestinationEntry e = entry(1, 1025, 0, 1, "1.1.1.1");
  EXPECT_EQ(QorWriteMultiEther2(&e, 1, 254), -1);
  EXPECT_EQ(QorWriteMultiEther(&e, 1), -1);
  DestinationEntry read[254];
  // The readers report no entries and no match rather than -1.
  EXPECT_EQ(QorReadMultiEther(read, 254), 0);
  EXPECT_EQ(QorOneGetMultiEther(read, 1), 0);
  // Only EXPECTs follow the setenv, so the variable is always removed before the next test.
  unsetenv("PLCSUITE_USER_APPDATA_DIR");
}

// A write that cannot be completed leaves the list that was there.
TEST_F(DestinationsTest, AFailedWriteKeepsTheOldList) {
  const DestinationEntry old[] = {entry(1, 1025, 0, 1, "10.0.0.1")};
  ASSERT_EQ(QorWriteMultiEther(old, 1), 1);
  const std::string before = first();
  const DestinationEntry list[] = {entry(2, 1025, 0, 1, "10.0.0.2"), entry(70, 1025, 0, 1, "10.0.0.70")};
  // The second file lies in a missing folder, so the by-station write fails. The first file must
  // keep its old line even though station 2 belongs there.
  const plclink::DestinationFiles files{folder_ / "KELM_QorMultiEther.dat", folder_ / "missing" / "KELM_QorMultiEther65.dat"};
  EXPECT_FALSE(plclink::write_destinations(files, list, plclink::StationFiles::by_station));
  EXPECT_EQ(first(), before);
}

// Another process rewriting the list never shows a reader a list half
// written.
TEST_F(DestinationsTest, ReadersNeverSeeAHalfWrittenList) {
  const DestinationEntry a[] = {entry(1, 1025, 0, 1, "10.0.0.1"), entry(2, 1025, 0, 1, "10.0.0.2"),
                                entry(70, 1025, 0, 1, "10.0.0.70")};
  const DestinationEntry b[] = {entry(1, 2025, 0, 2, "10.0.1.1"), entry(2, 2025, 0, 2, "10.0.1.2"),
                                entry(70, 2025, 0, 2, "10.0.1.70")};
  ASSERT_EQ(QorWriteMultiEther2(a, 3, 254), 3);
  // A child process rewrites the list 400 times, alternating b and a, and returns 1 as soon as a
  // write does not report three entries.
  testsupport::Child writer([&] {
    for (int i = 0; i < 400; ++i) {
      if (QorWriteMultiEther2(i % 2 == 0 ? b : a, 3, 254) != 3) return 1;
    }
    return 0;
  });
  std::optional<int> writer_result;
  do {
    DestinationEntry read[254];
    ASSERT_EQ(QorReadMultiEther(read, 254), 3);
    ASSERT_TRUE(same(read[2], a[2]) || same(read[2], b[2]));
    DestinationEntry found{};
    ASSERT_EQ(QorOneGetMultiEther(&found, 70), 1);
  } while (!(writer_result = writer.wait(0)));
  EXPECT_EQ(*writer_result, 0);
}

// Fields 0 to 4 each compare one member, and -1 compares the whole entry. The first match among
// the first count entries gives its index, and no match or a bad argument gives -1.
TEST(SearchMultiEther, ComparesOneFieldByteForByte) {
  DestinationEntry list[3] = {entry(1, 1025, 0, 1, "10.0.0.1"), entry(2, 1026, 3000, 2, "10.0.0.2"),
                              entry(3, 1025, 3000, 1, "10.0.0.2")};
  // Bytes behind the address text count too.
  list[1].unit_address[14] = 'z';
  DestinationEntry probe = entry(3, 1026, 3000, 2, "10.0.0.2");
  const struct {
    int field;
    int index;
  } cases[] = {{0, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {-1, -1}, {5, -1}, {-2, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(QorSearchMultiEther(list, 3, &probe, c.field), c.index) << "field " << c.field;
  }
  EXPECT_EQ(QorSearchMultiEther(list, 3, &list[1], -1), 1);
  EXPECT_EQ(QorSearchMultiEther(list, 1, &probe, 4), -1);  // only the first count entries
  EXPECT_EQ(QorSearchMultiEther(nullptr, 3, &probe, 0), -1);
  EXPECT_EQ(QorSearchMultiEther(list, 3, nullptr, 0), -1);
}

}  // namespace
