// The PLC capability table as read from the bytes of its file.
#include <gtest/gtest.h>

#include <string>

#include "records/plc_info_table.h"

namespace {

using namespace plclink;

// More than 256 entries are capped at 256; zero, negative, empty or non-numeric counts give one
// entry, and so does 4294967295; no [PLC] section gives one entry too.
TEST(PlcInfoTable, EntryCountIsBetweenOneAndOneForEachModelCode) {
  struct Case {
    const char* entries;
    std::size_t expected;
  };
  const Case cases[] = {
      {"3", 3},   {"256", 256}, {"257", 256}, {"2147483647", 256}, {"4294967295", 1},
      {"0", 1},   {"-5", 1},    {"", 1},      {"many", 1},
  };
  for (const Case& c : cases) {
    const auto table = parse_plc_table(std::string("[PLC]\r\nENTRYPLC=") + c.entries + "\r\n");
    EXPECT_EQ(table.size(), c.expected) << c.entries;
  }
  EXPECT_EQ(parse_plc_table("").size(), 1u) << "no [PLC] section";
}

// PLC01 names section BIG, PLC02 is absent and PLC03 names a section that does not exist. X fills
// device_max[0] and SR device_max[21]; keys not given stay at -1. EXTRETRY=7 is expected to read
// back as 1.
TEST(PlcInfoTable, EntriesComeFromTheirSectionsAndDefaults) {
  const auto table = parse_plc_table(
      "[PLC]\r\nENTRYPLC=3\r\nPLC01=BIG\r\nPLC03=MISSING\r\n"
      "[BIG]\r\nCODE=80\r\nEXTCMD=1\r\nEXTRETRY=7\r\nX=2047\r\nSR=14575\r\nWSR=910\r\n");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(+table[0].code, 80);
  EXPECT_EQ(+table[0].ext_cmd, 1);
  EXPECT_EQ(+table[0].ext_entry, 0);
  EXPECT_EQ(+table[0].ext_retry, 1);
  EXPECT_EQ(+table[0].device_max[0], 2047);
  EXPECT_EQ(+table[0].device_max[21], 14575);
  EXPECT_EQ(+table[0].device_max[1], -1);
  EXPECT_EQ(+table[0].wsr, 910);
  // Entries 2 and 3 both fall back to the defaults: code 64, ext_cmd 0, limits -1.
  for (std::size_t i : {1u, 2u}) {  // no section named, and a section that is not there
    EXPECT_EQ(+table[i].code, 64) << i;
    EXPECT_EQ(+table[i].ext_cmd, 0) << i;
    EXPECT_EQ(+table[i].device_max[0], -1) << i;
    EXPECT_EQ(+table[i].wsrs, -1) << i;
  }
}

}  // namespace
