// The parameter dialogs as models: what they show, what they refuse and
// what OK puts into the working record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "commsetup/commsetup.h"
#include "dialogs/serial_dialog.h"
#include "dialogs/small_dialogs.h"
#include "dialogs/transfer_dialog.h"
#include "frame/library_state.h"
#include "plclink/codes.h"
#include "settings_fixture.h"

namespace {

using namespace commsetup;

// Runs one parameter dialog against the fixture's record. It builds a fresh NetworkTypeBox over
// the record and mask, a RunContext that points at them, and keeps the dialog alive in dialog_.
class DialogTest : public commsetup_test::SettingsTest {
 protected:
  // A run around one dialog: the box starts at the record's kind; `kind`
  // other than that is a kind the user switched to.
  template <typename Dialog, typename... Args>
  Dialog& open(KindMask mask, int switched_to, std::uint32_t flags, int context, Args... args) {
    // The box is rebuilt on each open, so its starting kind follows whatever port kind the test
    // has just put in the record.
    box_ = std::make_unique<NetworkTypeBox>(record_, mask);
    // The default of -1 leaves the box at the record's kind, so the dialog sees no kind change.
    if (switched_to >= 0) box_->set_current_kind(switched_to);
    run_.record = &record_;
    run_.program_key = "DLG";
    run_.caller_text = "Line";
    // The box must exist before the dialog is made, because the constructor is handed run_, which
    // points at it.
    run_.box = box_.get();
    // The extra arguments come first, such as the serial kind or the board kind, then the run, the
    // help context and the flags.
    auto dialog = std::make_unique<Dialog>(args..., run_, context, flags);
    Dialog& d = *dialog;
    // Replacing dialog_ destroys the dialog before it, so a reference returned by an earlier open
    // is no longer valid after the next one.
    dialog_ = std::move(dialog);
    d.open();
    return d;
  }
  SerialDialog& serial(int kind, KindMask mask, int switched_to = -1, std::uint32_t flags = 0, int context = 0) {
    return open<SerialDialog>(mask, switched_to, flags, context, kind);
  }

  std::unique_ptr<NetworkTypeBox> box_;
  RunContext run_;
  std::unique_ptr<ParamDialog> dialog_;
};

// OK refuses time-outs of 0, empty text, letters, trailing letters, negative numbers and a lone
// blank. Each shows one warning with code -11020, ends nothing and leaves the record's 5. " 12 "
// is taken as 12, so blanks around a number are allowed.
TEST_F(DialogTest, ATimeOutBelow1IsRefusedAndTheDialogStays) {
  // Without this call the port list holds only entry 0 and is disabled, as NoComPortListsOnlyCom1
  // shows.
  make_usable(1);
  record_.port_kind = plclink::kPortSerial;
  record_.port_number = 1;
  record_.timeout = 5;
  const std::string texts[] = {"0", "", "abc", "12x", "-3", " "};
  for (const std::string& text : texts) {
    ui_.warnings.clear();
    SerialDialog& d = serial(kKindVolka, 0x41);
    d.type_timeout(text);
    d.press_ok();
    EXPECT_FALSE(d.end_code()) << "'" << text << "'";
    ASSERT_EQ(ui_.warnings.size(), 1u) << "'" << text << "'";
    // Warnings are recorded as the program key, a bar, then the message text.
    EXPECT_EQ(ui_.warnings[0], "DLG|" + message_of(-11020));
    EXPECT_EQ(+record_.timeout, 5u);
  }
  SerialDialog& d = serial(kKindVolka, 0x41);
  d.type_timeout(" 12 ");
  d.press_ok();
  EXPECT_EQ(d.end_code(), kCommSetupOk);
  EXPECT_EQ(+record_.timeout, 12u);
}

// Reading the record. An automatic entry of 12 turns all three automatic checks on. A baud word of
// 9 lands on list index 3. Data word 7 clears eight bits, stop word 2 clears one stop bit, and
// parity word 3 picks the zero parity. A time-out of 61 is shown as "5".
TEST_F(DialogTest, SerialValuesAsTheRecordHoldsThem) {
  make_usable(1);
  record_.port_kind = plclink::kPortSerial;
  record_.port_number = 1;
  record_.auto_entry = 12;  // above 11 counts as 11
  record_.line_word1 = 9;   // no such baud: 9600
  record_.line_word2 = 7;
  record_.line_word3 = 3;   // the fourth parity choice "0"
  record_.line_word4 = 2;
  record_.timeout = 61;
  SerialDialog& d = serial(kKindVolka, 0x41);
  EXPECT_TRUE(d.auto_data());
  EXPECT_TRUE(d.auto_parity());
  EXPECT_TRUE(d.auto_baud());
  EXPECT_EQ(d.baud_index(), 3);
  EXPECT_FALSE(d.eight_data_bits());
  EXPECT_FALSE(d.one_stop_bit());
  EXPECT_EQ(d.parity(), kParityZero);
  EXPECT_EQ(d.timeout_text(), "5");
  EXPECT_EQ(d.baud_count(), 9);
  // The plain serial kind shows the automatic group, but neither the line time-out list nor the
  // transfer group.
  EXPECT_FALSE(d.visible(kIdLineTimeoutList));
  EXPECT_TRUE(d.visible(kIdAutoGroup));
  EXPECT_FALSE(d.visible(kIdTransferGroup));
}

// The modem form lists 8 bauds and hides the zero parity and the automatic group. It shows the
// dial command, taken from the stored prefix when the dial mode is 2.
TEST_F(DialogTest, TheModemFormAndItsDialCommand) {
  make_usable(1);
  record_.port_kind = plclink::kPortModem;
  record_.port_number = 1;
  record_.tool_code = 1;
  record_.auto_entry = 3;
  record_.dial_mode = 2;
  std::strcpy(record_.dial_prefix, "ATX3DT");
  SerialDialog& d = serial(kKindModem, 0x3);
  EXPECT_EQ(d.baud_count(), 8) << "no 230400 for a modem";
  EXPECT_FALSE(d.visible(kIdParityZero));
  EXPECT_FALSE(d.visible(kIdAutoGroup));
  EXPECT_TRUE(d.visible(kIdDialCommand));
  EXPECT_EQ(d.dial_command(), "ATX3DT");
  EXPECT_TRUE(d.enabled(kIdDialCommand));

  // Pulse dialling shows the fixed "ATDP" and locks the field, so the text typed next does not
  // replace the remembered command.
  d.choose_dial_mode(kDialPulse);
  EXPECT_EQ(d.dial_command(), "ATDP");
  EXPECT_FALSE(d.enabled(kIdDialCommand));
  d.type_dial_command("ignored");
  // Going back to Other brings back the earlier "ATX3DT", not the "ignored" typed while the field
  // was locked.
  d.choose_dial_mode(kDialOther);
  EXPECT_EQ(d.dial_command(), "ATX3DT") << "Other shows what was typed before";
  d.choose_dial_mode(kDialPulse);
  // A 50-character init command is stored cut to kInitCommandChars characters in text1.
  d.type_init_command(std::string(50, 'A'));
  d.press_ok();
  ASSERT_EQ(d.end_code(), kCommSetupOk);
  EXPECT_STREQ(record_.dial_prefix, "ATDP");
  EXPECT_EQ(std::strlen(record_.text1), kInitCommandChars);
  EXPECT_EQ(+record_.auto_entry, 3) << "the modem form leaves the automatic checks";
  EXPECT_EQ(+record_.port_kind, plclink::kPortModem);
}

// Tool code 2 shows the fixed-frame note, locks seven data bits and hides Help, since there is no
// context and no callback. OK stores 8 data bits and 1 stop bit, and clears route_kind from 0x8000
// to 0.
TEST_F(DialogTest, FixedFrameToolStoresEightBitsAndOneStopBitWithoutTransfer) {
  make_usable(1);
  record_.port_kind = plclink::kPortSerial;
  record_.port_number = 1;
  record_.tool_code = 2;
  record_.line_word2 = 7;
  record_.line_word4 = 2;
  record_.route_kind = 0x8000;
  // Maps the run's program key "DLG" to 101 in [SOFTNAME], the same key that run_.program_key
  // carries.
  write_settings("[SOFTNAME]\nDLG=101\n");
  SerialDialog& d = serial(kKindVolkaTransfer, kind_bit(kKindVolkaTransfer));
  EXPECT_FALSE(d.transfer()) << "the transfer settings come from the file";
  EXPECT_TRUE(d.visible(kIdFixedNote1));
  EXPECT_FALSE(d.enabled(kIdData7));
  EXPECT_FALSE(d.visible(kIdHelp));
  d.press_ok();
  ASSERT_EQ(d.end_code(), kCommSetupOk);
  EXPECT_EQ(+record_.line_word2, 8);
  EXPECT_EQ(+record_.line_word4, 1);
  EXPECT_EQ(+record_.route_kind, 0);
}

// The transfer settings button stays disabled until the switch is on. Turning it on sets
// route_kind to 0x8000.
TEST_F(DialogTest, TransferSwitchAndItsDialog) {
  make_usable(1);
  record_.port_kind = plclink::kPortSerial;
  record_.port_number = 1;
  write_settings("[SOFTNAME]\nDLG=101\n");
  SerialDialog& d = serial(kKindVolkaTransfer, kind_bit(kKindVolkaTransfer));
  EXPECT_FALSE(d.enabled(kIdTransferButton));
  d.toggle_transfer();
  EXPECT_EQ(+record_.route_kind, 0x8000) << "the tool port";
  EXPECT_TRUE(d.enabled(kIdTransferButton));
  // Called when the transfer dialog is shown; it plays the user's part inside it.
  ui_.on_transfer = [](TransferDialog& t) {
    EXPECT_FALSE(t.enabled(kIdViaRoute));
    t.toggle_other_plc();
    EXPECT_TRUE(t.enabled(kIdViaRoute));
    EXPECT_EQ(t.via_route_selection(), 0);
    t.choose_port(1);
    t.choose_via_route(2);
    t.choose_via_station(9);
    t.press_ok();
  };
  d.press_transfer_settings();
  // The choices are zero-based and stored plus one. Via route 2 becomes routing_route 3 and via
  // station 9 becomes routing_unit 10. The untouched destination lists at 0 give 1 and 1, and port
  // 1 sets the low bit of route_kind, giving 0x8001.
  EXPECT_EQ(+record_.route_kind, 0x8001);
  EXPECT_EQ(+record_.routing_route, 3);
  EXPECT_EQ(+record_.routing_unit, 10);
  EXPECT_EQ(+record_.dest_route, 1);
  EXPECT_EQ(+record_.dest_unit, 1);
}

// With the second argument 1, the other-PLC switch and the via station are locked and only the
// destination route can be chosen. Its selection starts at 0 even though the record holds 9.
TEST_F(DialogTest, TransferDialogForAUnitOnlyChoosesTheDestinationRoute) {
  record_.routing_route = 2;
  record_.dest_route = 9;
  record_.dest_unit = 33;
  TransferDialog t(record_, 1);
  t.open();
  EXPECT_FALSE(t.enabled(kIdOtherPlc));
  EXPECT_FALSE(t.enabled(kIdViaStation));
  EXPECT_TRUE(t.enabled(kIdDestRoute));
  EXPECT_EQ(t.dest_route_selection(), 0);
  t.choose_dest_route(2);
  t.press_ok();
  // OK with destination route 2 stores dest_route 3, sets routing_route to 0 and sets route_kind
  // to 0x8000.
  EXPECT_EQ(+record_.route_kind, 0x8000);
  EXPECT_EQ(+record_.routing_route, 0);
  EXPECT_EQ(+record_.dest_route, 3);
  EXPECT_EQ(+record_.dest_unit, 33) << "the station fields stay";

  // Cancel after toggling other PLC leaves the record as the earlier OK left it.
  TransferDialog cancelled(record_, 0);
  cancelled.open();
  cancelled.toggle_other_plc();
  cancelled.press_cancel();
  EXPECT_EQ(+record_.dest_route, 3);
}

// With no port made usable the list holds only entry 0 and is locked, and opening rewrites the
// record's port 4 to 1.
TEST_F(DialogTest, NoComPortListsOnlyCom1) {
  record_.port_kind = plclink::kPortSerial;
  record_.port_number = 4;
  SerialDialog& d = serial(kKindVolka, 0x41);
  EXPECT_EQ(d.port_entries(), std::vector<int>{0});
  EXPECT_FALSE(d.enabled(kIdPortList));
  EXPECT_EQ(+record_.port_number, 1);
}

// The saved port 9 is absent, so the highest usable port, 3, is chosen. Its entry is list index 1,
// and its baud index 4 and time-out "20" come from the [COM3] section.
TEST_F(DialogTest, AMissingSavedPortShowsTheHighestPresentOne) {
  make_usable(2);
  make_usable(3);
  write_settings("[COM3]\nRATE=4\nTIMEOUT=20\n");
  record_.port_kind = plclink::kPortSerial;
  record_.port_number = 9;
  SerialDialog& d = serial(kKindVolka, 0x41);
  EXPECT_EQ(d.port_entries(), (std::vector<int>{1, 2}));
  EXPECT_EQ(d.port_selection(), 1);
  EXPECT_EQ(+record_.port_number, 3);
  EXPECT_EQ(d.baud_index(), 4);
  EXPECT_EQ(d.timeout_text(), "20");
}

// Record port 7 matches no list entry, so the selection is -1. Line word 4 shows as fast. Choosing
// slow and OK stores line word 3, 8 data bits, word3 1, 1 stop bit and automatic entry 0.
TEST_F(DialogTest, FixedSerialOnCom7SelectsNoPort) {
  record_.port_kind = plclink::kPortSerial;
  record_.port_number = 7;
  record_.tool_code = 4;
  record_.line_word1 = 4;
  auto& d = open<FixedSerialDialog>(kind_bit(kKindFixedSerial), -1, 0, 0);
  EXPECT_EQ(d.port_selection(), -1);
  EXPECT_TRUE(d.fast());
  d.choose_speed(false);
  d.press_ok();
  ASSERT_EQ(d.end_code(), kCommSetupOk);
  EXPECT_EQ(+record_.line_word1, 3);
  EXPECT_EQ(+record_.line_word2, 8);
  EXPECT_EQ(+record_.line_word3, 1);
  EXPECT_EQ(+record_.line_word4, 1);
  EXPECT_EQ(+record_.auto_entry, 0);
}

TEST_F(DialogTest, BoardDialogForNoConnectionAfterAKindChange) {
  record_.port_kind = plclink::kPortBoardH;
  // The mask holds kinds 2, 3 and 5, the run switches to no connection, the context is 5 and the
  // dialog's kind is no connection.
  auto& d = open<BoardDialog>(kind_bit(2) | kind_bit(3) | kind_bit(5), kKindNoConnection, 0, 5, kKindNoConnection);
  // No-connection hides every board control, Help included despite context 5, and leaves only the
  // network-type box.
  for (int id : {kIdBoardList, kIdSegmentList, kIdInterruptList, kIdBoardTimeoutList, kIdBoardInitialise, kIdHelp}) {
    EXPECT_FALSE(d.visible(id)) << id;
  }
  EXPECT_TRUE(d.visible(kIdNetworkType));
  d.press_ok();
  ASSERT_EQ(d.end_code(), kCommSetupOk);
  EXPECT_EQ(+record_.port_kind, plclink::kPortNone);
  EXPECT_EQ(d.status(), kStatusValuesChanged);
  // A changed kind gives both the values-changed status and the route reset flag.
  EXPECT_NE(d.flags() & kParamRouteReset, 0u);
}

// Initialise replaces the stored segment 20, interrupt and board with 0 and the time-out with 5.
// After the first time-out entry is chosen, OK is refused with one warning.
TEST_F(DialogTest, BoardInitialiseByKind) {
  record_.port_kind = plclink::kPortBoardP;
  record_.line_word1 = 20;
  record_.line_word3 = 7;
  record_.port_number = 2;
  auto& d = open<BoardDialog>(kind_bit(2) | kind_bit(3), -1, 0, 0, kKindBoardP);
  EXPECT_EQ(d.segment(), 20);
  d.press_initialise();
  EXPECT_EQ(d.segment(), 0);
  EXPECT_EQ(d.interrupt(), 0);
  EXPECT_EQ(d.board(), 0);
  EXPECT_EQ(d.timeout(), 5);
  d.choose_timeout(0);
  d.press_ok();
  EXPECT_FALSE(d.end_code());
  EXPECT_EQ(ui_.warnings.size(), 1u);
}

// The long USB variant shows "5" and its list starts at 5, whatever the [USB-DV] section holds.
// Cancel puts back the record as it was at open, undoing the 33 written while the dialog was
// shown.
TEST_F(DialogTest, UsbLongVariantStartsAt5AndCancelRestoresTheRecord) {
  write_settings("[USB-DV]\nTIMEOUT=2\n");
  record_.port_kind = plclink::kPortSerial;
  record_.timeout = 9;
  auto& d = open<UsbDialog>(kind_bit(0) | kind_bit(16), kKindUsbLong, 0, 0, kKindUsbLong);
  EXPECT_EQ(d.timeout_text(), "5");
  EXPECT_EQ(d.timeout_entries().front(), 5);
  record_.timeout = 33;  // a change while it is shown
  d.press_cancel();
  EXPECT_EQ(+record_.timeout, 9u);
}

// A USB time-out that is no number is refused like the serial one. Choosing entry 13 then stores
// 30, sets port 84 and keeps the status at 0.
TEST_F(DialogTest, UsbTimeOutThatIsNoNumberIsRefused) {
  record_.port_kind = plclink::kPortUsb;
  record_.timeout = 10;
  auto& d = open<UsbDialog>(kind_bit(15), -1, 0, 0, kKindUsb);
  d.type_timeout("ten");
  d.press_ok();
  EXPECT_FALSE(d.end_code());
  ASSERT_EQ(ui_.warnings.size(), 1u);
  EXPECT_EQ(ui_.warnings[0], "DLG|" + message_of(-11020));
  d.choose_timeout(13);  // "30"
  d.press_ok();
  ASSERT_EQ(d.end_code(), kCommSetupOk);
  EXPECT_EQ(+record_.timeout, 30u);
  EXPECT_EQ(+record_.port_number, 84);
  EXPECT_EQ(d.status(), 0) << "the kind did not change";
}

TEST_F(DialogTest, HelpGoesToTheCallbackElseToTheFile) {
  // Static, because the help callback must be a lambda without captures to convert to a function
  // pointer.
  static int called_with = -1;
  record_.port_kind = plclink::kPortUsb;
  run_.help_file = "/help/settings.chm";
  {
    auto& d = open<UsbDialog>(kind_bit(15), -1, 0, 0, kKindUsb);
    // With context 0 and no callback, Help is hidden.
    EXPECT_FALSE(d.visible(kIdHelp)) << "no context, no callback";
  }
  // With a callback set, Help calls it with the dialog's kind and opens no help file.
  SetCommDlgCallHelp([](std::int32_t kind) { called_with = kind; });
  {
    auto& d = open<UsbDialog>(kind_bit(15), -1, 0, 0, kKindUsb);
    EXPECT_TRUE(d.visible(kIdHelp));
    d.press_help();
    EXPECT_EQ(called_with, kKindUsb);
    EXPECT_TRUE(ui_.helps.empty());
  }
  // Cleared again, so the next dialog falls back to the help file with its context, here 42.
  SetCommDlgCallHelp(nullptr);
  {
    auto& d = open<UsbDialog>(kind_bit(15), -1, 0, 42, kKindUsb);
    d.press_help();
    ASSERT_EQ(ui_.helps.size(), 1u);
    EXPECT_EQ(ui_.helps[0].first, "/help/settings.chm");
    EXPECT_EQ(ui_.helps[0].second, 42);
  }
}

// Tool code 3 with kParamTest locks OK, the time-out list and Initialise, and leaves only Cancel
// to close the dialog.
TEST_F(DialogTest, TheSettingsToolsTrialOnlyShowsTheSettings) {
  make_usable(1);
  record_.port_kind = plclink::kPortSerial;
  record_.port_number = 1;
  record_.tool_code = 3;
  SerialDialog& d = serial(kKindVolka, 0x8001, -1, kParamTest);
  EXPECT_FALSE(d.enabled(kIdOk));
  EXPECT_FALSE(d.enabled(kIdTimeoutList));
  EXPECT_FALSE(d.enabled(kIdInitialise));
  EXPECT_TRUE(d.enabled(kIdCancel));
}

}  // namespace
