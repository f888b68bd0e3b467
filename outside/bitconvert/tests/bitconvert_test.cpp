// bitconvert over a W_BITCHR.PLC in the published work folder.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "bitconvert/bitconvert.h"
#include "commonlib/library.h"
#include "testsupport/environment.h"

namespace {

using namespace settingsfiles;

// Each test gets a fresh temporary work folder, published through commonlib before any bitconvert
// call.
class BitTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = testsupport::make_temp_dir("work");
    commonlib_W_vSetWorkFolder(work_.c_str());
  }

  // `records` complete definitions: n says "ON n" / "OFF n".
  void write_texts(int records, const char* prefix = "") {
    // The file is the current header followed by `records` zero-filled records, so fields left
    // unset, such as off.flag, read as 0.
    std::vector<char> bytes(sizeof(PlcFileHeader) + records * sizeof(BitTextRecord), 0);
    const PlcFileHeader header = current_header();
    std::memcpy(bytes.data(), &header, sizeof header);
    auto* record = reinterpret_cast<BitTextRecord*>(bytes.data() + sizeof header);
    for (int n = 1; n <= records; ++n, ++record) {
      // snprintf is bounded by the text field, so a long prefix is cut off rather than written
      // past it.
      std::snprintf(record->on.text, sizeof record->on.text, "%sON %d", prefix, n);
      std::snprintf(record->off.text, sizeof record->off.text, "%sOFF %d", prefix, n);
      record->on.flag = 1;
      record->on.colour = colour::kRed;
      record->on.background = colour::kYellow;
      record->off.colour = colour::kBlue;
    }
    std::ofstream(work_ / "W_BITCHR.PLC", std::ios::binary).write(bytes.data(), bytes.size());
  }

  std::filesystem::path work_;
};

TEST_F(BitTextTest, LookupLoadsTheFileOnItsFirstCall) {
  write_texts(100);
  BitTextRecord record{};
  ASSERT_EQ(BitTextLookup(7, &record), BITTEXT_READY);
  EXPECT_STREQ(record.on.text, "ON 7");
  EXPECT_STREQ(record.off.text, "OFF 7");
  EXPECT_EQ(record.on.flag, 1);
  EXPECT_EQ(record.on.colour, colour::kRed);
  EXPECT_EQ(record.on.background, colour::kYellow);
  EXPECT_EQ(record.off.flag, 0);
  EXPECT_EQ(record.off.colour, colour::kBlue);

  // A changed file is seen after BitTextInit only.
  write_texts(100, "x");
  // The records loaded by the first lookup stay in use, so the rewritten file is not read here.
  ASSERT_EQ(BitTextLookup(7, &record), BITTEXT_READY);
  EXPECT_STREQ(record.on.text, "ON 7");
  // BitTextInit rereads the file and replaces the whole set, so the prefixed text appears.
  ASSERT_EQ(BitTextInit(), BITTEXT_READY);
  ASSERT_EQ(BitTextLookup(7, &record), BITTEXT_READY);
  EXPECT_STREQ(record.on.text, "xON 7");
}

TEST_F(BitTextTest, DefinitionsOutsideTheFileGiveAnEmptyRecord) {
  write_texts(5);  // a short file: definitions 1-5 only
  // 0 and -1 lie below definition 1, 6 and 100 lie past the five records, and 101 lies past any
  // definition; each must give NO_TEXT.
  for (std::int16_t definition : {0, 6, 100, 101, -1}) {
    BitTextRecord record;
    // Filling the record with 0x55 shows that the lookup clears every byte rather than leaving a
    // zeroed record untouched.
    std::memset(&record, 0x55, sizeof record);
    EXPECT_EQ(BitTextLookup(definition, &record), BITTEXT_NO_TEXT) << definition;
    const BitTextRecord empty{};
    EXPECT_EQ(std::memcmp(&record, &empty, sizeof record), 0) << definition;
  }
  BitTextRecord record{};
  EXPECT_EQ(BitTextLookup(5, &record), BITTEXT_READY);
}

TEST_F(BitTextTest, InitReportsWhatIsInTheWorkFolder) {
  EXPECT_EQ(BitTextInit(), BITTEXT_NOT_INSTALLED);
  BitTextRecord record{};
  // The failed load keeps nothing, so this lookup tries the file again and reports the same code.
  EXPECT_EQ(BitTextLookup(1, &record), BITTEXT_NOT_INSTALLED);
  // A three-byte file is shorter than the header and gives UNREADABLE; a ten-byte file with
  // another version text gets as far as the version check.
  testsupport::write_file(work_ / "W_BITCHR.PLC", "2.8");
  EXPECT_EQ(BitTextInit(), BITTEXT_UNREADABLE);
  testsupport::write_file(work_ / "W_BITCHR.PLC", std::string("3.0\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(BitTextInit(), BITTEXT_OTHER_VERSION);
  // A header with no records still loads as READY; every lookup after it gives NO_TEXT, since no
  // records are held.
  write_texts(0);
  EXPECT_EQ(BitTextInit(), BITTEXT_READY);
}

}  // namespace
