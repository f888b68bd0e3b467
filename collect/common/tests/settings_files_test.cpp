// The settings-file records: their sizes and offsets are fixed by
// static_asserts in the headers (compiled here); the version helpers are
// what every reader of these files tests first.
#include <gtest/gtest.h>

#include <string>

#include "settingsfiles/settingsfiles.h"

namespace {

using namespace settingsfiles;

TEST(PlcFileHeaderTest, CurrentHeaderIsTheVersionAndSevenNulBytes) {
  const PlcFileHeader header = current_header();
  EXPECT_EQ(std::string(header.version, sizeof header.version), std::string("2.8\0\0\0\0\0\0\0", 10));
}

TEST(PlcFileHeaderTest, OnlyTheFirstThreeBytesDecideTheVersion) {
  struct Case {
    std::string bytes;
    bool matches;
    std::string shown;
    std::string head;  // the whole head text up to its NUL
  };
  const Case cases[] = {
      {std::string("2.8\0\0\0\0\0\0\0", 10), true, "2.8", "2.8"},
      {std::string("2.80\0\0\0\0\0\0", 10), true, "2.8", "2.80"},
      {"2.8 and more", true, "2.8", "2.8 and mo"},
      {"2.7", false, "2.7", "2.7"},
      {std::string("2\0\0", 3), false, "2", "2"},
      {"2.", false, "2.", "2."},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(version_matches(c.bytes), c.matches) << c.bytes;
    EXPECT_EQ(version_text(c.bytes), c.shown) << c.bytes;
    EXPECT_EQ(head_text(c.bytes), c.head) << c.bytes;
  }
}

TEST(SettingsFileLayoutTest, OffsetHelpersPlaceRecordsWhereTheirFilesHaveThem) {
  EXPECT_EQ(word_message_offset(1), 12u);
  EXPECT_EQ(word_message_offset(3), 12u + 2 * 155720u);
  EXPECT_EQ(user_file_offset(2), 10u + 24354u);
  EXPECT_EQ(relay_set_offset(1), 12u + 61200u);
  EXPECT_EQ(station_block_offset(1), 8u + 504u);
  EXPECT_EQ(kStationSelectionSize, 32768u);
  EXPECT_EQ(kFileProcessSize, 20512010u);
}

}  // namespace
