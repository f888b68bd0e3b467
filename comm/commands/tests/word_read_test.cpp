// The word read and the command frame it shows: frame sizes and forms,
// station texts, the split into frames, replies, the transaction lock, the
// progress dialog with its parent, cancel, and the refusal of bad input.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "block_transfer.h"
#include "command_texts.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"
#include "testsupport/child.h"
#include "word_frames.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;
using plccmd_test::word_text;
using testsupport::ScriptRule;

// Builds count words starting at from and growing by 0x0101 each, wrapping at 16 bits: ramp(3,
// 0x1100) gives 0x1100, 0x1201, 0x1302.
std::vector<std::uint16_t> ramp(int count, std::uint16_t from) {
  std::vector<std::uint16_t> words;
  for (int i = 0; i < count; ++i) words.push_back(static_cast<std::uint16_t>(from + i * 0x0101));
  return words;
}

// Converts each signed word to the unsigned one with the same bits, so buffers compare with ramp
// values; -1 becomes 0xFFFF.
std::vector<std::uint16_t> unsigned_words(const std::vector<std::int16_t>& words) {
  return std::vector<std::uint16_t>(words.begin(), words.end());
}

TEST(WordFrames, WordsPerFrameFollowTheFormAndTheFrameKind) {
  struct Case {
    int area;
    int bank;
    bool long_frames;
    int words;
  };
  // A short frame carries 24 words, or 22 when a bank is named; long frames carry 506, or 504 with
  // a bank; index registers keep the full count even with a bank.
  const Case cases[] = {
      {plclink::kDeviceDT, kNoBank, false, 24}, {plclink::kDeviceDT, 3, false, 22},
      {kAreaIndexRegisters, 3, false, 24},      {plclink::kDeviceDT, kNoBank, true, 506},
      {plclink::kDeviceFL, 3, true, 504},       {kAreaIndexRegisters, 0, true, 506},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(words_per_frame(c.area, c.bank, c.long_frames), c.words)
        << c.area << " bank " << c.bank << " long " << c.long_frames;
  }
}

TEST(WordFrames, CommandFormsOfReadsAndWrites) {
  struct Case {
    int area;
    int first;
    int bank;
    int count;
    const char* read;
    const char* write;
    std::size_t data_at;
  };
  // Plain areas write a letter and five-digit first and last addresses (1 to 20 is "0000100020");
  // reply data follows the three-character echo such as "$RD".
  const Case cases[] = {
      {plclink::kDeviceDT, 1, kNoBank, 20, "#RDD0000100020", "#WDD0000100020", 3},
      {plclink::kDeviceLD, 0, kNoBank, 1, "#RDL0000000000", "#WDL0000000000", 3},
      {kAreaIndexRegisters, 0, kNoBank, 2, "#RDID000000000", "#WDID000000000", 3},
      {kAreaIndexRegisters, 0, kNoBank, 1, "#RDIX000000000", "#WDIX000000000", 3},
      {kAreaIndexRegisters, 1, kNoBank, 1, "#RDIY000000000", "#WDIY000000000", 3},
      // Any other register goes through bank 0.
      {kAreaIndexRegisters, 3, kNoBank, 1, "#RDI0000300003", "#WDI0000300003", 3},
      {kAreaIndexRegisters, 1, kNoBank, 2, "#RDI0000100002", "#WDI0000100002", 3},
      {kAreaIndexRegisters, 10, 5, 2, "#RDI0050A0050B", "#WDI0050A0050B", 3},
      {plclink::kDeviceSV, 3, kNoBank, 5, "#RS00030007", "#WS00030007", 3},
      {plclink::kDeviceEV, 3, 7, 5, "#RK00030007", "#WK00030007", 3},
      {plclink::kDeviceFL, 100, 2, 3, "#EX00RD00F0200100" "0200102",
       "#EX00WD00F0200100" "0200102", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    const auto plan = plan_word_frames(c.area, c.first, c.bank, c.count, false);
    ASSERT_TRUE(plan);
    EXPECT_EQ(word_command(*plan, Direction::read, c.first, c.first + c.count - 1), c.read);
    EXPECT_EQ(word_command(*plan, Direction::write, c.first, c.first + c.count - 1), c.write);
    EXPECT_EQ(word_reply_data_at(*plan), c.data_at);
  }
  EXPECT_FALSE(plan_word_frames(plclink::kDeviceIC, 0, kNoBank, 1, false))
      << "an area without letters in frames";
}

TEST_F(PlccmdTest, ArgumentsNoFrameCanCarryAreRefusedBeforeAnythingIsSent) {
  start({{"*", "", stored("$RD")}, {"*", "#WS", stored("$WS")}});
  using Call = std::function<int(std::int16_t* buffer)>;
  struct Case {
    const char* what;
    Call call;
  };
  const std::int16_t dt = plclink::kDeviceDT;
  const std::int16_t sv = plclink::kDeviceSV;
  const std::int16_t ev = plclink::kDeviceEV;
  const std::int16_t fl = plclink::kDeviceFL;
  const std::int16_t r = plclink::kDeviceR;
  const std::int16_t none = kNoBank;
  auto* open = &record_;
  // The whole range is checked: a set value from 9998 over 5 words ends at 10002 and a contact
  // word from 9999 over 2 words at 10000, both past four digits.
  const Case cases[] = {
      {"station 100", [&](std::int16_t* b) { return QorWrdRead(open, 100, dt, 0, none, 1, b); }},
      {"station -1", [&](std::int16_t* b) { return QorWrdRead(open, -1, dt, 0, none, 1, b); }},
      {"a read from every station",
       [&](std::int16_t* b) { return QorWrdRead(open, 255, dt, 0, none, 1, b); }},
      {"station 256", [&](std::int16_t* b) { return QorWrdWrite(open, 256, dt, 0, none, 1, b); }},
      {"a negative address",
       [&](std::int16_t* b) { return QorWrdRead(open, 1, dt, -5, none, 3, b); }},
      {"a set value above 9999",
       [&](std::int16_t* b) { return QorWrdRead(open, 1, sv, 9998, none, 5, b); }},
      {"an elapsed value above 9999",
       [&](std::int16_t* b) { return QorWrdWrite(open, 1, ev, 10000, none, 1, b); }},
      {"bank 100", [&](std::int16_t* b) { return QorWrdRead(open, 1, fl, 0, 100, 1, b); }},
      {"bank -2", [&](std::int16_t* b) { return QorWrdRead(open, 1, fl, 0, -2, 1, b); }},
      {"a contact word above 9999",
       [&](std::int16_t* b) { return QorRCCw(open, 1, r, 9999, 2, b); }},
      {"a negative contact word", [&](std::int16_t* b) { return QorWCC(open, 1, r, -1, 1, b); }},
      {"single contacts of station 100",
       [&](std::int16_t* b) { return QorRCP(open, 100, r, 0, 1, b, 0); }},
      {"single contacts of station -1",
       [&](std::int16_t* b) { return QorWCP(open, -1, r, 0, 1, b, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::int16_t> buffer(8, 0x5A5A);
    EXPECT_EQ(c.call(buffer.data()), plclink::kErrBadArgument);
    EXPECT_EQ(buffer, std::vector<std::int16_t>(8, 0x5A5A)) << "the buffer is not touched";
  }
  EXPECT_TRUE(frame_texts().empty()) << "nothing was sent";
  // The edges that frames do carry still go out.
  std::vector<std::int16_t> words(5, 0);
  // The limits themselves still go out: a write to station 255 is sent as FF, and set values 9995
  // to 9999 each add four hex digits of data.
  EXPECT_EQ(QorWrdWrite(open, 255, dt, 0, none, 1, words.data()), 0);
  EXPECT_EQ(QorWrdWrite(open, 99, sv, 9995, none, 5, words.data()), 0);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%FF#WDD00000000000000",
                                                     "%99#WS99959999" "00000000000000000000"}));
}

// The read road takes first addresses beyond 16 bits: every one a frame's
// five digits carry goes out as it is, the rest is refused before anything
// is sent (never cut to another register).
TEST_F(PlccmdTest, ReadsNameRegistersUpTo99999AndRefuseWhatFramesCannotCarry) {
  start({{"10", "#RDD9000090002", stored("$RD" + word_text({0x0001, 0x0123, 0x0001}))},
         {"10", "#RDD9999999999", stored("$RD" + word_text({0xBEEF}))},
         {"10", "#RDD3276832768", stored("$RD" + word_text({0x0042}))}});
  const std::int16_t dt = plclink::kDeviceDT;
  std::vector<std::int16_t> words(3);
  // The special DT area read from station 0 also uses the D letter and station EE.
  EXPECT_EQ(QorReadNew(&record_, 0, plclink::kDeviceSpecialDT, 90000, kNoBank, 3, words.data(), 0), 0);
  EXPECT_EQ(unsigned_words(words), (std::vector<std::uint16_t>{0x0001, 0x0123, 0x0001}));
  std::int16_t word = 0;
  EXPECT_EQ(QorWrdReadNew(&record_, 1, dt, 99999, kNoBank, 1, &word, 0, 0), 0);
  EXPECT_EQ(static_cast<std::uint16_t>(word), 0xBEEF);
  // 32768 is past 16 bits yet within five digits, so it is sent as it is.
  EXPECT_EQ(QorReadNew(&record_, 1, dt, 32768, kNoBank, 1, &word, 0), 0);
  EXPECT_EQ(word, 0x42);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%EE#RDD9000090002", "%01#RDD9999999999",
                                                     "%01#RDD3276832768"}));

  struct Case {
    const char* what;
    std::function<int(std::int16_t*)> call;
  };
  auto* r = &record_;
  // 99999 with 2 words ends at 100000, 99990 with 30 words ends at 100019, and the WR case would
  // name register 10 if cut to 16 bits; all are refused.
  const Case refused[] = {
      {"first 100000", [&](std::int16_t* b) { return QorReadNew(r, 1, dt, 100000, kNoBank, 1, b, 0); }},
      {"last 100000", [&](std::int16_t* b) { return QorWrdReadNew(r, 1, dt, 99999, kNoBank, 2, b, 0, 0); }},
      {"a second frame past 99999",
       [&](std::int16_t* b) { return QorReadNew(r, 1, dt, 99990, kNoBank, 30, b, 0); }},
      {"the largest first", [&](std::int16_t* b) { return QorReadNew(r, 1, dt, INT32_MAX, kNoBank, 2, b, 0); }},
      {"a negative first", [&](std::int16_t* b) { return QorWrdReadNew(r, 1, dt, -70000, kNoBank, 1, b, 0, 0); }},
      {"a contact word above 9999, not cut to 16 bits",
       [&](std::int16_t* b) { return QorReadNew(r, 1, plclink::kDeviceWR, 65536 + 10, kNoBank, 1, b, 0); }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    std::vector<std::int16_t> buffer(30, 0x5A5A);
    EXPECT_EQ(c.call(buffer.data()), plclink::kErrBadArgument);
    EXPECT_EQ(buffer, std::vector<std::int16_t>(30, 0x5A5A)) << "the buffer is not touched";
  }
  EXPECT_EQ(frame_texts().size(), 3u) << "nothing more was sent";
}

TEST_F(PlccmdTest, OneFrameTakesNoLockAndOpensNoDialog) {
  const auto values = ramp(24, 0x1100);
  start({{"10", "#RDD0010000123", stored("$RD" + word_text(values))}});
  std::vector<std::int16_t> words(24, 0x7777);
  // A non-zero result beforehand shows the read overwrote it.
  record_.result = 12345;
  // 24 words fit one frame, addresses 100 to 123, so no lock is taken and no dialog is made.
  EXPECT_EQ(QorWrdRead(&record_, 1, plclink::kDeviceDT, 100, kNoBank, 24, words.data()), 0);
  EXPECT_EQ(+record_.result, 0) << "the word read stores its result, 0 too";
  EXPECT_EQ(unsigned_words(words), values);
  EXPECT_EQ(frame_texts(), std::vector<std::string>{"%01#RDD0010000123"});
  EXPECT_TRUE(ui_.made.empty());
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(PlccmdTest, StationZeroIsEEAndOthersTwoDigits) {
  // The reply gives each word low byte first, so "3412" reads as 0x1234.
  start({{"10", "#RDD", stored("$RD3412")}});
  std::int16_t word = 0;
  EXPECT_EQ(QorWrdRead(&record_, 0, plclink::kDeviceDT, 5, kNoBank, 1, &word), 0);
  EXPECT_EQ(word, 0x1234);
  EXPECT_EQ(QorWrdRead(&record_, 7, plclink::kDeviceDT, 5, kNoBank, 1, &word), 0);
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%EE#RDD0000500005", "%07#RDD0000500005"}));
}

TEST_F(PlccmdTest, ReadOfOneWordMoreThanAFrameSendsTwoFramesUnderTheLock) {
  // 25 words need two frames, 24 then 1, and the dialog's range counts frames: 0 to 2, with
  // positions 0, 1 and 2.
  const auto values = ramp(25, 0x0001);
  const std::vector<std::uint16_t> first(values.begin(), values.begin() + 24);
  start({{"10", "#RDD0000000023", stored("$RD" + word_text(first))},
         {"10", "#RDD0002400024", stored("$RD" + word_text({values[24]}))}});
  std::vector<int> owners;
  // Records the lock owner at each pump, showing this task holds the lock across both frames.
  ui_.on_pump = [&] { owners.push_back(lock_owner()); };
  std::vector<std::int16_t> words(25);
  EXPECT_EQ(QorWrdRead(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 25, words.data()), 0);
  EXPECT_EQ(unsigned_words(words), values);
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%01#RDD0000000023", "%01#RDD0002400024"}));
  ASSERT_EQ(ui_.made.size(), 1u);
  const auto& window = *ui_.made[0];
  EXPECT_EQ(window.shown.low, 0);
  EXPECT_EQ(window.shown.high, 2);
  EXPECT_EQ(window.positions, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(window.shown.title, command_string(kStrWordReadTitle));
  EXPECT_EQ(window.shown.message, command_string(kStrWordReadMessage));
  EXPECT_TRUE(window.shown.cancel_shown);
  EXPECT_FALSE(window.open) << "the dialog is gone when the command returns";
  EXPECT_EQ(owners, (std::vector<int>{record_.task_number, record_.task_number}));
  EXPECT_EQ(lock_owner(), 0) << "released after the exchange";
}

TEST_F(PlccmdTest, AFailingFrameEndsTheReadAndKeepsTheFramesBefore) {
  struct Case {
    std::string reply;  // of the second frame
    int result;
  };
  // The first frame always succeeds and each case gives the second frame's reply: '!' replies map
  // to the codes shown, while an echo of the command, an empty reply or too few words are bad
  // replies.
  const Case cases[] = {
      {stored("!61"), -61},
      {stored("!E0"), -224},
      {stored("%01#RDD0002400047"), plclink::kErrBadReply},
      {"", plclink::kErrBadReply},
      {stored("$RD0100"), plclink::kErrBadReply},  // fewer words than asked for
  };
  const auto values = ramp(24, 0x0A0B);
  std::vector<ScriptRule> rules;
  for (const Case& c : cases) {
    // Rules are added in pairs, one pair per case, in the order the cases run.
    rules.push_back({"10", "#RDD0000000023", stored("$RD" + word_text(values))});
    rules.push_back({"10", "#RDD0002400047", c.reply});
  }
  start(rules);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    std::vector<std::int16_t> words(48, 0x7777);
    EXPECT_EQ(QorWrdReadNew(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 48, words.data(), 0, 0),
              c.result);
    EXPECT_EQ(+record_.result, c.result);
    EXPECT_EQ(unsigned_words({words.begin(), words.begin() + 24}), values);
    EXPECT_EQ(std::vector<std::int16_t>(words.begin() + 24, words.end()),
              std::vector<std::int16_t>(24, 0))
        << "the rest of the buffer was zeroed before the read";
  }
  // Two frames per case, whether or not the second failed.
  EXPECT_EQ(frame_texts().size(), 2 * std::size(cases));
}

TEST_F(PlccmdTest, FailedSendEndsTheReadWithItsCode) {
  // The second frame gets no reply; its code is returned and the lock and dialog are still
  // released.
  start({{"10", "#RDD0000000023", stored("$RD" + word_text(ramp(24, 1)))},
         {"10", "#RDD0002400030", "", plclink::kErrNoReply}});
  std::vector<std::int16_t> words(31);
  EXPECT_EQ(QorWrdRead(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 31, words.data()),
            plclink::kErrNoReply);
  EXPECT_EQ(lock_owner(), 0);
  EXPECT_FALSE(ui_.made[0]->open);
}

// With the extended-commands capability the same read uses '<' frames of 506 words, so 600 words
// become 506 and 94.
TEST_F(PlccmdTest, CapabilityBitTurnsTheReadIntoLongFrames) {
  start({{"10", "#RDD0000000505", stored("$RD" + word_text(ramp(506, 3)))},
         {"10", "#RDD0050600599", stored("$RD" + word_text(ramp(94, 7)))}});
  set_capabilities(1, plclink::kCapExtendedCommands);
  std::vector<std::int16_t> words(600);
  EXPECT_EQ(QorWrdRead(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 600, words.data()), 0);
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"<01#RDD0000000505", "<01#RDD0050600599"}));
  // Word 506 is the first of the second reply, ramp(94, 7)[0], which is 7.
  EXPECT_EQ(static_cast<std::uint16_t>(words[506]), 7);
  EXPECT_EQ(static_cast<std::uint16_t>(words[599]), ramp(94, 7)[93]);
}

// QorRead2048 uses long frames without the capability; the banked FL read of 510 words takes 504
// and then 6 in the extended form.
TEST_F(PlccmdTest, Read2048SendsLongFramesAndBankedAreasTheExtendedForm) {
  start({{"10", "#RDD", stored("$RD" + word_text(ramp(506, 0)))},
         {"10", "#RDD0050600599", stored("$RD" + word_text(ramp(94, 0)))},
         {"10", "#EX00RD00F", stored("$EX00RD00" + word_text(ramp(504, 0)))},
         {"10", "#EX00RD00F0200504", stored("$EX00RD00" + word_text(ramp(6, 0)))}});
  std::vector<std::int16_t> words(600);
  EXPECT_EQ(QorRead2048(&record_, 3, plclink::kDeviceDT, 0, kNoBank, 600, words.data(), 0), 0);
  EXPECT_EQ(QorRead2048(&record_, 3, plclink::kDeviceFL, 0, 2, 510, words.data(), 0), 0);
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"<03#RDD0000000505", "<03#RDD0050600599",
                                      "<03#EX00RD00F0200000" "0200503",
                                      "<03#EX00RD00F0200504" "0200509"}));
}

// 60 words need three frames; cancelling at the first pump stops after the first.
TEST_F(PlccmdTest, CancelKeepsTheFramesAlreadyReadAndClosesTheDialog) {
  const auto values = ramp(24, 0x2000);
  start({{"10", "#RDD0000000023", stored("$RD" + word_text(values))}});
  // Window 42 is a live, enabled parent, so it can be seen enabled again after the dialog.
  ui_.windows[42] = true;
  record_.parent_window = 42;
  ui_.cancel_at_pump = 1;
  std::vector<std::int16_t> words(60, 0x7777);
  EXPECT_EQ(QorWrdRead(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 60, words.data()),
            plclink::kErrCancelled);
  EXPECT_EQ(+record_.result, plclink::kErrCancelled);
  EXPECT_EQ(frame_texts(), std::vector<std::string>{"%01#RDD0000000023"})
      << "nothing is sent after the cancel";
  EXPECT_EQ(unsigned_words({words.begin(), words.begin() + 24}), values);
  EXPECT_EQ(std::vector<std::int16_t>(words.begin() + 24, words.end()),
            std::vector<std::int16_t>(36, 0));
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->positions, std::vector<int>{0}) << "the bar stays where it was";
  EXPECT_FALSE(ui_.made[0]->open);
  EXPECT_TRUE(ui_.windows[42]) << "the parent is enabled again";
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(PlccmdTest, DialogGoesOverTheParentWhichIsDisabledOnlyWhileItIsOpen) {
  start({{"10", "#RDD", stored("$RD" + word_text(ramp(24, 0)))},
         {"10", "#RDD0002400029", stored("$RD" + word_text(ramp(6, 0)))}});
  struct Case {
    const char* name;
    std::map<WindowId, bool> windows;
    WindowId active;
    WindowId requested;
    WindowId parent;  // the dialog's
    bool enabled_after;
  };
  // The dialog's parent is the requested window if live, else the active window, else 0; it is
  // disabled before the dialog and enabled afterwards only if it was enabled before.
  const Case cases[] = {
      {"enabled parent", {{5, true}}, 0, 5, 5, true},
      {"disabled parent stays disabled", {{5, false}}, 0, 5, 5, false},
      {"no live parent: the active window", {{9, true}}, 9, 5, 9, true},
      {"no window at all: the desktop", {}, 0, 5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.windows = c.windows;
    ui_.active = c.active;
    ui_.made.clear();
    record_.parent_window = c.requested;
    std::vector<std::int16_t> words(30);
    ASSERT_EQ(QorWrdRead(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 30, words.data()), 0);
    ASSERT_EQ(ui_.made.size(), 1u);
    EXPECT_EQ(ui_.made[0]->parent, c.parent);
    EXPECT_FALSE(ui_.made[0]->parent_enabled_at_creation) << "disabled before the dialog";
    EXPECT_EQ(ui_.is_enabled(c.parent), c.enabled_after);
  }
}

TEST_F(PlccmdTest, NoDialogWhenNotAskedForOrHiddenByTheRecord) {
  start({{"10", "#RDD", stored("$RD" + word_text(ramp(24, 0)))},
         {"10", "#RDD0002400029", stored("$RD" + word_text(ramp(6, 0)))}});
  std::vector<std::int16_t> words(30);
  // QorWrdReadNew with 0 in its last two arguments shows no dialog; hide_progress then suppresses
  // it in the calls that follow, each still sending two frames.
  EXPECT_EQ(QorWrdReadNew(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 30, words.data(), 0, 0), 0);
  record_.hide_progress = 1;
  EXPECT_EQ(QorWrdRead(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 30, words.data()), 0);
  EXPECT_EQ(QorReadNew(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 30, words.data(), 1), 0);
  EXPECT_TRUE(ui_.made.empty());
  EXPECT_EQ(frame_texts().size(), 6u);
}

// Every block and contact command refuses a count below 1 before it sends
// anything or touches a buffer; a missing buffer or an unnamed area is a
// bad argument.
TEST_F(PlccmdTest, BadCountsAndArgumentsAreRefusedBeforeAnythingIsTouched) {
  // No rules: any frame sent here would show in frame_texts, which must stay empty.
  start({});
  using Call = std::function<int(std::int16_t count, std::int16_t* buffer)>;
  OpenRecord* r = &record_;
  // Contact areas and addresses for the _02 calls, which take lists of them.
  std::int16_t areas[2] = {plclink::kDeviceR, plclink::kDeviceR};
  std::int16_t addresses[2] = {0, 1};
  const std::vector<std::pair<const char*, Call>> calls = {
      {"QorWrdRead", [&](auto n, auto* b) { return QorWrdRead(r, 1, 9, 0, -1, n, b); }},
      {"QorWrdReadNew", [&](auto n, auto* b) { return QorWrdReadNew(r, 1, 9, 0, -1, n, b, 1, 0); }},
      {"QorWrdWrite", [&](auto n, auto* b) { return QorWrdWrite(r, 1, 9, 0, -1, n, b); }},
      {"QorRCCw", [&](auto n, auto* b) { return QorRCCw(r, 1, 31, 0, n, b); }},
      {"QorWCC", [&](auto n, auto* b) { return QorWCC(r, 1, 31, 0, n, b); }},
      {"QorRCP", [&](auto n, auto* b) { return QorRCP(r, 1, 1, 0, n, b, 1); }},
      {"QorWCP", [&](auto n, auto* b) { return QorWCP(r, 1, 1, 0, n, b, 1); }},
      {"QorRCP_02", [&](auto n, auto* b) { return QorRCP_02(r, n, 1, areas, addresses, b, 1); }},
      {"QorWCP_02", [&](auto n, auto* b) { return QorWCP_02(r, n, 1, areas, addresses, b, 1); }},
      {"QorRead", [&](auto n, auto* b) { return QorRead(r, 1, 9, 0, -1, n, b); }},
      {"QorReadNew", [&](auto n, auto* b) { return QorReadNew(r, 1, 31, 0, -1, n, b, 1); }},
      {"QorRead2048", [&](auto n, auto* b) { return QorRead2048(r, 1, 9, 0, -1, n, b, 1); }},
      {"QorWrite", [&](auto n, auto* b) { return QorWrite(r, 1, 31, 0, -1, n, b); }},
      {"QorWriteNew", [&](auto n, auto* b) { return QorWriteNew(r, 1, 9, 0, -1, n, b, 1); }},
      {"QorWrite2048", [&](auto n, auto* b) { return QorWrite2048(r, 1, 9, 0, -1, n, b, 1); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // Zero, -1 and the lowest int16 are all refused with kErrCountBelowOne, and the buffer's first
    // word keeps 0x7777.
    for (const std::int16_t count : {0, -1, -32768}) {
      std::int16_t buffer[4] = {0x7777, 0x7777, 0x7777, 0x7777};
      EXPECT_EQ(call(count, buffer), plclink::kErrCountBelowOne) << count;
      EXPECT_EQ(buffer[0], 0x7777);
    }
    EXPECT_EQ(call(1, nullptr), plclink::kErrBadArgument);
  }
  std::int16_t word = 0x7777;
  // An area without letters in frames (IC) and a null record are bad arguments too.
  EXPECT_EQ(QorWrdRead(&record_, 1, plclink::kDeviceIC, 0, kNoBank, 1, &word),
            plclink::kErrBadArgument);
  EXPECT_EQ(QorWrdRead(nullptr, 1, plclink::kDeviceDT, 0, kNoBank, 1, &word),
            plclink::kErrBadArgument);
  EXPECT_EQ(word, 0x7777);
  EXPECT_TRUE(frame_texts().empty());
}

TEST_F(PlccmdTest, ATaskThatIsNotOpenIsRefusedWithTheBufferUntouched) {
  // A value-initialized record is not open; the call still stores the refusal in its result.
  OpenRecord closed{};
  std::int16_t word = 0x7777;
  EXPECT_EQ(QorWrdRead(&closed, 1, plclink::kDeviceDT, 0, kNoBank, 1, &word),
            plclink::kErrTaskNotOpen);
  EXPECT_EQ(+closed.result, plclink::kErrTaskNotOpen);
  EXPECT_EQ(QorRCCw(&closed, 1, 31, 0, 1, &word), plclink::kErrTaskNotOpen);
  EXPECT_EQ(QorRCP(&closed, 1, 1, 0, 1, &word, 0), plclink::kErrTaskNotOpen);
  EXPECT_EQ(word, 0x7777);
}

}  // namespace

namespace {

TEST_F(PlccmdTest, WithoutADisplayCommandsRunWithoutWindows) {
  start({{"10", "#RDD", stored("$RD" + word_text(ramp(24, 0)))},
         {"10", "#RDD0002400029", stored("$RD" + word_text(ramp(6, 0)))}});
  set_progress_ui(nullptr);  // this program runs no Qt application
  std::vector<std::int16_t> words(30);
  EXPECT_EQ(QorWrdRead(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 30, words.data()), 0);
  EXPECT_EQ(frame_texts().size(), 2u);

  // Without a display the progress classes can still be called: Create reports false, and OnCancel
  // still sets the cancel flag after SetRange and PumpMessage.
  CProgressDlg dialog(7);
  EXPECT_FALSE(dialog.Create());
  dialog.SetRange(0, 4);
  dialog.PumpMessage();
  EXPECT_EQ(dialog.cancel_flag(), 0);
  dialog.OnCancel();
  EXPECT_EQ(dialog.cancel_flag(), 1);
  // The window class too fails to create, and its pump returns 0.
  CProgressWnd window(&record_, 7);
  EXPECT_FALSE(window.Create(9, 10, 3));
  EXPECT_EQ(window.PumpMessage(), 0);
}

}  // namespace

namespace {

TEST_F(PlccmdTest, ProgressTextsComeFromTheLanguageResources) {
  // The installed English resources of the library, in this test's install
  // folder.
  const std::filesystem::path shipped =
      std::filesystem::path(testsupport::built_program("test_manager")).parent_path() /
      "English" / "KELM_QorRtEng.res";
  // The resource file is copied into the install folder's English subfolder before the manager
  // starts.
  std::filesystem::create_directories(install_dir_ / "English");
  std::filesystem::copy_file(shipped, install_dir_ / "English" / "KELM_QorRtEng.res");
  start({{"10", "#WDD", stored("$WD")}});
  // With English selected, the dialog's title, message, cancel and fixed texts come from the
  // copied file.
  record_.language = plclink::kLanguageEnglish;
  std::vector<std::int16_t> words(30);
  EXPECT_EQ(QorWrdWrite(&record_, 1, plclink::kDeviceDT, 0, kNoBank, 30, words.data()), 0);
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.title, "PLC data write <word>");
  EXPECT_EQ(ui_.made[0]->shown.message, "Writing word data to the PLC.");
  EXPECT_EQ(ui_.made[0]->shown.cancel_text, "Cancel");
  EXPECT_EQ(ui_.made[0]->shown.fixed_text, "Please wait....");
}

}  // namespace
