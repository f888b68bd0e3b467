// Ethernet unit data and link unit parameters against the stand-in
// manager: the frames (as plans), the addresses the unit names, the end of
// the unit's sequence after a check-code error, and the answer collected
// over parts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_texts.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"
#include "plclink/status_reads.h"
#include "unit_data/unit_data.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;

// Appends the ending that collect_link_answer treats as "more parts follow", so a reply built with
// it returns kMoreFrames instead of finishing the answer.
std::string more(const std::string& text) { return text + "**&\r"; }

// Writes each byte as two upper-case hex digits, so {0x0A, 0xFF} becomes "0AFF"; it builds the
// expected data part of unit write frames.
std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char pair[3];
  for (const std::uint8_t b : bytes) {
    // The three-character buffer holds the two digits and the terminating NUL that snprintf always
    // writes.
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

TEST(UnitFrames, AnswersAndWriteFrames) {
  // A read answer is the echo, six hex digits naming the next address, then two hex digits per
  // byte: "000004" gives next 4 and "0A0B0C" gives three bytes.
  const auto answer = parse_unit_answer(stored("$ETRD0000040A0B0C"), kUnitReadEcho);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->next, 4u);
  EXPECT_EQ(answer->bytes, (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
  // An address of FFFFFF says the unit has nothing more and maps to kUnitNoMore.
  EXPECT_EQ(parse_unit_answer(stored("$ETRDFFFFFF"), kUnitReadEcho)->next, kUnitNoMore);
  // Refused here are an address shorter than six digits, an odd count of data digits ("0A0" leaves
  // half a byte) and a non-hex digit.
  EXPECT_FALSE(parse_unit_answer(stored("$ETRD00"), kUnitReadEcho));
  EXPECT_FALSE(parse_unit_answer(stored("$ETRD0000040A0"), kUnitReadEcho));
  EXPECT_FALSE(parse_unit_answer(stored("$ETRDG00000"), kUnitReadEcho));
  // A write's answer is no read's, nor the other way round.
  EXPECT_FALSE(parse_unit_answer(stored("$ETWD0000040A0B0C"), kUnitReadEcho));
  EXPECT_FALSE(parse_unit_answer(stored("$ETRD000004"), kUnitWriteEcho));
  EXPECT_EQ(parse_unit_answer(stored("$ETWD000004"), kUnitWriteEcho)->next, 4u);

  std::vector<std::uint8_t> data(3000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  const std::span<const std::uint8_t> all(data);
  struct Row {
    std::size_t from;
    std::uint32_t address;
    std::string head;
    std::size_t carried;
  };
  // A frame carries at most 1012 bytes, so 3000 bytes become 1012, 1012 and 976; the head is the
  // prefix, the address in six hex digits (1012 is 0x3F4, 2024 is 0x7E8) and the count in six
  // decimal digits.
  for (const Row& r : std::vector<Row>{{0, 0, "<01#ETWDB000000001012", 1012},
                                       {1012, 0x3F4, "<01#ETWDB0003F4001012", 1012},
                                       {2024, 0x7E8, "<01#ETWDB0007E8000976", 976}}) {
    std::size_t carried = 0;
    const std::string frame = unit_write_frame("<01#ETWDB", r.address, all.subspan(r.from), carried);
    EXPECT_EQ(carried, r.carried);
    EXPECT_EQ(frame.substr(0, 21), r.head);
    // Each byte costs two characters after the 21-character head, so a full frame is 21 + 2 × 1012
    // = 2045 characters and must still fit kUnitFrameRoom.
    EXPECT_EQ(frame.size(), 21 + 2 * r.carried);
    EXPECT_LE(frame.size(), kUnitFrameRoom);
  }
  // Station 0 is written as EE and other accepted stations as two characters, with 170 and 255
  // giving AA and FF; 100 and -1 give no text at all.
  for (const auto& [station, text] : std::vector<std::pair<int, const char*>>{
           {0, "EE"}, {5, "05"}, {170, "AA"}, {255, "FF"}}) {
    EXPECT_EQ(unit_station(station), text);
  }
  EXPECT_FALSE(unit_station(100));
  EXPECT_FALSE(unit_station(-1));
}

TEST(UnitFrames, LinkParameterPlans) {
  const std::uint8_t header[8] = {1, 2, 3, 4, 5, 6, 7, 0xAB};
  // The eight header bytes follow "%01#L00108" as 16 hex digits, making a 26-character lead on the
  // first frame.
  const std::string head = "%01#L00108" "01020304050607AB";
  struct Row {
    std::string name;
    char start;
    int station;
    std::size_t text_size;
    std::vector<std::size_t> carried;  // text characters in each frame
  };
  // With '%' up to 89 characters fit one frame while 90 split into 65 and 25; with '<' one frame
  // takes 2019, and 4038 split into 1995, 2018 and 25.
  const std::vector<Row> rows = {
      {"89 characters: one frame", '%', 1, 89, {89}},
      {"90 characters: 65 and 25", '%', 1, 90, {65, 25}},
      {"long frames", '<', 1, 2019, {2019}},
      {"long frames split", '<', 1, 2020 + 2018, {1995, 2018, 25}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto plan = link_parameter_frames(r.start, r.station, header, std::string(r.text_size, 'x'));
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->frames.size(), r.carried.size());
    for (std::size_t i = 0; i < r.carried.size(); ++i) {
      const std::string& f = plan->frames[i];
      const bool last = i + 1 == r.carried.size();
      // Later frames start with only the start character and two station characters; every frame
      // but the last ends in '&', so 90 characters give frames of 26 + 65 + 1 = 92 and 3 + 25 = 28
      // characters.
      const std::size_t lead = i == 0 ? head.size() : 3;
      EXPECT_EQ(f.size(), lead + r.carried[i] + (last ? 0 : 1));
      EXPECT_EQ(f.back() == '&', !last);
      EXPECT_EQ(f[0], r.start);
    }
  }
  // Station 1000 is written as AA here while station 170 is refused below, unlike unit_station,
  // which accepts 170.
  EXPECT_EQ(link_parameter_frames('%', 1000, header, "RDD")->frames[0].substr(0, 10), "%AA#L00108");
  EXPECT_EQ(link_parameter_frames('%', 0, header, "RDD")->frames[0].substr(0, 3), "%EE");
  // A text containing "WDD" anywhere marks the plan as a write.
  EXPECT_TRUE(link_parameter_frames('%', 1, header, "xWDDx")->write);
  EXPECT_FALSE(link_parameter_frames('%', 170, header, "RDD"));
  // '&' and '\r' inside the text are refused; the frames use them as the continuation mark and the
  // ending.
  EXPECT_FALSE(link_parameter_frames('%', 1, header, "A&B"));
  EXPECT_FALSE(link_parameter_frames('%', 1, header, "A\rB"));

  std::string collected;
  // The first part loses its "$L0" echo and, ending as more() builds it, asks for another part; a
  // later part is appended whole and finishes the answer with 0.
  EXPECT_EQ(collect_link_answer(collected, more("$L0abc"), true), plclink::kMoreFrames);
  EXPECT_EQ(collect_link_answer(collected, stored("def"), false), 0);
  EXPECT_EQ(collected, "abcdef");
  EXPECT_EQ(collect_link_answer(collected, stored("!41"), false), -41);
  std::string big(2040, 'x');
  // 2040 characters already collected plus 9 more would make 2049, which is refused with
  // kErrReadFailed.
  EXPECT_EQ(collect_link_answer(big, stored("123456789"), false), plclink::kErrReadFailed);
  // The first part repeats the command before its text.
  for (const std::string& first : {stored("abc"), stored("$RDabc"), stored("$L")}) {
    std::string none;
    EXPECT_EQ(collect_link_answer(none, first, true), plclink::kErrBadReply) << first;
    // A refused first part leaves the collected text empty.
    EXPECT_TRUE(none.empty());
  }
}

// Each answer names the address the next frame must ask for, so the three frames read from 0, 3
// and 6 until FFFFFF ends the sequence.
TEST_F(PlccmdTest, UnitReadFollowsTheUnitsAddressesIntoTheBuffer) {
  start({{"10", "#ETRDB000000", stored("$ETRD000003" "010203")},
         {"10", "#ETRDB000003", stored("$ETRD000006" "040506")},
         {"10", "#ETRDB000006", stored("$ETRDFFFFFF" "07")}});
  char buffer[5];
  // Filling with 0x55 shows exactly which bytes the read wrote.
  std::memset(buffer, 0x55, sizeof buffer);
  // The third argument 0 puts B after ETRD; the call below with 1 puts M.
  EXPECT_EQ(QorETRDFull(&record_, 170, 0, 5, buffer), 0);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"<AA#ETRDB000000", "<AA#ETRDB000003",
                                                     "<AA#ETRDB000006"}));
  EXPECT_EQ(std::string(buffer, 5), std::string("\x01\x02\x03\x04\x05"))
      << "pairs past the buffer are dropped";
  ASSERT_EQ(ui_.made.size(), 1u) << "the window appears after the first answer";
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrUnitReadTitle));
  // The window's range ends at the buffer size, 5, not at the seven bytes the unit offered.
  EXPECT_EQ(ui_.made[0]->shown.high, 5);
  EXPECT_FALSE(ui_.made[0]->open);
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(PlccmdTest, UnitReadThatEndsAtOnceAndRefusedStations) {
  start({{"10", "#ETRD", stored("$ETRDFFFFFF")}});
  char buffer[4] = {9, 9, 9, 9};
  EXPECT_EQ(QorETRDFull(&record_, 5, 1, 4, buffer), 0);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"<05#ETRDM000000"}));
  // An FFFFFF answer with no data leaves the buffer as it was and opens no window.
  EXPECT_EQ(buffer[0], 9);
  EXPECT_TRUE(ui_.made.empty());
  // Station 100, a null buffer and station 256 are refused before sending, so only the earlier
  // frame stays recorded.
  EXPECT_EQ(QorETRDFull(&record_, 100, 0, 4, buffer), plclink::kErrBadArgument);
  EXPECT_EQ(QorETRDFull(&record_, 1, 0, 4, nullptr), plclink::kErrBadArgument);
  EXPECT_EQ(QorETWDFull(&record_, 256, 0, 4, reinterpret_cast<std::uint8_t*>(buffer)),
            plclink::kErrBadArgument);
  EXPECT_EQ(frame_texts().size(), 1u);
}

TEST_F(PlccmdTest, UnitWriteSendsWhatFitsAndClosesTheSequence) {
  // The unit answers each write with the address it wants next; after 0x3F4, 0x7E8 and 0xBB8
  // (3000) the command sends a closing frame with FFFFFF as address and count.
  start({{"10", "#ETWDB000000", stored("$ETWD0003F4")},
         {"10", "#ETWDB0003F4", stored("$ETWD0007E8")},
         {"10", "#ETWDB0007E8", stored("$ETWD000BB8")},
         {"10", "FFFFFFFFFFFF", stored("$ETWDFFFFFF")}});
  std::vector<std::uint8_t> data(3000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 3);
  EXPECT_EQ(QorETWDFull(&record_, 0, 0, 3000, data.data()), 0);
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "<EE#ETWDB000000001012" + hex_bytes({data.begin(), data.begin() + 1012}));
  EXPECT_EQ(texts[1].substr(0, 21), "<EE#ETWDB0003F4001012");
  EXPECT_EQ(texts[2], "<EE#ETWDB0007E8000976" + hex_bytes({data.begin() + 2024, data.end()}));
  EXPECT_EQ(texts[3], "<EE#ETWDBFFFFFFFFFFFF");
  ASSERT_EQ(ui_.made.size(), 1u);
  // Progress ends at the byte count, 3000.
  EXPECT_EQ(ui_.made[0]->positions.back(), 3000);
}

TEST_F(PlccmdTest, UnitWriteStopsWhenTheUnitWantsNoMore) {
  start({{"10", "#ETWD", stored("$ETWDFFFFFF")}});
  std::vector<std::uint8_t> data(3000, 1);
  // An FFFFFF answer to the first frame ends the write with 0 although most of the 3000 bytes were
  // never sent.
  EXPECT_EQ(QorETWDFull(&record_, 1, 1, 3000, data.data()), 0);
  EXPECT_EQ(frame_texts().size(), 1u);
}

TEST_F(PlccmdTest, CheckCodeErrorAndCancelEndTheUnitsSequence) {
  start({{"10", "#ETRDB000000", stored("$ETRD000002" "0102")},
         {"10", "#ETRDB000002", "", plclink::kErrCheckCode},
         {"10", "#ETWD", stored("$ETWD0003F4")},
         {"10", "#ETAB", stored("")}});
  char buffer[8];
  EXPECT_EQ(QorETRDFull(&record_, 1, 0, 8, buffer), plclink::kErrCheckCode);
  auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[2].find("ETAB"), std::string::npos);
  EXPECT_EQ(lock_owner(), 0);

  // Cancelling at the first pump stops the write after its first frame, and ETAB is sent again, as
  // the fifth frame overall.
  ui_.cancel_at_pump = 1;
  std::vector<std::uint8_t> data(3000, 2);
  EXPECT_EQ(QorETWDFull(&record_, 1, 0, 3000, data.data()), plclink::kErrCancelled);
  texts = frame_texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_NE(texts[4].find("ETAB"), std::string::npos);
}

TEST_F(PlccmdTest, LinkParametersAreSentInPartsAndTheAnswerCollected) {
  // The 90 characters split into 65 and 25; the second frame's reply says more follows, so a bare
  // "%AA&" frame fetches the rest.
  start({{"10", "#L00108", stored("")},   // the first frame's answer is not looked at
         {"10", "%AA" + std::string(25, 'y'), more("$L0" "first-")},
         {"10", "%AA&", stored("second")}});
  const std::uint8_t header[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const std::string text = std::string(65, 'y') + std::string(25, 'y');
  char answer[2100];
  std::memset(answer, '.', sizeof answer);
  EXPECT_EQ(QorL0(&record_, 1000, header, text.c_str(), answer, 1), 0);
  // "first-" and "second" fill 12 characters and the 13th keeps its '.'.
  EXPECT_EQ(std::string(answer, 13), "first-second.") << "no NUL is added";
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%AA#L00108" "0001020304050607" + std::string(65, 'y') + "&",
                                      "%AA" + std::string(25, 'y'), "%AA&"}));
  for (const auto& request : frames()) EXPECT_EQ(request.flags, plclink::kRequestOneTry);
  ASSERT_EQ(ui_.made.size(), 1u) << "a read always shows its window";
  EXPECT_EQ(ui_.made[0]->shown.message, command_string(kStrLinkReadMessage));
  EXPECT_FALSE(ui_.made[0]->shown.cancel_shown);
  EXPECT_FALSE(ui_.made[0]->shown.bar_shown);
}

TEST_F(PlccmdTest, LinkParameterWritesShowAWindowOnlyForLongTexts) {
  start({{"10", "", stored("$L0")}});
  const std::uint8_t header[8] = {};
  char answer[2048];
  // 3 + 62 + 176 = 241 characters: 65 for the first frame and two further frames of 88, which
  // shows no window.
  const std::string two_further = "WDD" + std::string(65 - 3 + 88 * 2, 'z');
  EXPECT_EQ(QorL0(&record_, 2, header, two_further.c_str(), answer, 1), 0);
  EXPECT_TRUE(ui_.made.empty());
  // One more 88-character part (329 characters) makes three further frames, and the window then
  // counts them, ending at 3.
  const std::string three_further = "WDD" + std::string(65 - 3 + 88 * 3, 'z');
  EXPECT_EQ(QorL0(&record_, 2, header, three_further.c_str(), answer, 1), 0);
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.high, 3);
  EXPECT_EQ(ui_.made[0]->positions.back(), 3);
  // Station 170 is refused for link parameters, before any frame is sent.
  EXPECT_EQ(QorL0(&record_, 170, header, "RDD", answer, 0), plclink::kErrBadArgument);
}

}  // namespace
