// What plctools takes from TAVRO.DAT.
#include <gtest/gtest.h>

#include "data_file.h"
#include "testsupport/environment.h"

namespace {

using namespace plctools;

// Accepted lines are a hex model code, with optional spaces around '=', and type 1 or 2. Type 3,
// non-hex codes, empty values, trailing text and "100=2" are all dropped.
TEST(DataFileTest, LinkTypesAreHexadecimalModelCodesWithType1Or2) {
  const std::vector<std::string> lines = {"40=1", "52 = 2", "7A=2", "100=2", "G1=2",
                                          "41=3", "42=",    "junk", "43=2x"};
  const std::vector<std::pair<int, int>> expected = {{0x40, 1}, {0x52, 2}, {0x7A, 2}};
  EXPECT_EQ(parse_link_types(lines), expected);
}

// REGISTERS is capped at 4096, a code missing from [LINKTYPE] reads as type 1, and a missing file
// yields no settings.
TEST(DataFileTest, ReadsRegistersAndTypesOrReportsAMissingFile) {
  const auto dir = testsupport::make_temp_dir("data");
  testsupport::write_file(dir / "TAVRO.DAT",
                          "[DEVICEREAD]\r\nSUCCESSION=2\r\n[LINKAREA]\r\nREGISTERS=16\r\n"
                          "[LINKTYPE]\r\n52=2\r\n");
  const auto settings = read_data_file(dir / "TAVRO.DAT");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->link_registers, 16);
  EXPECT_EQ(link_type_of(*settings, 0x52), 2);
  EXPECT_EQ(link_type_of(*settings, 0x40), 1);

  testsupport::write_file(dir / "BIG.DAT", "[LINKAREA]\r\nREGISTERS=99999\r\n");
  EXPECT_EQ(read_data_file(dir / "BIG.DAT")->link_registers, 4096);
  EXPECT_FALSE(read_data_file(dir / "MISSING.DAT"));
}

}  // namespace
