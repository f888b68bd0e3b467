// The network-error log: its texts, its fixed records and the ring of 1000.
#include <gtest/gtest.h>

#include "plclink/result_texts.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "commonlib/library.h"
#include "commonlib/messages.h"
#include "network_error_log.h"
#include "test_helpers.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

// Fixed local time used by every record below. The golden records show how it is rendered: the
// year appears as "26", language 0 gives the date as "26/03/04" and language 1 as "03/04/26", and
// the time is "05:06:07" in both.
const platform::LocalTime kTime{2026, 3, 4, 5, 6, 7, 0, 3};

// Renders each message-file lookup as "<kind:line:language>", so the expected texts show exactly
// which line of which file build_neterr_text asked for. For example, node 255 in English asks for
// "<4:54:1>".
std::string lookup(int kind, int line, int language) {
  return "<" + std::to_string(kind) + ":" + std::to_string(line) + ":" + std::to_string(language) + ">";
}

TEST(NetErrText, Headings) {
  const std::string ja_command = " \xBA\xCF\xDD\xC4\xDE:";
  const struct {
    int node;
    int command;
    int language;
    std::string text;
  } cases[] = {
      {1, 8, 1, "<< Node:1 COMMAND:RD >> E"},
      {12, 31, 2, "<< Node:12 COMMAND:WR >> E"},
      {1, 8, 0, "<< \x8B\xC7\x94\xD4:1" + ja_command + "RD >> E"},
      {255, 9, 1, "<< <4:54:1> COMMAND:WD >> E"},
      {255, 9, 0, "<< <4:54:0>" + ja_command + "WD >> E"},
      {3, 99, 1, " COMMAND:<2:131:1>>> E"},
      {255, 99, 0, ja_command + "<2:131:0>>> E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(commonlib::build_neterr_text(c.node, c.command, c.language, "E", lookup), c.text);
  }
}

TEST(NetErrText, CommandNames) {
  const std::map<int, std::string> expected = {
      {1, "RCS "},  {2, "WCS "},  {3, "RCP "},  {4, "WCP "},  {5, "RCC "},  {6, "WCC "},
      {7, "SC "},   {8, "RD "},   {9, "WD "},   {10, "SD "},  {11, "RS "},  {12, "WS "},
      {13, "RK "},  {14, "WK "},  {15, "<2:120:1>"}, {16, "<2:121:1>"}, {17, "<2:122:1>"},
      {18, "<2:123:1>"}, {19, "<2:134:1>"}, {20, "RR "}, {21, "<2:132:1>"}, {22, "RT "},
      {23, "<2:124:1>"}, {29, "<2:130:1>"}, {30, "<2:132:1>"}, {31, "WR "},
      {0, "<2:132:1>"}, {-5, "<2:132:1>"}, {32, "<2:132:1>"},
  };
  for (const auto& [command, name] : expected) {
    SCOPED_TRACE(command);
    EXPECT_EQ(commonlib::build_neterr_text(2, command, 1, "", lookup),
              "<< Node:2 COMMAND:" + name + ">> ");
  }
}

// A record is 105 bytes: the number left-aligned in 5 columns, the date padded to 13, the time
// padded to 11, 74 bytes of text padded with spaces, then CR LF. So "abc" is followed by 71
// spaces.
TEST(NetErrRecordLayout, GoldenRecords) {
  const auto japanese = commonlib::make_neterr_record(12, kTime, 0, "abc");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&japanese), sizeof(japanese)),
            "12   26/03/04     05:06:07   abc" + std::string(71, ' ') + "\r\n");
  const auto english = commonlib::make_neterr_record(1000, kTime, 1, "");
  // Only the 29 bytes before the text are compared, to check the English date order and a
  // four-digit number filling its column.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&english), 29),
            "1000 03/04/26     05:06:07   ");

  // A long text keeps its first 74 characters; the record still ends in CR LF.
  const std::string eighty = std::string(70, 'a') + "0123456789";
  const auto cut = commonlib::make_neterr_record(1, kTime, 1, eighty);
  EXPECT_EQ(std::string(cut.text, 74), eighty.substr(0, 74));
  EXPECT_EQ(std::string(cut.line_end, 2), "\r\n");

  // A two-byte character that would straddle the end is left out whole.
  const std::string straddling = std::string(73, 'a') + "\x8B\xC7";
  // The lead byte falls at position 73 and its second byte would be position 74, past the text
  // field. The whole character is replaced by a space rather than split.
  const auto kept = commonlib::make_neterr_record(1, kTime, 1, straddling);
  EXPECT_EQ(std::string(kept.text, 74), std::string(73, 'a') + " ");
}

// Each test gets its own work folder. The log lives in its LOG subfolder as TAVROERR.DAT (the
// records) and TAVROERR.IDX (the slot for the next record).
class NetErrRing : public testing::Test {
 protected:
  void SetUp() override { work_ = testsupport::make_temp_dir("work"); }
  fs::path log(const char* name) const { return work_ / "LOG" / name; }
  std::string data() const { return testsupport::read_file(log("TAVROERR.DAT")); }
  // The index must be exactly 4 bytes: the slot as a little-endian 16-bit value, then two zero
  // bytes. For example, bytes 01 00 00 00 read as slot 1.
  std::uint16_t next_slot() const {
    const std::string index = testsupport::read_file(log("TAVROERR.IDX"));
    EXPECT_EQ(index.size(), 4u);
    EXPECT_EQ(index.substr(2), std::string(2, '\0'));
    return static_cast<std::uint16_t>(static_cast<unsigned char>(index[0]) |
                                      static_cast<unsigned char>(index[1]) << 8);
  }
  // Every append in these tests uses English (language 1) and kTime, so only the text and slot
  // vary.
  commonlib::NetErrAppend append(const std::string& text) {
    return commonlib::append_neterr(work_, text, kTime, 1);
  }
  fs::path work_;
};

// Record n is written at byte (n-1)*105 and numbered with its slot plus one. The index then points
// to the following slot and wraps to 0 after slot 999, so the data file never grows beyond 1000
// records, or 105000 bytes.
TEST_F(NetErrRing, FirstRecordsAndTheWrapAfterAThousand) {
  ASSERT_EQ(append("first"), commonlib::NetErrAppend::logged);
  EXPECT_EQ(next_slot(), 1);
  ASSERT_EQ(data().size(), 105u);
  EXPECT_EQ(data().substr(0, 5), "1    ");
  EXPECT_EQ(data().substr(29, 5), "first");

  ASSERT_EQ(append("second"), commonlib::NetErrAppend::logged);
  EXPECT_EQ(next_slot(), 2);
  ASSERT_EQ(data().size(), 210u);
  EXPECT_EQ(data().substr(105, 5), "2    ");
  EXPECT_EQ(data().substr(105 + 29, 6), "second");

  for (int n = 3; n <= 1000; ++n) ASSERT_EQ(append("r" + std::to_string(n)), commonlib::NetErrAppend::logged);
  EXPECT_EQ(next_slot(), 0);
  ASSERT_EQ(data().size(), 105000u);
  EXPECT_EQ(data().substr(999 * 105, 5), "1000 ");
  EXPECT_EQ(data().substr(999 * 105 + 29, 5), "r1000");

  // Record 1001 overwrites slot 0 with the number 1.
  ASSERT_EQ(append("wrapped"), commonlib::NetErrAppend::logged);
  EXPECT_EQ(next_slot(), 1);
  EXPECT_EQ(data().size(), 105000u);
  EXPECT_EQ(data().substr(0, 5), "1    ");
  EXPECT_EQ(data().substr(29, 7), "wrapped");
  // The wrap overwrote only slot 0; slot 1 still holds its old record.
  EXPECT_EQ(data().substr(105 + 29, 6), "second");
}

// An index naming a slot outside 0 to 999 is treated as slot 0. The data file keeps its 210 bytes
// instead of being extended with a gap.
TEST_F(NetErrRing, ABrokenIndexNeverWritesOutsideTheRing) {
  ASSERT_EQ(append("a"), commonlib::NetErrAppend::logged);
  ASSERT_EQ(append("b"), commonlib::NetErrAppend::logged);
  // A slot far beyond the ring: the record goes to slot 0, not to byte 525000.
  testsupport::write_file(log("TAVROERR.IDX"), std::string("\x88\x13\0\0", 4));
  ASSERT_EQ(append("c"), commonlib::NetErrAppend::logged);
  EXPECT_EQ(data().size(), 210u);
  EXPECT_EQ(data().substr(29, 1), "c");
  EXPECT_EQ(next_slot(), 1);

  // A truncated index is read the same way.
  testsupport::write_file(log("TAVROERR.IDX"), "\x01");
  ASSERT_EQ(append("d"), commonlib::NetErrAppend::logged);
  EXPECT_EQ(data().substr(29, 1), "d");
}

// Once the data file is gone, the index's slot 2 is ignored. The ring restarts at slot 0 with
// record number 1.
TEST_F(NetErrRing, AMissingDataFileStartsTheRingAgain) {
  ASSERT_EQ(append("a"), commonlib::NetErrAppend::logged);
  ASSERT_EQ(append("b"), commonlib::NetErrAppend::logged);
  fs::remove(log("TAVROERR.DAT"));
  ASSERT_EQ(append("c"), commonlib::NetErrAppend::logged);
  EXPECT_EQ(data().size(), 105u);
  EXPECT_EQ(data().substr(0, 5), "1    ");
  EXPECT_EQ(next_slot(), 1);
}

// An empty path, an absent path and a regular file are all refused, and the absent folder is not
// created on the way.
TEST_F(NetErrRing, OnlyAnExistingWorkFolderTakesTheLog) {
  EXPECT_EQ(commonlib::append_neterr("", "x", kTime, 1), commonlib::NetErrAppend::no_work_folder);
  EXPECT_EQ(commonlib::append_neterr(work_ / "absent", "x", kTime, 1),
            commonlib::NetErrAppend::no_work_folder);
  EXPECT_FALSE(fs::exists(work_ / "absent"));
  testsupport::write_file(work_ / "plain-file", "x");
  EXPECT_EQ(commonlib::append_neterr(work_ / "plain-file", "x", kTime, 1),
            commonlib::NetErrAppend::no_work_folder);
}

// Each test starts from a fresh namespace because commonlib_K_neterr reads the work folder from
// the shared memory. Network message line n is "0000net<n>", so dropping the four-character prefix
// leaves "net<n>", which shows which line was used.
class NetErrExport : public testing::Test {
 protected:
  void SetUp() override {
    commonlib_test::fresh_namespace();
    program_ = testsupport::make_temp_dir("program");
    work_ = testsupport::make_temp_dir("work");
    commonlib_test::write_location_ini(program_.string(), "");
    std::string network;
    for (int n = 1; n <= 134; ++n) network += "0000net" + std::to_string(n) + "\r\n";
    testsupport::write_file(program_ / "P_EQNET.MSG", network);
  }
  void TearDown() override { DllCommonlibMain(0, COMMONLIB_PROCESS_DETACH, nullptr); }
  fs::path program_;
  fs::path work_;
};

TEST_F(NetErrExport, LogsIntoTheSharedWorkFolder) {
  commonlib_W_vSetWorkFolder(work_.string().c_str());
  char text[COMMONLIB_NETERR_TEXT_SIZE];
  EXPECT_EQ(commonlib_K_neterr(1, 21, -10007, 1, text), 1);
  // The result text comes from the core library; the command text from the
  // network message file.
  EXPECT_EQ(std::string(text).substr(0, 27), "<< Node:1 COMMAND:net132>> ");
  char result_text[512] = {};
  // The same result code is resolved directly through the core library, and that text must appear
  // somewhere in the built message.
  QorGetErrMsg(-10007, result_text);
  ASSERT_STRNE(result_text, "");
  EXPECT_NE(std::string(text).find(result_text), std::string::npos) << text;
  const std::string data = testsupport::read_file(work_ / "LOG" / "TAVROERR.DAT");
  ASSERT_EQ(data.size(), 105u);
  EXPECT_EQ(data.substr(29, 27), "<< Node:1 COMMAND:net132>> ");
}

TEST_F(NetErrExport, ResultCode512AndMissingFoldersLogNothing) {
  commonlib_W_vSetWorkFolder(work_.string().c_str());
  char text[COMMONLIB_NETERR_TEXT_SIZE] = "untouched";
  // Result code 512 returns 0 before anything is built or logged, so the buffer and the work
  // folder stay as they were.
  EXPECT_EQ(commonlib_K_neterr(1, 8, 512, 1, text), 0);
  EXPECT_STREQ(text, "untouched");
  EXPECT_FALSE(fs::exists(work_ / "LOG"));

  commonlib_W_vSetWorkFolder("");
  // With an empty or absent work folder the call returns 0, yet it still fills the text, and it
  // does not create the folder.
  EXPECT_EQ(commonlib_K_neterr(1, 8, -1, 1, text), 0);
  commonlib_W_vSetWorkFolder((work_ / "gone").string().c_str());
  EXPECT_EQ(commonlib_K_neterr(1, 8, -1, 1, text), 0);
  EXPECT_FALSE(fs::exists(work_ / "gone"));
  EXPECT_EQ(std::string(text).substr(0, 21), "<< Node:1 COMMAND:RD ");  // the text is built all the same
}

}  // namespace
