// The general-purpose memory transfers on the stand-in manager: how a
// write is cut into frames, the range a read may fill, the windows and the
// lock, the file forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command_texts.h"
#include "general_memory/general_memory.h"
#include "plccmd/file_codes.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"
#include "testsupport/environment.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;

// Returns count bytes counting up from `from`, wrapping past 255 through the cast; ramp(3, 9)
// gives 9, 10, 11.
std::vector<std::uint8_t> ramp(int count, int from = 0) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(from + i));
  return bytes;
}

// Spells n bytes starting at index `from` as two uppercase hex digits each, e.g. 0x01, 0xAB gives
// "01AB"; from + n must stay within the vector.
std::string pairs(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t n) {
  std::string text;
  char two[3];
  for (std::size_t i = from; i < from + n; ++i) {
    std::snprintf(two, sizeof two, "%02X", bytes[i]);
    text += two;
  }
  return text;
}

// Eight uppercase hex digits, zero padded, the address form the 3A and 3B frames carry; 0x1234
// gives "00001234".
std::string hex8(long value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lX", value);
  return text;
}

// Given the extended-commands capability in the cut test, station 2's frames start "<02" and hold
// up to 1000 bytes, while station 1 stays in "%01" frames.
constexpr int kLongStation = 2;

// An answer part with more to come.
std::string more(const std::string& text) { return text + "**&\r"; }

TEST_F(PlccmdTest, GeneralWriteIsCutByTheFrameCapacities) {
  struct Case {
    int count;
    bool long_frames;
    std::vector<int> split;
  };
  // In "%" frames the first frame carries 30 bytes after its header and each later one 32, so 63
  // bytes go as 30, 32, 1; "<" frames carry 1000 each, so 2500 go as 1000, 1000, 500.
  const std::vector<Case> cases = {
      {30, false, {30}},          {31, false, {30, 1}},      {62, false, {30, 32}},
      {63, false, {30, 32, 1}},   {1, false, {1}},           {2500, true, {1000, 1000, 500}},
      {1000, true, {1000}},
  };
  start({{"10", "", stored("$3B")}});
  set_capabilities(kLongStation, plclink::kCapExtendedCommands);
  const int first = 0x1234;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.long_frames ? " in < frames" : " in % frames"));
    const std::size_t before = frames().size();
    const auto data = ramp(c.count, c.count);
    const int station = c.long_frames ? kLongStation : 1;
    EXPECT_EQ(Qor3B(&record_, static_cast<std::int16_t>(station), first, c.count, data.data()), 0);
    const auto sent = frames();
    ASSERT_EQ(sent.size() - before, c.split.size());
    const std::string head = c.long_frames ? "<02" : "%01";
    std::size_t at = 0;
    for (std::size_t i = 0; i < c.split.size(); ++i) {
      std::string expected = head;
      // Only the first frame names the command and the first and last address; 31 bytes from
      // 0x1234 start "%01#3B0000123400001252".
      if (i == 0) expected += "#3B" + hex8(first) + hex8(first + c.count - 1);
      expected += pairs(data, at, static_cast<std::size_t>(c.split[i]));
      at += static_cast<std::size_t>(c.split[i]);
      // Every frame but the last ends in "&", marking that another frame follows.
      if (i + 1 < c.split.size()) expected += "&";
      EXPECT_EQ(sent[before + i].text, expected) << "frame " << i;
      // kRequestOneTry is set on every frame of a multi-frame write and clear on a lone one.
      EXPECT_EQ(sent[before + i].flags & plclink::kRequestOneTry,
                c.split.size() > 1 ? plclink::kRequestOneTry : 0u)
          << "the single try only where frames follow one another";
    }
  }
}

// Each call here ends before any frame or window: a count of 0 succeeds with nothing to send, -1
// is a reversed range, and a negative address or station 100 is a bad argument.
TEST_F(PlccmdTest, GeneralWriteOfNothingSendsNothing) {
  start({{"10", "", stored("$3B")}});
  const std::uint8_t byte = 7;
  EXPECT_EQ(Qor3B(&record_, 1, 100, 0, &byte), 0);
  EXPECT_EQ(Qor3B(&record_, 1, 100, -1, &byte), plclink::kErrReversedRange);
  EXPECT_EQ(Qor3B(&record_, 1, -1, 1, &byte), plclink::kErrBadArgument);
  EXPECT_EQ(Qor3B(&record_, 100, 0, 1, &byte), plclink::kErrBadArgument);
  EXPECT_TRUE(frames().empty());
  EXPECT_TRUE(ui_.made.empty());
}

TEST_F(PlccmdTest, GeneralWriteHoldsTheLockAndStopsAtTheFirstRefusal) {
  // The first frame matches "#3B" and succeeds; the second falls to "!61", which the write returns
  // as -61 without sending the 80-byte write's third frame.
  start({{"10", "#3B", stored("$3B")}, {"10", "", stored("!61")}});
  std::vector<int> owners;
  // on_pump records the lock owner at each pump of the window, twice in this exchange.
  ui_.on_pump = [&] { owners.push_back(lock_owner()); };
  const auto data = ramp(80);
  EXPECT_EQ(Qor3B(&record_, 1, 0, 80, data.data()), -61);
  EXPECT_EQ(frames().size(), 2u) << "the third frame is not sent";
  EXPECT_EQ(owners, std::vector<int>(2, record_.task_number))
      << "no other task's frame may come between two of ours (served after the refused frame too)";
  EXPECT_EQ(lock_owner(), 0);
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrGeneralWriteTitle));
  EXPECT_EQ(ui_.made[0]->shown.high, 80);
  EXPECT_EQ(ui_.made[0]->positions, (std::vector<int>{0, 30})) << "the bar counts bytes";
  EXPECT_FALSE(ui_.made[0]->open);
}

TEST_F(PlccmdTest, GeneralWriteLastReplyMustBeASuccess) {
  start({{"10", "#3B", stored("$3B")}, {"10", "", stored("?")}});
  const auto data = ramp(40);
  EXPECT_EQ(Qor3B(&record_, 1, 0, 40, data.data()), plclink::kErrBadReply);
}

TEST_F(PlccmdTest, GeneralWriteCancelEndsTheExchange) {
  // cancel_at_pump = 1 cancels at the first pump, after the first data frame; the write then sends
  // a "#RC" frame, answered "$RC00", and returns kErrCancelled.
  start({{"10", "#RC", stored("$RC00")}, {"10", "", stored("$3B")}});
  ui_.cancel_at_pump = 1;
  const auto data = ramp(100);
  EXPECT_EQ(Qor3BMemory(&record_, 1, 0, 100, data.data(), nullptr), plclink::kErrCancelled);
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[1].find("#RC"), std::string::npos) << "the station's exchange is ended";
}

TEST_F(PlccmdTest, GeneralReadStoresNoMoreThanTheRangeAsked) {
  // Ten bytes asked for; the PLC sends eight, then eight more.
  start({{"10", "#3A", more("$3A" + pairs(ramp(8, 1), 0, 8))},
         {"10", "#RC", stored("$RC00")},
         {"10", "&", stored(pairs(ramp(8, 9), 0, 8))}});
  std::vector<std::uint8_t> room(12, 0xEE);
  std::int32_t received = -1;
  // Addresses 0x100 to 0x109 inclusive ask for 10 bytes; the first part brings 8, and 8 more would
  // make 16, so the read fails with kErrReplyTooLong and only the first 8 are stored and counted.
  EXPECT_EQ(Qor3A(&record_, 1, 0x100, 0x109, &received, room.data()), plclink::kErrReplyTooLong);
  EXPECT_EQ(received, 8);
  EXPECT_EQ(std::vector<std::uint8_t>(room.begin(), room.begin() + 8), ramp(8, 1));
  EXPECT_EQ(std::vector<std::uint8_t>(room.begin() + 8, room.end()),
            std::vector<std::uint8_t>(4, 0xEE))
      << "nothing is written past the range";
  const auto sent = frames();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].text, "%01#3A0000010000000109");
  EXPECT_EQ(sent[1].text, "%01&");
  EXPECT_NE(sent[2].text.find("#RC"), std::string::npos) << "the rest of the answer is ended";
  for (std::size_t i = 0; i < 2; ++i) EXPECT_NE(sent[i].flags & plclink::kRequestOneTry, 0u);
}

TEST_F(PlccmdTest, GeneralReadWindowsFollowTheSizeAndTheCallersChoice) {
  const auto data = ramp(60);
  start({{"10", "#3A", more("$3A" + pairs(data, 0, 30))},
         {"10", "&", stored(pairs(data, 30, 30))}});
  std::vector<std::uint8_t> room(60);
  std::int32_t received = 0;
  struct Case {
    std::string name;
    std::int32_t last;  // from 0
    CProgressDlg* progress;
    std::size_t own_windows;
  };
  CProgressDlg callers(0, ui_);
  callers.Create();
  // The pointer value -1 marks "no window"; the test only passes it on and never dereferences it.
  auto* const none = reinterpret_cast<CProgressDlg*>(-1);
  // The answers hold 60 bytes: a row asks for all of them or refuses the
  // rest; only the windows count here.
  const std::vector<Case> cases = {
      {"52 bytes: no window of its own", 51, nullptr, 0},
      {"60 bytes: its own window", 59, nullptr, 1},
      {"-1: no window", 59, none, 0},
      {"the caller's window", 59, &callers, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = ui_.made.size();
    // The result is not checked; each row counts only the windows the read made itself.
    Qor3AMemory(&record_, 1, 0, c.last, &received, room.data(), c.progress);
    EXPECT_EQ(ui_.made.size() - before, c.own_windows);
  }
  // The own window of the 60-byte read counts bytes; the caller's window
  // was stepped by the bytes of each frame.
  ASSERT_GE(ui_.made.size(), 2u);
  // made[1] is the 60-byte read's own window: the caller's window was made first and the 52-byte
  // read made none.
  EXPECT_EQ(ui_.made[1]->shown.title, command_string(kStrGeneralReadTitle));
  EXPECT_EQ(ui_.made[1]->shown.high, 59);
  // The bar reads 0 before, then 30 and 60 after each frame: it counts bytes, not frames.
  EXPECT_EQ(ui_.made[1]->positions, (std::vector<int>{0, 30, 60}));
  EXPECT_EQ(callers.fields().position, 60);
  EXPECT_EQ(std::vector<std::uint8_t>(room.begin(), room.end()), data);
}

TEST_F(PlccmdTest, GeneralReadRefusals) {
  // Every 3A frame is refused with "!42", so the 0-to-3 read returns -42 with received set to 0
  // and the lock released.
  start({{"10", "#3A", stored("!42")}});
  std::uint8_t room[4] = {};
  std::int32_t received = -1;
  EXPECT_EQ(Qor3A(&record_, 1, 5, 4, &received, room), plclink::kErrReversedRange);
  EXPECT_TRUE(frames().empty());
  EXPECT_EQ(Qor3A(&record_, 1, 0, 3, &received, room), -42);
  EXPECT_EQ(received, 0);
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(PlccmdTest, GeneralFileReadKeepsWhatCameBeforeAnError) {
  const auto data = ramp(54);
  // The first part brings 54 bytes with more to come; the "&" frame gets "!41", which the file
  // read returns as -41.
  start({{"10", "#3A", more("$3A" + pairs(data, 0, 54))},
         {"10", "&", stored("!41")}});
  set_capabilities(1, plclink::kCapExtendedCommands);  // the file forms stay in "%" frames
  const auto dir = testsupport::make_temp_dir("general_file");
  const auto path = (dir / "area.bin").string();
  { std::ofstream old(path, std::ios::binary); old << "old contents that must go"; }
  std::int32_t received = -1;
  EXPECT_EQ(Qor3AFile(&record_, 1, 0, 199, &received, path.c_str()), -41);
  EXPECT_EQ(received, 54);
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, data);
  // Addresses 0 to 199 give the last address 0xC7, and the frame starts "%01" even though station
  // 1 has extended commands.
  EXPECT_EQ(frame_texts().front(), "%01#3A00000000000000C7");
  ASSERT_EQ(ui_.made.size(), 1u) << "199 bytes: the file read shows its window";
  EXPECT_EQ(ui_.made[0]->shown.high, 4) << "ceiling(199 / 50) frames";
  // One step, after the only frame answered before the error.
  EXPECT_EQ(ui_.made[0]->positions, (std::vector<int>{0, 1}));
}

TEST_F(PlccmdTest, GeneralFileWriteSendsTheFileInNormalFrames) {
  start({{"10", "", stored("$3B")}});
  set_capabilities(1, plclink::kCapExtendedCommands);
  record_.hide_progress = 1;  // the file write shows its window all the same
  const auto dir = testsupport::make_temp_dir("general_file");
  const auto data = ramp(40, 3);
  const auto full = (dir / "data.bin").string();
  { std::ofstream out(full, std::ios::binary); out.write(reinterpret_cast<const char*>(data.data()), 40); }
  const auto empty = (dir / "empty.bin").string();
  { std::ofstream out(empty, std::ios::binary); }

  std::int32_t written = -1;
  EXPECT_EQ(Qor3BFile(&record_, 1, 16, &written, empty.c_str()), 0);
  EXPECT_EQ(written, 0);
  EXPECT_TRUE(frames().empty()) << "an empty file sends nothing";
  EXPECT_EQ(Qor3BFile(&record_, 1, 16, &written, (dir / "absent").c_str()), kErrFileOpen);
  EXPECT_EQ(Qor3BFile(&record_, 1, 16, &written, full.c_str()), 0);
  EXPECT_EQ(written, 40);
  // 40 bytes from address 16 end at 55, which is 0x37, and go as a 30-byte first frame and a
  // 10-byte second.
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%01#3B0000001000000037" + pairs(data, 0, 30) + "&",
                                      "%01" + pairs(data, 30, 10)}));
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.high, 2);
  EXPECT_EQ(ui_.made[0]->positions, (std::vector<int>{0, 1, 2}));
}

// A decoder built for an expected byte count takes one answer part at a time, reading the hex
// pairs after the "$3A" echo; "&" after "**" means another part follows.
TEST(GeneralReadDecoder, TakesPairsUpToTheRange) {
  struct Case {
    std::string name;
    std::vector<std::string> parts;
    std::int64_t expected;
    int result;  // of the last part taken
    std::int64_t received;
  };
  // received counts only the bytes of parts the decoder accepted: a part with too many or too few
  // bytes adds none, while an earlier good part's bytes stay counted.
  const std::vector<Case> cases = {
      {"one part", {"$3A0102**\r"}, 2, 0, 2},
      {"two parts", {"$3A01**&\r", "02**\r"}, 2, 0, 2},
      {"fewer than asked", {"$3A01**\r"}, 4, plclink::kErrBadReply, 0},
      {"too many", {"$3A010203**\r"}, 2, plclink::kErrReplyTooLong, 0},
      {"odd data", {"$3A010**\r"}, 4, plclink::kErrBadReply, 0},
      {"not hexadecimal", {"$3A0G**\r"}, 4, plclink::kErrBadReply, 0},
      {"no echo", {"$3**\r"}, 4, plclink::kErrBadReply, 0},
      {"an error", {"!61**\r"}, 4, -61, 0},
      {"an error in a later part", {"$3A01**&\r", "!41**\r"}, 4, -41, 1},
      {"data first", {"0102**\r"}, 4, plclink::kErrBadReply, 0},
      {"a write's answer", {"$3B**\r"}, 2, plclink::kErrBadReply, 0},
      {"another command's data", {"$RD0102**\r"}, 2, plclink::kErrBadReply, 0},
      {"fewer than asked over two parts", {"$3A01**&\r", "02**\r"}, 3, plclink::kErrBadReply, 1},
      {"too many in the later part", {"$3A01**&\r", "0203**\r"}, 2, plclink::kErrReplyTooLong,
       1},
      {"all asked for before a last empty part", {"$3A0102**&\r", "**\r"}, 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeneralReadDecoder decoder(c.expected);
    // Starts as kMoreFrames, so a case with no parts would show it; each take overwrites it with
    // that part's result.
    int result = plclink::kMoreFrames;
    for (const std::string& part : c.parts) result = decoder.take(part);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(decoder.received(), c.received);
  }
}

}  // namespace
