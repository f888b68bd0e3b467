// The configuration commands against the stand-in manager: the frames of
// both sets and their station forms, the argument checks that send
// nothing, the decoding of tables, records and ranges over parts (fields
// cut between parts included), and the replies the simulator does not
// give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/status_reads.h"
#include "configuration/configuration_replies.h"
#include "plclink/plclink.h"
#include "transport/transaction_lock.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;

// Appends the four characters that mark a scripted reply as one with a further part. Each such
// reply in these scripts is followed either by a scripted "&" frame that fetches the rest, or by
// an RCC frame that the command sends to end the answer.
std::string more(const std::string& text) { return text + "**&\r"; }

// The request kind of every scripted exchange is keyed by the decimal text of REQ_TEXT.
const std::string kText = std::to_string(REQ_TEXT);

// Builds a list in the layout the list commands use. Slot 0 holds the capacity. Slot 1 holds the
// fill, which is the index of the next free slot, so 2 means no values yet. The values start at
// slot 2.
std::vector<std::int32_t> list_of(int capacity, int fill = 2) {
  std::vector<std::int32_t> list(static_cast<std::size_t>(capacity), 0);
  list[0] = capacity;
  list[1] = fill;
  return list;
}

// "$CG020", count 2, header 0x0A0B, 0x123456, 0x0000FF, and two entries.
const std::string kTableHead = "$CG020" "0200" "0B0A" "123456" "0000FF";
// Each entry is 24 characters: two low-byte-first words, then three six-digit hexadecimal fields.
// For example, kEntry1 decodes to 1, 0x0100, 0xABCD, 2 and 3.
const std::string kEntry1 = "0100" "0001" "00ABCD" "000002" "000003";
const std::string kEntry2 = "0200" "0002" "01BCDE" "000012" "000013";

// Adds nothing to the scripted-manager fixture; it only gives these tests their own suite name.
class ConfigurationTest : public ScriptedManagerTest {};

TEST_F(ConfigurationTest, FramesOfEveryCommandAndItsStationForms) {
  // Only `first` is sent: CG021 puts 0x0102 on the frame low byte first, as "0201". The other
  // fields are overwritten by the decoded reply.
  CgEntry record{0x0102, 0, 0, 0, 0};
  // These receive the six CG022 fields; `a` takes two characters as raw bytes rather than as a
  // number.
  std::int16_t a = 0, c = 0;
  char b = 0, d = 0, e = 0;
  // qor_cnf_secure needs 5 in slot 1. Slots 2 to 4 go out as "0403", "00ABCD" and "0605": the two
  // words low byte first and the middle value as six hexadecimal digits.
  const std::int32_t secure[] = {0, 5, 0x0304, 0x00ABCD, 0x0506};
  const std::int32_t not_secure[] = {0, 4, 0, 0, 0};
  // Eleven slots hold the two header slots plus the nine values the record read writes. The
  // ten-slot list below is refused before anything is sent.
  auto record_list = list_of(11);
  auto short_list = list_of(10);
  // A null count pointer makes CG020 fail with kErrBadArgument, and no frame goes out.
  std::int16_t* no_count = nullptr;
  // Each case gives a name, the call, the expected frame text, the request kind, the scripted
  // reply and the expected result. An empty frame text means nothing may be sent. Stations 0 and
  // 1000 both go out as "EE" and "AA" respectively. Station 33, and a field of 0x1000000 (wider
  // than six hexadecimal digits), are refused without a frame.
  run_frame_cases({
      {"CG00 station 33", [](OpenRecord& o) { return QorCG00(&o, 33, 1, 2); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"CG00 wide field", [](OpenRecord& o) { return QorCG00(&o, 1, 1, 0x1000000); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"CG00", [](OpenRecord& o) { return QorCG00(&o, 0, 0x12, 0x345678); }, "%EE#CG0012345678",
       REQ_TEXT, stored("$CG00"), kOk},
      {"CG00 unit", [](OpenRecord& o) { return QorCG00(&o, 170, 1, 2); }, "%AA#CG0001000002", REQ_TEXT,
       stored("$CG00"), kOk},
      {"CG01 flag 0", [](OpenRecord& o) { return QorCG01(&o, 32, 0, 9, 9, 9); },
       "%32#CG010" "00000000000000", REQ_TEXT, stored("$CG01"), kOk},
      {"CG01 flag 1", [](OpenRecord& o) { return QorCG01(&o, 255, 1, 0x0102, 0x345, 0x0607); },
       "%FF#CG011" "0201" "000345" "0706", REQ_TEXT, stored("$CG01"), kOk},
      {"CG03", [](OpenRecord& o) { return QorCG03(&o, 1, 0x0102, 0x0304); }, "%01#CG03" "0201" "0403",
       REQ_TEXT, stored("$CG03"), kOk},
      {"CG04", [](OpenRecord& o) { return QorCG04(&o, 1, 1, 2); }, "%01#CG04" "0100" "0200", REQ_TEXT,
       stored("!41"), -41},
      {"CG05", [](OpenRecord& o) { return QorCG05(&o, 1, 0xFFFF); }, "%01#CG05" "FFFF", REQ_TEXT,
       stored("$CG05"), kOk},
      {"CG06", [](OpenRecord& o) { return QorCG06(&o, 2, 3); }, "%02#CG06" "0300", REQ_TEXT,
       stored("$CG06"), kOk},
      {"CG020 without count",
       [&](OpenRecord& o) { return QorCG020(&o, 1, no_count, nullptr, nullptr, nullptr, nullptr); }, "",
       REQ_TEXT, "", kErrBadArgument},
      {"CG021", [&](OpenRecord& o) { return QorCG021(&o, 1, &record); }, "%01#CG021" "0201", REQ_TEXT,
       stored("$CG021" "0201" "0403" "00000A" "0000FF" "100000"), kOk},
      {"CG022", [&](OpenRecord& o) { return QorCG022(&o, 3, &a, &b, &c, &d, &e); }, "%03#CG022",
       REQ_TEXT, stored("$CG022" "AB" "7F" "00" "1234" "0A" "FF"), kOk},
      {"format", [](OpenRecord& o) { return qor_cnf_format(&o, 0, 1, 2); }, "%EE#CG0001000002",
       REQ_TEXT, stored("$CG00"), kOk},
      {"format unit", [](OpenRecord& o) { return qor_cnf_format(&o, 1000, 1, 2); }, "%AA#CG0001000002",
       REQ_TEXT, stored("$CG00"), kOk},
      {"release", [](OpenRecord& o) { return qor_cnf_releaseA(&o, 3); }, "%03#CG0100000", REQ_TEXT,
       stored("$CG01"), kOk},
      {"release on the line", [](OpenRecord& o) { return qor_cnf_releaseA(&o, 0); }, "%EE#CG0100000",
       REQ_TEXT, stored("$CG01"), kOk},
      {"secure", [&](OpenRecord& o) { return qor_cnf_secure(&o, 4, secure); },
       "%04#CG011" "0403" "00ABCD" "0605", REQ_TEXT, stored("$CG01"), kOk},
      {"secure without 5", [&](OpenRecord& o) { return qor_cnf_secure(&o, 4, not_secure); }, "",
       REQ_TEXT, "", kErrBadArgument},
      {"clear", [](OpenRecord& o) { return qor_cnfdat_clear(&o, 0, 0x0102); }, "%EE#CG06" "0201",
       REQ_TEXT, stored("$CG06"), kOk},
      {"code change", [](OpenRecord& o) { return qor_cnfcod_change(&o, 5, 1, 2); },
       "%05#CG03" "0100" "0200", REQ_TEXT, stored("$CG03"), kOk},
      {"service change", [](OpenRecord& o) { return qor_cnfsvc_change(&o, 5, 1, 2); },
       "%05#CG04" "0100" "0200", REQ_TEXT, stored("$CG04"), kOk},
      {"service", [](OpenRecord& o) { return qor_cnf_service(&o, 5, 7); }, "%05#CG05" "0700", REQ_TEXT,
       stored("$CG05"), kOk},
      {"record into a list", [&](OpenRecord& o) { return qor_cnfctl_read(&o, 6, 0x0102, record_list.data()); },
       "%06#CG021" "0201", REQ_TEXT, stored("$CG021" "0201" "0403" "00000A" "0000FF" "100000"), kOk},
      {"record into a list of 10 slots",
       [&](OpenRecord& o) { return qor_cnfctl_read(&o, 6, 0, short_list.data()); }, "", REQ_TEXT, "",
       kErrBadArgument},
  });
  EXPECT_EQ(record.first, 0x0102);
  EXPECT_EQ(record.second, 0x0304);
  // "00000A" decodes to 10, not to 0 or to decimal "A", because the field is read as hexadecimal.
  EXPECT_EQ(record.value1, 0x0A) << "read in hexadecimal";
  EXPECT_EQ(record.value2, 0xFF);
  EXPECT_EQ(record.value3, 0x100000);
  // The two characters are copied as they are into the 16-bit output, so the test compares the raw
  // bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a), 2), "AB");
  EXPECT_EQ(b, 0x7F);
  EXPECT_EQ(c, 0x1234);
  EXPECT_EQ(d, 0x0A);
  // The char may be signed, so it is compared as unsigned to see the byte 0xFF.
  EXPECT_EQ(static_cast<std::uint8_t>(e), 0xFF);
  // The fill reaches 11, which equals the list's capacity, after the nine values were written from
  // slot 2.
  EXPECT_EQ(record_list[1], 11);
  EXPECT_EQ(std::vector<std::int32_t>(record_list.begin() + 2, record_list.end()),
            (std::vector<std::int32_t>{0, 0, 0, 0, 0x0102, 0x0304, 0x000A, 0x0000FF, 0x100000}));
}

TEST_F(ConfigurationTest, FieldsInLongFramesForAStationThatTakesThem) {
  // A single exchange whose CG022 reply fills only the fields whose pointers are given; here only
  // `b` is non-null.
  start({{kText, "#CG022", stored("$CG022" "AB" "01" "00" "0002" "03" "04"), 0}});
  // Registers station 7 of this task as having the extended-command capability. That is what
  // switches the frame's lead character from "%" to "<".
  store_unit_info(record_.task_number, 7, UnitInfo{0x52, kCapExtendedCommands});
  char b = 0;
  EXPECT_EQ(QorCG022(&record_, 7, nullptr, &b, nullptr, nullptr, nullptr), kOk);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"<07#CG022"}));
  // The transaction lock is released once the command returns.
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, record_.manager_index));
}

TEST_F(ConfigurationTest, TableEntriesCutBetweenPartsAreJoined) {
  // The second entry is cut in the middle of a field.
  start({{kText, "#CG020", more(kTableHead + kEntry1 + kEntry2.substr(0, 10)), 0},
         {kText, "%01&", stored(kEntry2.substr(10)), 0}});
  // There are three slots for a two-entry table, so the third stays zeroed and shows that nothing
  // past the table was written.
  CgEntry entries[3] = {};
  // On entry this is the room in `entries`; on return it is the number of entries read.
  std::int16_t count = 3;
  std::int32_t h2 = 0;
  // The null header pointers are skipped; only h2 is asked for.
  EXPECT_EQ(QorCG020(&record_, 1, &count, nullptr, &h2, nullptr, entries), kOk);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(h2, 0x123456);
  EXPECT_EQ(entries[0].value1, 0x00ABCD);
  EXPECT_EQ(entries[1].first, 2);
  EXPECT_EQ(entries[1].value1, 0x01BCDE);
  EXPECT_EQ(entries[1].value3, 0x13);
  EXPECT_EQ(entries[2].first, 0) << "nothing past the table";

  // The list set reads the same table from both parts.
  auto list = list_of(40);
  EXPECT_EQ(qor_cnfctl_readA(&record_, 1, list.data()), kOk);
  // 16 = 2 header slots + 4 table-header values (count, 0x0A0B, 0x123456, 0xFF) + 2 entries × 5
  // values.
  EXPECT_EQ(list[1], 16);
  EXPECT_EQ(std::vector<std::int32_t>(list.begin() + 2, list.begin() + 16),
            (std::vector<std::int32_t>{2, 0x0A0B, 0x123456, 0xFF, 1, 0x0100, 0xABCD, 2, 3, 2, 0x0200,
                                       0xBCDE, 0x12, 0x13}));
}

TEST_F(ConfigurationTest, RangeCountsAreHexadecimalAndBoundTheWords) {
  std::string words16;
  // Sixteen words, each "0100", which decodes low byte first to 1.
  for (int i = 0; i < 16; ++i) words16 += "0100";
  // The requested count goes out as six hexadecimal digits, for example 16 as "000010". The third
  // reply claims three words for a request of two and is marked as continuing, so the command must
  // end it with RCC.
  start({{kText, "#CG0D0100000000000003", stored("$CG0D" "000003" "0100" "0200" "0300"), 0},
         {kText, "#CG0D0100000000000010", stored("$CG0D" "000010" + words16), 0},
         {kText, "#CG0D0100000000000002", more("$CG0D" "000003" "0100"), 0},
         {kText, "#RCC", stored("$RC0000"), 0}});
  // Seventeen slots preset to 0x7777 show that a 16-word read stops at slot 15.
  std::vector<std::int16_t> values(17, 0x7777);
  std::uint32_t n = 3;
  EXPECT_EQ(QorCG0D(&record_, 1, 1, 0, &n, values.data()), kOk);
  EXPECT_EQ(n, 3u);
  // "0300" decodes low byte first to 3.
  EXPECT_EQ(values[2], 3);
  n = 16;
  EXPECT_EQ(QorCG0D(&record_, 1, 1, 0, &n, values.data()), kOk);
  EXPECT_EQ(n, 16u) << "the count it sent in hexadecimal, read back the same way";
  EXPECT_EQ(values[16], 0x7777);
  n = 2;
  // The reply's count, 3, exceeds the 2 requested. The read fails with kErrReplyTooLong, sends RCC
  // and releases the lock.
  EXPECT_EQ(QorCG0D(&record_, 1, 1, 0, &n, values.data()), kErrReplyTooLong)
      << "the unit answers more words than were asked for";
  EXPECT_EQ(frame_texts().back(), "%01#RCCR00000000") << "its answer was ended";
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, record_.manager_index));
}

// A late answer to another frame reaching a read: only the answer that
// repeats the frame's command is taken.
TEST_F(ConfigurationTest, ReadsTakeOnlyTheAnswerToTheirOwnFrame) {
  const std::string record = "0201" "0403" "00000A" "0000FF" "100000";
  const std::string fields = "AB" "7F" "00" "1234" "0A" "FF";
  // The fields are preset to 7 so that the refused replies can be seen leaving the entry
  // untouched, except for the key that was sent.
  CgEntry entry{0x0102, 7, 7, 7, 7};
  char b = 0;
  auto list = list_of(11);
  run_frame_cases({
      {"CG021", [&](OpenRecord& o) { return QorCG021(&o, 1, &entry); }, "%01#CG021" "0201",
       REQ_TEXT, stored("$CG021" + record), kOk},
      {"CG021 answered by CG022", [&](OpenRecord& o) { return QorCG021(&o, 2, &entry); },
       "%02#CG021" "0201", REQ_TEXT, stored("$CG022" + record), kErrBadReply},
      {"CG021 refused", [&](OpenRecord& o) { return QorCG021(&o, 3, &entry); },
       "%03#CG021" "0201", REQ_TEXT, stored("!41"), -41},
      {"CG022 answered by CG021",
       [&](OpenRecord& o) { return QorCG022(&o, 4, nullptr, &b, nullptr, nullptr, nullptr); },
       "%04#CG022", REQ_TEXT, stored("$CG021" + fields), kErrBadReply},
      {"record into a list answered by CG022",
       [&](OpenRecord& o) { return qor_cnfctl_read(&o, 5, 0x0102, list.data()); },
       "%05#CG021" "0201", REQ_TEXT, stored("$CG022" + record), kErrBadReply},
  });
  // Only the first case, whose reply repeats CG021, wrote 0x0304. The later mismatched replies did
  // not overwrite it.
  EXPECT_EQ(entry.second, 0x0304) << "only its own record";
  EXPECT_EQ(b, 0);
  // The list's fill stays at 2, so nothing was appended from the mismatched reply.
  EXPECT_EQ(list[1], 2);
}

TEST_F(ConfigurationTest, PartsOfOtherAnswersAreRefused) {
  // For station 1, the first part is marked as continuing, but its follow-up starts a whole new
  // answer, so it is refused. Station 2 answers CG020 with CG021. Station 3 answers three words to
  // a two-word range read.
  start({{kText, "%01#CG020", more(kTableHead + kEntry1), 0},
         {kText, "%01&", stored(kTableHead + kEntry1 + kEntry2), 0},
         {kText, "%02#CG020", stored("$CG021" "0200" "0B0A" "123456" "0000FF" + kEntry1 + kEntry2), 0},
         {kText, "%03#CG0D", stored("$CG0D" "000003" "0100" "0200" "0300"), 0},
         {kText, "#RCC", stored("$RC0000"), 0}});
  CgEntry entries[2] = {};
  std::int16_t count = 2;
  EXPECT_EQ(QorCG020(&record_, 1, &count, nullptr, nullptr, nullptr, entries), kErrBadReply)
      << "a later part that begins some answer of its own";
  auto table = list_of(40);
  EXPECT_EQ(qor_cnfctl_readA(&record_, 2, table.data()), kErrBadReply)
      << "a table of another command";
  // Slot 1 still reads 2: the refused table left the list empty.
  EXPECT_EQ(table[1], 2);
  auto range = list_of(10);
  EXPECT_EQ(qor_cnfdat_readW(&record_, 3, 1, 0, 2, range.data()), kErrReplyTooLong)
      << "three words for two: another range's answer";
  EXPECT_EQ(range[1], 2);
}

TEST_F(ConfigurationTest, ATableLargerThanTheRoomIsRefused) {
  start({{kText, "#CG020", more(kTableHead + kEntry1), 0}, {kText, "#RCC", stored("$RC0000"), 0}});
  CgEntry entries[2] = {};
  // There is room for one entry, but the reply's table holds two. Nothing is stored, the count
  // keeps the room given, and RCC ends the answer.
  std::int16_t count = 1;
  EXPECT_EQ(QorCG020(&record_, 1, &count, nullptr, nullptr, nullptr, entries), kErrReplyTooLong);
  EXPECT_EQ(count, 1) << "the room given";
  EXPECT_EQ(entries[0].first, 0) << "nothing of it is stored";
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%01#CG020", "%01#RCCR00000000"}));
}

TEST_F(ConfigurationTest, ListWritesSendEveryValue) {
  // The first frame's reply is an empty text marked as continuing. The empty expected text of the
  // second script entry matches the next frame, which is answered "$CG09".
  start({{kText, "#CG09", more(""), 0}, {kText, "", stored("$CG09"), 0}});
  // Capacity and fill are both 32, so slots 2 to 31 hold the 30 values to write.
  auto list = list_of(2 + 30, 2 + 30);
  for (int i = 0; i < 30; ++i) list[2 + static_cast<std::size_t>(i)] = 0x0100 + i;
  // Station -1 leaves out the station text, so the frame starts with "#".
  EXPECT_EQ(qor_cnfdat_writeW(&record_, -1, 0x0102, 0x10, 30, list.data()), kOk);
  EXPECT_EQ(list[1], 2);
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 2u);
  // The header is 21 characters: "#CG09", the word 0x0102 low byte first, 0x10 as "000010", and 30
  // as "00001E".
  EXPECT_EQ(texts[0].substr(0, 21), "#CG09" "0201" "000010" "00001E") << "no station text";
  // The first frame carries 23 of the values, at four characters each, plus one more character
  // after the header.
  EXPECT_EQ(texts[0].size(), 21u + 4 * 23 + 1);
  // These are the values for i = 23 to 29, that is 0x0117 to 0x011D, each written low byte first.
  EXPECT_EQ(texts[1], "1701" "1801" "1901" "1A01" "1B01" "1C01" "1D01") << "the last seven values";

  // A fill of 5 means slots 2 to 4 are used, which is three values, so asking to write four is
  // refused and no frame is sent.
  auto wrong = list_of(10, 5);
  EXPECT_EQ(qor_cnfdat_writeW(&record_, 1, 0, 0, 4, wrong.data()), kErrBadArgument)
      << "the list holds three values, not four";
  EXPECT_EQ(frame_texts().size(), 2u);
}

TEST_F(ConfigurationTest, TheNextStepOfAListExchange) {
  start({{kText, "%03&", stored("0100"), 0}});
  int list = 0;
  RequestRecord record{};
  record.station = 3;
  // With kMoreFrames, the call sends the station's "&" frame and stores the reply text in
  // record.data.
  record.result = kMoreFrames;
  EXPECT_EQ(qor_cnfrd_process_delimiter(&record_, &record, 0, &list), kOk);
  EXPECT_EQ(std::string(record.data), stored("0100"));
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%03&"}));
  // kOk means the exchange is complete, so the call returns kOk and sends nothing.
  record.result = kOk;
  EXPECT_EQ(qor_cnfrd_process_delimiter(&record_, &record, 0, &list), kOk);
  EXPECT_EQ(frame_texts().size(), 1u) << "nothing to continue: no empty frame goes out";
  // An error result is returned unchanged.
  record.result = -41;
  EXPECT_EQ(qor_cnfrd_process_delimiter(&record_, &record, 0, &list), -41);
  record.result = kMoreFrames;
  // A null list pointer is refused, and the result is also written back into record.result.
  EXPECT_EQ(qor_cnfrd_process_delimiter(&record_, &record, 0, nullptr), kErrBadArgument);
  EXPECT_EQ(record.result, kErrBadArgument);
  EXPECT_EQ(frame_texts().size(), 1u);
}

}  // namespace
