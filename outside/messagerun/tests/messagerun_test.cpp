// messagerun over a W_WRDMSG.PLC in the published work folder.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "commonlib/library.h"
#include "messagerun/messagerun.h"
#include "testsupport/environment.h"

namespace {

using namespace settingsfiles;

class WordMsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test publishes a fresh, empty temporary folder as the work folder from which messagerun
    // loads W_WRDMSG.PLC.
    work_ = testsupport::make_temp_dir("work");
    commonlib_W_vSetWorkFolder(work_.c_str());
  }

  // `count` in the head, `complete` message numbers in the file; message
  // m's row v says "m:v" in colour m, background 7 when v is odd.
  void write_messages(std::int16_t count, int complete) {
    // Sized up to where message complete + 1 would start, so exactly `complete` messages fit after
    // the head.
    std::vector<char> bytes(word_message_offset(complete + 1), 0);
    // The head's count may differ from `complete`, which lets a test claim more messages than the
    // file holds.
    WordMessageHead head{current_header(), count};
    std::memcpy(bytes.data(), &head, sizeof head);
    for (int m = 1; m <= complete; ++m) {
      auto* message = reinterpret_cast<WordMessage*>(bytes.data() + word_message_offset(m));
      for (int v = 0; v < kMessageValues; ++v) {
        MessageRow& row = message->rows[v];
        std::snprintf(row.text, sizeof row.text, "%d:%d", m, v);
        row.background_flag = v % 2 == 1 ? kBackgroundApplies : kNoBackground;
        row.colour = static_cast<std::int16_t>(m);
        row.background = colour::kWhite;
      }
    }
    std::ofstream(work_ / "W_WRDMSG.PLC", std::ios::binary).write(bytes.data(), bytes.size());
  }

  std::filesystem::path work_;
};

TEST_F(WordMsgTest, InitReportsWhatIsInTheWorkFolder) {
  // The fresh work folder holds no message file yet.
  EXPECT_EQ(WordMsgInit(), WORDMSG_NOT_INSTALLED);
  testsupport::write_file(work_ / "W_WRDMSG.PLC", std::string("2.8\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(WordMsgInit(), WORDMSG_UNREADABLE);  // no count
  testsupport::write_file(work_ / "W_WRDMSG.PLC", std::string("2.9\0\0\0\0\0\0\0\0\0", 12));
  // Twelve bytes get past the length check, but the head's content is refused.
  EXPECT_EQ(WordMsgInit(), WORDMSG_OTHER_VERSION);
  write_messages(0, 0);
  // A head with a count of 0 and no messages still loads.
  EXPECT_EQ(WordMsgInit(), WORDMSG_READY);
}

TEST_F(WordMsgTest, TextsOfMessagesAndValuesInTheFileOnly) {
  // The head counts 3 messages, the file holds 2 of them.
  write_messages(3, 2);
  // The head's count of 3 is clamped to the 2 complete messages, so message 3 gives no text.
  ASSERT_EQ(WordMsgInit(), WORDMSG_READY);
  struct Case {
    std::int16_t message;
    std::int32_t value;
    int code;
    std::string text;
    std::uint8_t background_flag;
  };
  // Values run from 0 to 4096 inclusive, so 4096 has a row and 4097 does not; message 0 and
  // negative values are out of range too.
  const Case cases[] = {
      {1, 0, WORDMSG_READY, "1:0", kNoBackground},
      {2, 4096, WORDMSG_READY, "2:4096", kNoBackground},
      {2, 1, WORDMSG_READY, "2:1", kBackgroundApplies},
      {3, 0, WORDMSG_NO_TEXT, "", 0},
      {0, 0, WORDMSG_NO_TEXT, "", 0},
      {1, 4097, WORDMSG_NO_TEXT, "", 0},
      {1, -1, WORDMSG_NO_TEXT, "", 0},
  };
  for (const Case& c : cases) {
    MessageRow row;
    // Filling every byte with 0x55 shows that the call zeroes the record, even when it fails.
    std::memset(&row, 0x55, sizeof row);
    EXPECT_EQ(WordMsgText(c.message, c.value, &row), c.code) << c.message << "/" << c.value;
    EXPECT_EQ(std::string(row.text), c.text);
    EXPECT_EQ(row.background_flag, c.background_flag);
    // The colour equals the message number only for rows that were found; otherwise the record
    // stays zero.
    EXPECT_EQ(row.colour, c.code == WORDMSG_READY ? c.message : 0);
  }
}

TEST_F(WordMsgTest, AMissingFileGivesNoTextAndAnEmptyRecord) {
  MessageRow row;
  std::memset(&row, 0x55, sizeof row);
  // With no file, the call answers with the load's code instead of WORDMSG_NO_TEXT.
  EXPECT_EQ(WordMsgText(1, 0, &row), WORDMSG_NOT_INSTALLED);
  EXPECT_EQ(row.text[0], '\0');
  EXPECT_EQ(row.colour, 0);
}

}  // namespace
