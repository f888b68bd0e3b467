// Dialog 101 without windows: the network types, the port and destination
// shown, OK, the modes, Initialise, the destination book and Help.
#include <gtest/gtest.h>

#include "book/properties_text.h"
#include "link_fixture.h"
#include "plclink/codes.h"
#include "port/dial_text.h"

namespace {

using namespace modemlink;
using modemlink_test::LinkTest;

class ModemSetDialogTest : public LinkTest {};

// The network list mirrors the offered kinds in their order. The selection is the position of the
// last modem kind: offered 0, 1, 9, 15 selects position 2, which is kind 9. With no modem nothing
// is selected (-1).
TEST_F(ModemSetDialogTest, NetworkTypes) {
  struct Case {
    const char* name;
    std::vector<int> offered;
    std::vector<int> listed;
    int selected;
  };
  const Case cases[] = {
      {"modem only", {1}, {1}, 0},
      {"two modems: the last one is selected", {0, 1, 9, 15}, {0, 1, 9, 15}, 2},
      {"no modem", {0, 4}, {0, 4}, -1},
  };
  for (const Case& c : cases) {
    kinds_.fill(0);
    for (int k : c.offered) kinds_[static_cast<std::size_t>(k)] = 1;
    ModemSetDialog& d = open_dialog();
    std::vector<int> listed;
    for (const auto& n : d.networks()) listed.push_back(n.kind);
    EXPECT_EQ(listed, c.listed) << c.name;
    EXPECT_EQ(d.network_selection(), c.selected) << c.name;
  }
  // dialog_ now holds the last case's dialog, whose first listed kind is 0.
  EXPECT_EQ(modem_test::utf8(dialog_->networks()[0].name), "VOLKA(RS232C)");

  // The selection starts on kind 9 at position 1, so choosing it again leaves the dialog open.
  // Position 0 ends the dialog with kModemEntryOtherKind and reports kind 1.
  kinds_.fill(0);
  kinds_[1] = kinds_[9] = 1;
  ModemSetDialog& two = open_dialog();
  two.choose_network(1);
  EXPECT_FALSE(two.end_code()) << "the modem entry itself";
  two.choose_network(0);
  EXPECT_EQ(two.end_code(), kModemEntryOtherKind);
  EXPECT_EQ(two.chosen_kind(), 1);
}

// Port number 0 means none: the lowest usable port, 3, is taken and written back into the caller's
// record.
TEST_F(ModemSetDialogTest, ACallerWithoutAPortGetsTheFirstUsableOne) {
  make_usable(3);
  make_usable(5);
  record_.port_number = 0;
  ModemSetDialog& d = open_dialog();
  EXPECT_EQ(d.current_port(), 3);
  EXPECT_EQ(record_.port_number, 3);
  EXPECT_TRUE(d.enabled(kPortList));
}

// OK checks the number first: an empty number keeps the dialog open, shows a prompt, and leaves
// SOFTNAME unwritten.
TEST_F(ModemSetDialogTest, OkStoresEveryPortAndTheCallersRecord) {
  make_usable(2);
  make_usable(3);
  record_.port_number = 2;
  ModemSetDialog& d = open_dialog();
  ASSERT_TRUE(d.type_number(""));
  d.press(kOkButton);
  EXPECT_FALSE(d.end_code()) << "OK without a number stays open";
  EXPECT_EQ(prompts_.last_text(), "電話番号が設定されていません。");
  EXPECT_EQ(settings_value("SOFTNAME", "SETUP"), "<none>");

  ASSERT_TRUE(d.type_title("Plant 2"));
  ASSERT_TRUE(d.type_number("0312345678"));
  // A number containing ';' is refused.
  EXPECT_FALSE(d.type_number("03;ATZ"));
  d.choose_baud(4);
  d.choose_data_radio(0);
  d.choose_parity_radio(2);
  d.choose_dial_mode(modem::kDialPulse);
  // Another port keeps the destination typed for it.
  d.choose_port(3);
  EXPECT_EQ(d.title_text(), "");
  ASSERT_TRUE(d.type_title("Plant 3"));
  ASSERT_TRUE(d.type_number("999"));
  d.choose_port(2);
  EXPECT_EQ(d.title_text(), "Plant 2");
  EXPECT_EQ(d.data_radio(), 0);

  // OK writes SOFTNAME "502" for port 2, writes each port's section (port 3's number included),
  // and fills the record. The record gets baud position 4, data radio 0 stored as 7, parity radio
  // 2, and pulse dialling as dial mode 0.
  d.press(kOkButton);
  EXPECT_EQ(d.end_code(), kModemEntryOk);
  EXPECT_EQ(settings_value("SOFTNAME", "SETUP"), "502");
  EXPECT_EQ(settings_value("MODEM2", "DIALTITLE"), "Plant 2");
  EXPECT_EQ(settings_value("MODEM2", "DIALNO"), "0312345678");
  EXPECT_EQ(settings_value("MODEM2", "RATE"), "4");
  EXPECT_EQ(settings_value("MODEM2", "DATA"), "7");
  EXPECT_EQ(settings_value("MODEM2", "DIALMODE"), "0");
  EXPECT_EQ(settings_value("MODEM3", "DIALNO"), "999");
  EXPECT_EQ(+record_.port_kind, plclink::kPortModem);
  EXPECT_EQ(record_.port_number, 2);
  EXPECT_EQ(record_.line_word1, 4);
  EXPECT_EQ(record_.line_word2, 7);
  EXPECT_EQ(record_.line_word3, 2);
  EXPECT_EQ(record_.dial_mode, 0);
  EXPECT_EQ(d.chosen_kind(), 1);
}

// Connected and view-only modes disable every control in the list. Only connected mode enables
// Disconnect, and Cancel is enabled in all three modes. The prefix and the port list are skipped
// because dial mode and usable ports also decide their state.
TEST_F(ModemSetDialogTest, ModesLockTheDialog) {
  const int locked[] = {kNetworkType, kPortList,  kDialPulseRadio, kPrefixEdit, kInitialCommandEdit,
                        kDefaultCommandButton, kPlcTimeoutList, kLineTimeoutList, kOkButton,
                        kInitialiseButton, kConnectButton, kBaudList, kTitleEdit, kNumberEdit,
                        kData7Radio, kParityEvenRadio, kBookButton, kAddToBookButton};
  struct Case {
    int mode;
    bool locked;
    bool disconnect;
  };
  for (const Case& c : {Case{kModemEntryNormal, false, false}, Case{kModemEntryConnectedMode, true, true},
                        Case{kModemEntryViewOnly, true, false}}) {
    ModemSetDialog& d = open_dialog(arguments(c.mode));
    for (int control : locked) {
      if (control == kPrefixEdit || control == kPortList) continue;  // by dial mode and ports
      EXPECT_EQ(d.enabled(control), !c.locked) << c.mode << " " << control;
    }
    EXPECT_EQ(d.enabled(kDisconnectButton), c.disconnect) << c.mode;
    EXPECT_TRUE(d.enabled(kCancelButton));
  }
  // Mode 1: Disconnect closes the caller's record and gives 20.
  ModemSetDialog& connected = open_dialog(arguments(kModemEntryConnectedMode));
  // OK is locked in connected mode, so pressing it sets no end code.
  connected.press(kOkButton);
  EXPECT_FALSE(connected.end_code());
  connected.press(kDisconnectButton);
  EXPECT_EQ(connected.end_code(), kModemEntryDisconnected);
}

// Initialise, answered yes, resets port 1 to dial mode 0, prefix "AT", an empty number and baud
// position 3, and marks it changed. The ATEND hang-up command read from the settings is kept.
TEST_F(ModemSetDialogTest, InitialiseResetsThePortButItsHangUpCommand) {
  make_usable(1);
  write_settings("[MODEM1]\nATEND=ATZ\nDIALMODE=2\nDIALNO=123\nRATE=6\n");
  ModemSetDialog& d = open_dialog();
  EXPECT_EQ(d.number_text(), "123");
  prompts_.answer_next(modem::Answer::yes);
  d.press(kInitialiseButton);
  const modem::ModemPortSettings& p = d.port(1);
  EXPECT_EQ(p.dial_mode, 0);
  EXPECT_EQ(p.dial_prefix, "AT");
  EXPECT_EQ(p.hang_up_command, "ATZ");
  EXPECT_EQ(d.number_text(), "");
  EXPECT_EQ(d.baud_position(), 3);
  EXPECT_TRUE(p.changed);
}

// The first add creates the book with version "2.2000" and reports with no icon; baud position 0
// is listed as "  1200".
TEST_F(ModemSetDialogTest, AddToTheBookCreatesItAndAppends) {
  ModemSetDialog& d = open_dialog();
  ASSERT_TRUE(d.type_title("Site"));
  ASSERT_TRUE(d.type_number("0123"));
  d.choose_baud(0);
  d.press(kAddToBookButton);
  EXPECT_EQ(prompts_.last_text(), "一覧に追加しました。");
  EXPECT_EQ(prompts_.seen().back().icon, modem::Icon::none);
  const modem::LoadedBook book = modem::load_book(book_file(), modem::BookForm::library);
  EXPECT_STREQ(book.book.header.version, "2.2000");
  ASSERT_EQ(book.book.entries.size(), 1u);
  EXPECT_EQ(modem::row_of(book.book.entries[0]), (modem::DestinationRow{"Site", "0123", "  1200-8-1-O"}))
      << "the core reads a missing PARITY as odd";

  // Once the book holds kMaxDestinations copies, the next add is refused with the limit prompt.
  ASSERT_EQ(modem::save_book(book_file(), book.book.header,
                             std::vector<modem::DestinationEntry>(modem::kMaxDestinations, book.book.entries[0])),
            modem::BookStatus::ok);
  d.press(kAddToBookButton);
  EXPECT_EQ(prompts_.last_text(), "最大登録件数は4096件までです｡");
}

// Choosing row 1 fills the port from " 38400-7-2-O": baud position 5, data radio 0, stop radio 1
// and parity radio 1.
TEST_F(ModemSetDialogTest, TheBookGivesThePortItsDestination) {
  ASSERT_EQ(modem::save_book(book_file(), modem::library_new_header(),
                             std::vector{modem::entry_of({"A", "1", ""}),
                                         modem::entry_of({"B", "22", " 38400-7-2-O"})}),
            modem::BookStatus::ok);
  ModemSetDialog& d = open_dialog();
  host_.on_list = [](DestListDialog& list) {
    list.select_row(1);
    list.press(kListSelect);
  };
  d.press(kBookButton);
  EXPECT_EQ(d.title_text(), "B");
  EXPECT_EQ(d.number_text(), "22");
  EXPECT_EQ(d.baud_position(), 5);
  EXPECT_EQ(d.data_radio(), 0);
  EXPECT_EQ(d.stop_radio(), 1);
  EXPECT_EQ(d.parity_radio(), 1);
}

// With neither a file nor a callback, Help is hidden. With a file, the host opens it with context
// 101, which is 100 + kind 1. With a callback, the callback gets 10 and the host opens nothing
// more.
TEST_F(ModemSetDialogTest, HelpGoesToTheCallbackOrTheFile) {
  ModemSetDialog& none = open_dialog();
  EXPECT_FALSE(none.help_shown());

  modemlink::EntryArguments with_file = arguments();
  with_file.help_file = "/help/COMM.HLP";
  ModemSetDialog& file = open_dialog(with_file);
  file.press(kHelpButton);
  ASSERT_EQ(host_.helps.size(), 1u);
  EXPECT_EQ(host_.helps[0].second, 101) << "the context of the modem kind";

  // Static, so the lambda can reach it without capturing.
  static int called_with = 0;
  modemlink::EntryArguments with_callback = arguments();
  with_callback.help_callback = [](std::int32_t v) { called_with = v; };
  ModemSetDialog& callback = open_dialog(with_callback);
  EXPECT_TRUE(callback.help_shown());
  callback.press(kHelpButton);
  EXPECT_EQ(called_with, 10);
  EXPECT_EQ(host_.helps.size(), 1u);
}

}  // namespace
