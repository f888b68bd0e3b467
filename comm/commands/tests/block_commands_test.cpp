// The word write, the contact-word read and write and the dispatchers, by
// what they do differently from the word read: data in the frames, "FF"
// frames without a reply, which stations' capabilities count, the lock,
// the buffer left as it was, the bar that moves before a cancel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "block_transfer.h"
#include "command_texts.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"
#include "word_frames.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;
using plccmd_test::word_text;

// Builds count consecutive values starting at from, each cast to int16_t, so signed_ramp(30, -3)
// gives -3 up to 26 and the frames carry negative words too.
std::vector<std::int16_t> signed_ramp(int count, int from) {
  std::vector<std::int16_t> words;
  for (int i = 0; i < count; ++i) words.push_back(static_cast<std::int16_t>(from + i));
  return words;
}

// Hex text of words[from, from + n) as a frame carries it; the copy into uint16_t turns -1 into
// 0xFFFF before word_text formats it.
std::string data_of(const std::vector<std::int16_t>& words, std::size_t from, std::size_t n) {
  return word_text(std::vector<std::uint16_t>(words.begin() + static_cast<long>(from),
                                              words.begin() + static_cast<long>(from + n)));
}

// Each frame takes only its own answer: the command it repeats and, for a
// read, exactly the frame's words, stored at the frame's place.
TEST(BlockAnswers, EachFrameTakesOnlyItsOwnAnswer) {
  struct Row {
    const char* name;
    BlockKind kind;
    int area;
    int bank;
    int count;           // words of the transfer, from address 0
    // Index into block_frames' list. With 26 words the frames hold 24 and 2 words, so frame 1
    // starts at word 24.
    std::size_t frame;   // the frame answered
    std::string reply;
    int result;
    std::vector<std::int16_t> words;  // the buffer after it
  };
  const int dt = plclink::kDeviceDT;
  const int fl = plclink::kDeviceFL;
  const int sv = plclink::kDeviceSV;
  const int wr = plclink::kDeviceWR;
  const auto read = BlockKind::word_read;
  // Every word starts as -1, so any word an answer stores shows up, and a rejected answer must
  // leave all 26 as they were.
  const std::vector<std::int16_t> untouched(26, -1);
  // Returns the untouched buffer with values copied in from index at; for example, placed(24, {3,
  // 4}) sets only the last two words.
  const auto placed = [&](std::size_t at, std::vector<std::int16_t> values) {
    std::vector<std::int16_t> buffer = untouched;
    std::copy(values.begin(), values.end(), buffer.begin() + static_cast<long>(at));
    return buffer;
  };
  const std::vector<Row> rows = {
      {"the frame's words", read, dt, kNoBank, 2, 0, stored("$RD" + word_text({1, 2})), 0,
       placed(0, {1, 2})},
      {"the second frame's words at its place", read, dt, kNoBank, 26, 1,
       stored("$RD" + word_text({3, 4})), 0, placed(24, {3, 4})},
      {"another command's answer", read, dt, kNoBank, 2, 0, stored("$RC" + word_text({1, 2})),
       plclink::kErrBadReply, untouched},
      {"more words than the frame's", read, dt, kNoBank, 2, 0,
       stored("$RD" + word_text({1, 2, 3})), plclink::kErrBadReply, untouched},
      {"the first frame's answer to the second", read, dt, kNoBank, 26, 1,
       stored("$RD" + word_text(std::vector<std::uint16_t>(24, 9))), plclink::kErrBadReply,
       untouched},
      {"fewer words than the frame's", read, dt, kNoBank, 2, 0, stored("$RD" + word_text({1})),
       plclink::kErrBadReply, untouched},
      {"a word that is no hexadecimal", read, dt, kNoBank, 2, 0, stored("$RD" "0100" "02G0"),
       plclink::kErrBadReply, untouched},
      {"the PLC's refusal", read, dt, kNoBank, 2, 0, stored("!41"), -41, untouched},
      {"banked words", read, fl, 1, 1, 0, stored("$EX00RD00" + word_text({5})), 0,
       placed(0, {5})},
      {"banked words answered as plain ones", read, fl, 1, 2, 0, stored("$RD" + word_text({5, 6})),
       plclink::kErrBadReply, untouched},
      {"set values", read, sv, kNoBank, 1, 0, stored("$RS" + word_text({7})), 0, placed(0, {7})},
      {"set values answered as elapsed ones", read, sv, kNoBank, 1, 0,
       stored("$RK" + word_text({7})), plclink::kErrBadReply, untouched},
      {"contact words", BlockKind::contact_word_read, wr, kNoBank, 1, 0,
       stored("$RC" + word_text({8})), 0, placed(0, {8})},
      {"contact words answered as data words", BlockKind::contact_word_read, wr, kNoBank, 1, 0,
       stored("$RD" + word_text({8})), plclink::kErrBadReply, untouched},
      {"a word write's answer", BlockKind::word_write, dt, kNoBank, 1, 0, stored("$WD"), 0,
       untouched},
      {"a word write answered as a read", BlockKind::word_write, dt, kNoBank, 1, 0,
       stored("$RD"), plclink::kErrBadReply, untouched},
      {"a contact word write's answer", BlockKind::contact_word_write, wr, kNoBank, 1, 0,
       stored("$WC"), 0, untouched},
      {"a banked write answered as a plain one", BlockKind::word_write, fl, 1, 1, 0,
       stored("$WD"), plclink::kErrBadReply, untouched},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::int16_t> buffer = untouched;
    BlockRequest request;
    request.station = 1;
    request.area = r.area;
    request.bank = r.bank;
    request.count = r.count;
    request.words = buffer.data();
    // The frames come from the same request the command would send, so each answer is checked
    // against that frame's own command letters, bank form and word count.
    const auto frames = block_frames(r.kind, request, false);
    ASSERT_TRUE(frames);
    // take_block_answer stores words only when the reply passes every check. On kErrBadReply or a
    // PLC refusal (!41 gives -41) the buffer stays untouched.
    EXPECT_EQ(take_block_answer(r.kind, *frames, r.frame, r.reply, buffer.data()), r.result);
    EXPECT_EQ(buffer, r.words);
  }
}

TEST_F(PlccmdTest, WordWriteSendsTheDataWithoutTakingTheLock) {
  start({{"10", "#WDD", stored("$WD")}});
  std::vector<int> owners;
  // Records the lock owner at each UI pump; 0 means no task holds the lock.
  ui_.on_pump = [&] { owners.push_back(lock_owner()); };
  auto words = signed_ramp(30, -3);
  // A stale result, so the 0 after the call shows that the write set it.
  record_.result = 99;
  EXPECT_EQ(QorWrdWrite(&record_, 2, plclink::kDeviceDT, 10, kNoBank, 30, words.data()), 0);
  EXPECT_EQ(+record_.result, 0);
  // 30 words from address 10 go out as two frames: 24 words for addresses 10 to 33 and 6 for 34 to
  // 39. Each start and end address is five digits wide and is followed by its data.
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%02#WDD0001000033" + data_of(words, 0, 24),
                                      "%02#WDD0003400039" + data_of(words, 24, 6)}));
  // There are two pumps, one after each frame, and both see owner 0.
  EXPECT_EQ(owners, (std::vector<int>{0, 0})) << "frames of other tasks may come between";
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrWordWriteTitle));
  EXPECT_EQ(ui_.made[0]->shown.message, command_string(kStrWordWriteMessage));
  // The bar starts at 0 and moves one step after each of the two frames.
  EXPECT_EQ(ui_.made[0]->positions, (std::vector<int>{0, 1, 2}));
}

TEST_F(PlccmdTest, WordWriteFormsFollowTheAreaAndBank) {
  start({{"10", "#WS", stored("$WS")},
         {"10", "#W", stored("$WD")},
         {"10", "#EX00WD00", stored("$EX00WD00")}});
  // Each word goes out low byte first, so 0x1234 is sent as 3412 and -1 as FFFF.
  std::int16_t pair[2] = {0x1234, -1};
  // Station 0 goes out as EE. The index registers take a frame of their own, SV takes WS with
  // four-digit addresses, and banked FL takes the EX00WD00 form, in which each of the two address
  // fields starts with the bank, 03.
  EXPECT_EQ(QorWrdWrite(&record_, 0, kAreaIndexRegisters, 0, kNoBank, 2, pair), 0);
  EXPECT_EQ(QorWrdWrite(&record_, 0, plclink::kDeviceSV, 7, kNoBank, 1, pair), 0);
  EXPECT_EQ(QorWrdWriteNew(&record_, 0, plclink::kDeviceFL, 7, 3, 1, pair, 0, 0), 0);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%EE#WDID000000000" "3412" "FFFF",
                                                     "%EE#WS00070007" "3412",
                                                     "%EE#EX00WD00F0300007" "0300007" "3412"}));
}

TEST_F(PlccmdTest, WritesToEveryStationSendFFAndReadNoReply) {
  // Were a reply read, this one would fail the write.
  start({{"10", "%FF#", stored("!41")}});
  auto words = signed_ramp(30, 1);
  // Station 255 is sent as FF. Both writes return 0 although the script would refuse them, which
  // shows that no reply is read.
  EXPECT_EQ(QorWrdWrite(&record_, 255, plclink::kDeviceDT, 0, kNoBank, 30, words.data()), 0);
  EXPECT_EQ(QorWCC(&record_, 255, plclink::kDeviceWY, 0, 2, words.data()), 0);
  // The contact-word write to WY names the area by Y and uses four-digit addresses, 0000 to 0001
  // for two words.
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%FF#WDD0000000023" + data_of(words, 0, 24),
                                      "%FF#WDD0002400029" + data_of(words, 24, 6),
                                      "%FF#WCCY00000001" + data_of(words, 0, 2)}));
}

TEST_F(PlccmdTest, WritesLookUpTheCapabilitiesOfNumberedStationsOnly) {
  // A write to every station goes out in normal frames: no unit's flags
  // are kept under its number.
  start({{"10", "WD", stored("$WD")}, {"10", "WCC", stored("$WC")}});
  // Only station 5 carries the extended-commands flag, and its frames start with < instead of %.
  set_capabilities(5, plclink::kCapExtendedCommands);
  std::int16_t word = 1;
  EXPECT_EQ(QorWrdWrite(&record_, 5, plclink::kDeviceDT, 0, kNoBank, 1, &word), 0);
  EXPECT_EQ(QorWrdWrite(&record_, 255, plclink::kDeviceDT, 0, kNoBank, 1, &word), 0);
  EXPECT_EQ(QorWCC(&record_, 5, plclink::kDeviceWR, 0, 1, &word), 0);
  EXPECT_EQ(QorWCC(&record_, 255, plclink::kDeviceWR, 0, 1, &word), 0);
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].substr(0, 3), "<05");
  // The frames to station 255 keep % even though station 5's flag is set, because no capabilities
  // are looked up for 255.
  EXPECT_EQ(texts[1].substr(0, 3), "%FF");
  EXPECT_EQ(texts[2].substr(0, 3), "<05");
  EXPECT_EQ(texts[3].substr(0, 3), "%FF");
}

// A cancel the user asked for while a frame was under way holds however
// that frame ended (refused here; a silent line's time-out is the
// end-to-end test's), and an exchange that ends the station's answer on a
// cancel still does.
TEST_F(PlccmdTest, ACancelAskedWhileAFrameIsRefusedEndsAsACancel) {
  // The first 24 words of the word read, which answer its first frame.
  const std::vector<std::int16_t> first = signed_ramp(24, 100);
  // The second frame of each exchange is refused.
  start({{"10", "#RC", stored("$RC00")},
         {"10", "#RDD00000", stored("$RD" + data_of(first, 0, 24))},
         {"10", "#RDD", stored("!61")},
         {"10", "#3B", stored("$3B")},
         {"10", "", stored("!61")}});
  struct Case {
    const char* name;
    std::function<int()> call;
    // Whether the exchange still sends an #RC frame after the cancel to end the station's answer.
    bool ends_the_answer;
  };
  std::vector<std::int16_t> words(60);
  const std::vector<std::uint8_t> bytes(80, 0x5A);
  const Case cases[] = {
      {"word read", [&] { return QorWrdRead(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 60, words.data()); },
       false},
      {"general write", [&] { return Qor3B(&record_, 1, 0, 80, bytes.data()); }, true},
  };
  // The pump after the refused frame finds the cancel.
  ui_.cancel_at_pump = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Frames are counted from before each call, because the fixture keeps every frame sent across
    // both cases.
    const std::size_t before = frame_texts().size();
    // The refusal of the second frame (!61) would give -61, but the cancel taken at that frame's
    // pump decides the result.
    EXPECT_EQ(c.call(), plclink::kErrCancelled);
    const auto texts = frame_texts();
    // The word read's 60 words need three frames (0 to 23, 24 to 47, 48 to 59) and it stops after
    // two. The general write sends one more frame, the #RC that ends the answer.
    ASSERT_EQ(texts.size() - before, c.ends_the_answer ? 3u : 2u);
    EXPECT_EQ(texts.back().find("#RC") != std::string::npos, c.ends_the_answer);
  }
}

TEST_F(PlccmdTest, ContactWordReadTakesTheLockAndLeavesTheRestOfTheBuffer) {
  const auto first = signed_ramp(24, 100);
  // 30 contact words from WR 0 take the frames R0000 to R0023 and R0024 to R0029. The second is
  // refused with !61, which the call returns as -61.
  start({{"10", "#RCCR00000023", stored("$RC" + data_of(first, 0, 24))},
         {"10", "#RCCR00240029", stored("!61")}});
  std::vector<int> owners;
  ui_.on_pump = [&] { owners.push_back(lock_owner()); };
  std::vector<std::int16_t> words(30, 0x5555);
  EXPECT_EQ(QorRCCw(&record_, 1, plclink::kDeviceWR, 0, 30, words.data()), -61);
  // The first frame's words stay stored even though the call fails on the second frame.
  EXPECT_EQ(std::vector<std::int16_t>(words.begin(), words.begin() + 24), first);
  EXPECT_EQ(std::vector<std::int16_t>(words.begin() + 24, words.end()),
            std::vector<std::int16_t>(6, 0x5555))
      << "the contact-word read does not clear the buffer";
  // Served after each frame, the refused one too (a cancel taken while it
  // waited still counts), and always under the task's lock.
  EXPECT_EQ(owners, std::vector<int>(2, record_.task_number));
  EXPECT_EQ(lock_owner(), 0);
  ASSERT_EQ(ui_.made.size(), 1u);
  // Contact-word reads show the bit-read title.
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrBitReadTitle));
}

TEST_F(PlccmdTest, ContactWordWriteMovesTheBarForTheFrameInProgressBeforeACancel) {
  start({{"10", "#WCC", stored("$WC")}});
  std::vector<int> owners;
  ui_.on_pump = [&] { owners.push_back(lock_owner()); };
  // The first pump, right after the first frame, raises the cancel.
  ui_.cancel_at_pump = 1;
  auto words = signed_ramp(50, 0);
  // 50 words from WY 10 make three frames of 24, 24 and 2 words, hence shown.high of 3. Only the
  // first, Y0010 to Y0033, is sent.
  EXPECT_EQ(QorWCCNew(&record_, 3, plclink::kDeviceWY, 10, 50, words.data(), 1, 0),
            plclink::kErrCancelled);
  EXPECT_EQ(frame_texts(), std::vector<std::string>{"%03#WCCY00100033" + data_of(words, 0, 24)});
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.high, 3);
  // The bar moves to 1 for the frame already under way before the cancel ends the call.
  EXPECT_EQ(ui_.made[0]->positions, (std::vector<int>{0, 1}));
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrBitWriteTitle));
  EXPECT_EQ(owners, std::vector<int>{record_.task_number});
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(PlccmdTest, DispatchersChooseContactWordsFromArea30AndDropTheirBank) {
  start({{"10", "#RCC", stored("$RC" + word_text({0x0102}))},
         {"10", "#EX00RD00", stored("$EX00RD00" + word_text({0x0304}))},
         {"10", "#RDD", stored("$RD" + word_text({0x0506}))},
         {"10", "#WCC", stored("$WC")},
         {"10", "#WDD", stored("$WD")},
         {"10", "#EX00WD00", stored("$EX00WD00")}});
  std::int16_t word = 0;
  // A value no command here writes, so a result left alone stays visible.
  record_.result = 777;
  // WX with bank 6 becomes the contact-word read RCCX. The bank is dropped and the result field
  // keeps 777.
  EXPECT_EQ(QorReadNew(&record_, 1, plclink::kDeviceWX, 4, 6, 1, &word, 0), 0);
  EXPECT_EQ(word, 0x0102);
  EXPECT_EQ(+record_.result, 777) << "contact words keep no result in the record";
  // The same bank with DT gives the banked EX00RD00 form, whose two address fields each start with
  // bank 06, and the result is set to 0.
  EXPECT_EQ(QorReadNew(&record_, 1, plclink::kDeviceDT, 4, 6, 1, &word, 0), 0);
  EXPECT_EQ(word, 0x0304);
  EXPECT_EQ(+record_.result, 0);
  EXPECT_EQ(QorRead(&record_, 1, plclink::kDeviceDT, 4, kNoBank, 1, &word), 0);
  // kDeviceSpecialWR is read as contact words of R, again without the bank.
  EXPECT_EQ(QorRead(&record_, 1, plclink::kDeviceSpecialWR, 4, 6, 1, &word), 0);
  // QorWrite sends back the 0x0102 stored by the previous contact read, low byte first as 0201; WL
  // chooses WCC and drops bank 6.
  EXPECT_EQ(QorWrite(&record_, 1, plclink::kDeviceWL, 4, 6, 1, &word), 0);
  EXPECT_EQ(QorWriteNew(&record_, 1, plclink::kDeviceDT, 4, 6, 1, &word, 0), 0);
  // QorWrite2048 and QorRead2048 send frames starting with < where the other calls use %. WR still
  // chooses WCC and drops bank 6, while DT without a bank gives the plain WDD form.
  EXPECT_EQ(QorWrite2048(&record_, 1, plclink::kDeviceWR, 4, 6, 1, &word, 0), 0);
  EXPECT_EQ(QorWrite2048(&record_, 1, plclink::kDeviceDT, 4, kNoBank, 1, &word, 0), 0);
  EXPECT_EQ(QorRead2048(&record_, 1, plclink::kDeviceWY, 4, kNoBank, 1, &word, 0), 0);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{
                               "%01#RCCX00040004",
                               "%01#EX00RD00D0600004" "0600004",
                               "%01#RDD0000400004",
                               "%01#RCCR00040004",
                               "%01#WCCL00040004" "0201",
                               "%01#EX00WD00D0600004" "0600004" "0201",
                               "<01#WCCR00040004" "0201",
                               "<01#WDD0000400004" "0201",
                               "<01#RCCY00040004",
                           }));
}

}  // namespace
