// The destination dialog 138 in both variants and the confirmation 144.
#include <gtest/gtest.h>

#include <cstring>

#include "book/properties_text.h"
#include "dialogs/connect_confirm_dialog.h"
#include "dialogs/destination_entry_dialog.h"
#include "manual_timers.h"
#include "scripted_prompts.h"

namespace {

using namespace modem;
using modem_test::ScriptedPrompts;

// The dialog's prompt texts; the third is the one Connect shows when the number is empty.
EntryTexts texts() { return {"caption", "box", "no number", "initialise?"}; }

// Shown as 2400 baud, 7 data bits, 2 stop bits, odd parity; the tests below read its baud index as
// 1.
DestinationEntry site() {
  DestinationEntry e = entry_of({"Site", "0123", "  2400-7-2-O"});
  return e;
}

TEST(EntryDialog, ManagerVariantEditsInPlaceAndEndsByItsButtons) {
  ScriptedPrompts prompts;
  DestinationEntry e = site();
  // false leaves the dialog editable; the read-only test passes true.
  DestinationEntryDialog d(EntryVariant::manager, e, false, prompts, texts());
  EXPECT_EQ(d.title_text(), "Site");
  // Radio positions count from the first button of each group: 7 data bits is position 0, 2 stop
  // bits position 1, odd parity position 1.
  EXPECT_EQ(d.data_radio(), 0) << "7 bits";
  EXPECT_EQ(d.stop_radio(), 1);
  EXPECT_EQ(d.parity_radio(), 1);

  // In the manager variant each choice is written straight into e.
  d.choose_baud(7);
  d.choose_data_radio(1);
  d.choose_parity_radio(2);
  EXPECT_EQ(e.baud_index, 7) << "each change goes into the entry at once";
  EXPECT_EQ(e.data_length_code, 0);
  EXPECT_EQ(e.parity, 2);
  // type_title tells whether the text is accepted, not whether it is stored yet.
  EXPECT_TRUE(d.type_title("Site B"));
  EXPECT_STREQ(e.title, "Site") << "typed text waits for the focus to leave";
  d.leave_title();
  EXPECT_STREQ(e.title, "Site B");

  EXPECT_TRUE(d.type_number(""));
  // Connect with an empty number shows an exclamation box and stays open, while Register below
  // accepts it.
  d.press(kEntryConnect);
  EXPECT_FALSE(d.end_code()) << "Connect needs a number";
  EXPECT_EQ(prompts.seen().back().icon, Icon::exclamation);
  EXPECT_EQ(prompts.last_text(), "no number");
  d.press(kEntryRegister);
  EXPECT_EQ(d.end_code(), kEntryEndRegister) << "Register takes an empty number";
}

// Each button gets its own dialog so no end code carries over; Help calls the handler and leaves
// the dialog open.
TEST(EntryDialog, ManagerButtonsTable) {
  struct Case {
    const char* name;
    int button;
    std::optional<int> end;
  };
  const Case cases[] = {{"connect", kEntryConnect, kEntryEndConnect},
                        {"register", kEntryRegister, kEntryEndRegister},
                        {"close", kEntryClose, kEntryEndClose},
                        {"help", kEntryHelp, std::nullopt}};
  for (const Case& c : cases) {
    ScriptedPrompts prompts;
    DestinationEntry e = site();
    DestinationEntryDialog d(EntryVariant::manager, e, false, prompts, texts());
    int helped = 0;
    d.set_help_handler([&] { ++helped; });
    d.press(c.button);
    EXPECT_EQ(d.end_code(), c.end) << c.name;
    EXPECT_EQ(helped, c.button == kEntryHelp ? 1 : 0) << c.name;
  }
  ScriptedPrompts prompts;
  DestinationEntry e = site();
  DestinationEntryDialog d(EntryVariant::manager, e, false, prompts, texts());
  // The close box ends the dialog with the same code as Close.
  d.close_box();
  EXPECT_EQ(d.end_code(), kEntryEndClose);
}

TEST(EntryDialog, InitialiseClearsTitleAndNumberToo) {
  ScriptedPrompts prompts;
  DestinationEntry e = site();
  DestinationEntryDialog d(EntryVariant::manager, e, false, prompts, texts());
  // The first Initialise is cancelled and must leave the entry alone; the second gets
  // ScriptedPrompts' own answer and resets it.
  prompts.answer_next(Answer::cancel);
  d.press(kEntryInitialise);
  EXPECT_STREQ(e.title, "Site");
  d.press(kEntryInitialise);
  EXPECT_EQ(prompts.seen().back().buttons, Buttons::ok_cancel);
  const DestinationEntry fresh = new_destination();
  // Every byte equals a fresh destination, title and number included.
  EXPECT_EQ(std::memcmp(&e, &fresh, sizeof e), 0);
  EXPECT_EQ(d.title_text(), "");
  EXPECT_EQ(d.number_text(), "");
  // The baud list goes back to position 3.
  EXPECT_EQ(d.baud_position(), 3);
}

TEST(EntryDialog, ReadOnlyCopyCanStillConnect) {
  ScriptedPrompts prompts;
  DestinationEntry e = site();
  DestinationEntryDialog d(EntryVariant::manager, e, true, prompts, texts());
  // A read-only dialog disables every editing control and the Initialise and Register buttons, but
  // keeps Connect, Close and Help.
  for (int id : {kEntryTitle, kEntryNumber, kEntryBaud, kEntryData7, kEntryStop2, kEntryParityEven,
                 kEntryInitialise, kEntryRegister}) {
    EXPECT_FALSE(d.enabled(id)) << id;
  }
  for (int id : {kEntryConnect, kEntryClose, kEntryHelp}) EXPECT_TRUE(d.enabled(id)) << id;
  EXPECT_FALSE(d.type_title("changed"));
  // A choice on the disabled list leaves the baud index at 1.
  d.choose_baud(0);
  EXPECT_EQ(e.baud_index, 1);
  d.press(kEntryRegister);
  EXPECT_FALSE(d.end_code());
  d.press(kEntryConnect);
  EXPECT_EQ(d.end_code(), kEntryEndConnect);
}

TEST(EntryDialog, TypedTextsStayWithinTheirFields) {
  ScriptedPrompts prompts;
  DestinationEntry e = new_destination();
  DestinationEntryDialog d(EntryVariant::library, e, false, prompts, texts());
  // The title holds at most 40 bytes of the code page, a two-byte character counting as two.
  EXPECT_TRUE(d.type_title(std::string(40, 'T')));
  EXPECT_FALSE(d.type_title(std::string(41, 'T')));
  EXPECT_FALSE(d.type_title(std::string(39, 'T') + "\x93\xfa")) << "41 bytes";
  // Dial characters include digits, comma, W, *, #, -, P, space, T, ! and @; the number holds at
  // most 30 bytes.
  EXPECT_TRUE(d.type_number("0,W123*#-P T!@"));
  EXPECT_FALSE(d.type_number(std::string(31, '1')));
  // Semicolons, control characters, letters outside the dial set and plus are refused.
  for (const char* bad : {"0123;ATZ", "12\r", "ATH", "1+2"}) {
    EXPECT_FALSE(d.type_number(bad)) << bad;
  }
  // Refused texts leave the last accepted number in the field.
  EXPECT_EQ(d.number_text(), "0,W123*#-P T!@");
}

TEST(EntryDialog, LibraryVariantHandsBackACopyOnOk) {
  ScriptedPrompts prompts;
  DestinationEntry e = site();
  // The library variant edits a copy and copies it into e only when OK ends the dialog.
  DestinationEntryDialog d(EntryVariant::library, e, false, prompts, texts());
  d.choose_baud(6);
  d.choose_stop_radio(0);
  EXPECT_EQ(e.baud_index, 1) << "the caller's entry waits for OK";
  ASSERT_TRUE(d.type_number(""));
  // Register acts as OK here; an empty number brings a stop box rather than Connect's exclamation.
  d.press(kEntryRegister);
  EXPECT_FALSE(d.end_code()) << "OK with an empty number stays open";
  EXPECT_EQ(prompts.seen().back().icon, Icon::stop);
  ASSERT_TRUE(d.type_number("555"));
  d.press(kEntryRegister);
  EXPECT_EQ(d.end_code(), kEntryEndOk);
  EXPECT_EQ(e.baud_index, 6);
  EXPECT_EQ(e.stop_bit_code, 0);
  EXPECT_STREQ(e.number, "555");

  DestinationEntry kept = site();
  DestinationEntryDialog cancelled(EntryVariant::library, kept, false, prompts, texts());
  cancelled.choose_baud(0);
  // Closing by the close box cancels and drops the copy's changes.
  cancelled.close_box();
  EXPECT_EQ(cancelled.end_code(), kEntryEndCancel);
  EXPECT_EQ(kept.baud_index, 1);
}

TEST(ConfirmDialog, EndsAfterFiveSecondsOrByOk) {
  modem_test::ManualTimers timers;
  // The confirmation starts its timer on open and ends with code 0 whether the time runs out or OK
  // is pressed.
  ConnectConfirmDialog by_time("Site", "0123", timers);
  int ended = 0;
  by_time.set_end_handler([&] { ++ended; });
  by_time.open();
  // 4999 ms is one short of the 5-second timer, so only the next millisecond ends it.
  timers.advance(4999);
  EXPECT_FALSE(by_time.end_code());
  timers.advance(1);
  EXPECT_EQ(by_time.end_code(), 0);
  EXPECT_EQ(ended, 1);
  // The dialog stops its timer when it ends.
  EXPECT_FALSE(timers.running(by_time, kConfirmTimer));

  ConnectConfirmDialog by_ok("Site", "0123", timers);
  by_ok.open();
  by_ok.press_ok();
  EXPECT_EQ(by_ok.end_code(), 0);
  EXPECT_FALSE(timers.running(by_ok, kConfirmTimer));
}

}  // namespace
