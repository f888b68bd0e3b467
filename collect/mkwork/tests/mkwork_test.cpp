// The fixture writer: every file has its size and layout, and the readers
// that exist take them back (commonlib's device calls, the core's
// QorFileOpen, plctools' data file and the three converters).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bitconvert/bitconvert.h"
#include "commonlib/device_address.h"
#include "commonlib/device_info.h"
#include "commonlib/library.h"
#include "csvexport/mail_data.h"
#include "formularun/formularun.h"
#include "messagerun/messagerun.h"
#include "mkwork/work_folder.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "plctools/memory_tools.h"
#include "settingsfiles/settingsfiles.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using namespace settingsfiles;

// Reads the whole file into memory. An unopened stream yields no characters, so a missing file
// shows up in the size checks as 0 bytes.
std::vector<char> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename T>
T record_at(const std::vector<char>& bytes, std::size_t at) {
  // The record is copied with memcpy rather than cast in place, so offsets that are not aligned
  // for T work. The caller keeps at + sizeof T within the vector.
  T record;
  std::memcpy(&record, bytes.data() + at, sizeof record);
  return record;
}

// Each test gets a fresh install directory, a temporary program folder, a work folder under the
// test root and COM port 3, and then writes the whole demo. write_all reports failure as a
// non-empty text.
class WorkFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PLCSUITE_INSTALL_DIR", testsupport::make_temp_dir("install").c_str(), 1);
    layout_.program_folder = testsupport::make_temp_dir("program");
    layout_.work_folder = testsupport::test_root() / "work";
    layout_.com_port = 3;
    // ASSERT in SetUp stops the test body when writing fails, so no check runs against a
    // half-written folder.
    ASSERT_EQ(mkwork::write_all(layout_), "");
  }

  fs::path work(const std::string& name) const { return layout_.work_folder / name; }

  mkwork::Layout layout_;
};

TEST_F(WorkFolderTest, EveryFileHasItsSizeAndItsHead) {
  struct Expected {
    const char* name;
    std::size_t size;
    bool plc_head;
  };
  // Sizes are a head plus fixed-size records. For example, W_FlTrig.plc is a 10-byte head plus
  // 2000 records of 110 bytes, 220010 in all. W_Ether.plc is 192 + 254 * 114 = 29148.
  const Expected files[] = {
      {"W_WRDCAL.PLC", 97230, true},    {"W_WRDCAL.CMT", 8100, false},
      {"W_WRDMSG.PLC", 12 + 155720, true}, {"W_BITCHR.PLC", 4410, true},
      {"W_USRFFL.PLC", 14612410, true}, {"W_USRFFL.CMT", 19800, false},
      {"W_RELAY.PLC", 3978012, true},   {"W_RELAY.CMT", 5330, false},
      {"W_FSRKFL.PLC", 20512010, true}, {"W_FSRKFL.CMT", 2000 * 33, false},
      {"W_FlTrig.plc", 10 + 2000 * 110, true},
      {"W_Macro.plc", 10 + 100 * 114, true}, {"W_Sound.plc", 10 + 100 * 318, true},
      {"W_TimSet.plc", 10 + 100 * 64, true},  {"W_CycSet.plc", 10 + 100 * 70, true},
      {"velmo.plc", 10 + 100 * 100, true},    {"W_WINEXE.PLC", 58624, true},
      {"W_Ether.plc", 192 + 254 * 114, true}, {"W_Zeror.plc", 10 + 38 + 64 * 236, true},
      {"W_PCUNIT.PLC", 8 + 65 * 504, false},  {"W_DLUDATA.PLC", 570, false},
      {"W_EVENT.PLC", 1600, false},           {"DEMO_Sheet1.DAT", 32 + 5 * 32, false},
  };
  for (const Expected& f : files) {
    const std::vector<char> bytes = bytes_of(work(f.name));
    EXPECT_EQ(bytes.size(), f.size) << f.name;
    if (f.plc_head) {
      // The head is "2.8" padded with NULs to 10 bytes. Both sides are built with an explicit
      // length so the embedded NULs take part in the comparison.
      EXPECT_EQ(std::string(bytes.data(), 10), std::string("2.8\0\0\0\0\0\0\0", 10)) << f.name;
    }
  }
  // And TAVRO.INI, W_MAILDATA.PLC, whose layout is the mail definitions',
  // and the texts of the formula compiler's errors.
  EXPECT_EQ(mkwork::work_folder_files().size(), std::size(files) + 3);
  EXPECT_TRUE(fs::exists(work("TAVRO.INI")));
  // W_ECOMPL.MSG is checked only by size against the copy in the shipped data folder.
  EXPECT_EQ(bytes_of(work("W_ECOMPL.MSG")).size(), bytes_of(mkwork::shipped_data_folder() / "W_ECOMPL.MSG").size());
  EXPECT_TRUE(fs::exists(layout_.program_folder / "W_vDevInfo.ini"));
  EXPECT_TRUE(fs::exists(layout_.program_folder / "TAVRO.DAT"));
}

TEST_F(WorkFolderTest, TheDemoReadsBackThroughTheReadersThatExist) {
  // The device information through commonlib (the location INI names the
  // program folder).
  EXPECT_EQ(commonlib_T_DeviceNameCheck("m", "Calculate"), 1);
  EXPECT_EQ(commonlib_T_GetDeviceCode("DT", 0), 9);
  EXPECT_EQ(commonlib_T_GetDeviceCode("R", 1), 1);
  EXPECT_EQ(commonlib_T_DeviceCheck("DT", "32764", 0), 1);
  // The buffer starts zeroed, so the string comparison stays bounded even when the call writes
  // nothing.
  char name[COMMONLIB_DEVICE_NAME_SIZE] = {};
  EXPECT_EQ(commonlib_T_GetDeviceName(6, name, "FileProcess", 0), 1);
  EXPECT_STREQ(name, "m");

  // The tasks through the core.
  for (const char* key : {"TAVRO", "TAVROALM"}) {
    OpenRecord record{};
    EXPECT_EQ(QorFileOpen(&record, key), 0) << key;
    EXPECT_EQ(record.port_kind, plclink::kPortSerial) << key;
    // 3 is the com_port that SetUp put in the layout.
    EXPECT_EQ(record.port_number, 3) << key;
  }

  // TAVRO.DAT through plctools.
  plcsim::PlcModel model;
  plctools::MemoryTools tools(model);
  EXPECT_EQ(tools.set_data_file((layout_.program_folder / "TAVRO.DAT").c_str()), 0);
  EXPECT_EQ(tools.data_file().link_registers, 16);

  // The converters, from the published work folder.
  commonlib_W_vSetWorkFolder(layout_.work_folder.c_str());
  // The formula converter reads devices through the installed tools. They are uninstalled below,
  // before `tools` goes out of scope.
  plctools::set_tools(&tools);
  PlcWorkBlock work{};
  OpenRecord record{};
  ASSERT_EQ(PlcOpen(1, &work, &record), 0);
  ASSERT_EQ(FormulaInit(), FORMULA_READY);
  double value = 8;
  EXPECT_EQ(FormulaApply(&work, &record, 1, 1, 0, &value), FORMULA_READY);
  // Formula 1 reads "X*10/4": 8 * 10 / 4 = 20.
  EXPECT_EQ(value, 20);
  EXPECT_EQ(FormulaApply(&work, &record, 1, 1, 1, &value), FORMULA_READY);
  // The other direction takes the 20 just produced back to 8.
  EXPECT_EQ(value, 8);
  EXPECT_EQ(FormulaApply(&work, &record, 1, 2, 0, &value), FORMULA_READY);  // empty: X
  EXPECT_EQ(value, 8);
  plctools::set_tools(nullptr);

  ASSERT_EQ(WordMsgInit(), WORDMSG_READY);
  MessageRow row{};
  EXPECT_EQ(WordMsgText(1, 2, &row), WORDMSG_READY);
  EXPECT_STREQ(row.text, "Alarm");
  EXPECT_EQ(row.background_flag, kBackgroundApplies);
  EXPECT_EQ(row.background, colour::kYellow);
  EXPECT_EQ(WordMsgText(1, 3, &row), WORDMSG_READY);
  EXPECT_EQ(row.background_flag, kNoBackground);
  EXPECT_EQ(WordMsgText(2, 0, &row), WORDMSG_NO_TEXT);

  BitTextRecord bits{};
  ASSERT_EQ(BitTextLookup(1, &bits), BITTEXT_READY);
  EXPECT_STREQ(bits.on.text, "ON");
  EXPECT_STREQ(bits.off.text, "OFF");

  // The mail definitions: 100, none executed, mail off.
  bool execute_mail = true;
  CMailDataArray definitions;
  std::string version;
  ASSERT_EQ(ReadMailDataFile(layout_.work_folder.string(), execute_mail, definitions, version),
            kReadMailDataOk);
  EXPECT_FALSE(execute_mail);
  ASSERT_EQ(definitions.GetSize(), kMailDefinitionCount);
  // Element 99 is definition 100, since element i holds definition i + 1.
  EXPECT_EQ(definitions.GetAt(99).GetNumber(), 100);
  EXPECT_FALSE(definitions.GetAt(0).GetExecute());
}

TEST_F(WorkFolderTest, TheDemoRecordsSayWhatTheDemoDoes) {
  // W_WRDCAL.PLC: formula 1 and its compiled Read program X 10 * 4 / end.
  const auto formulas = bytes_of(work("W_WRDCAL.PLC"));
  const auto formula1 = record_at<FormulaRecord>(formulas, kFormulaRecordsOffset);
  EXPECT_STREQ(formula1.read, "X*10/4");
  EXPECT_EQ(formula1.read_error, 0);
  const auto block = record_at<CompiledBlock>(formulas, kCompiledBlockOffset);
  std::vector<int> codes;
  // Walks the compiled slots from the start of the Read program up to kEnd. The postfix order X 10
  // * 4 / is expected.
  for (int s = block.read_start[0]; block.slots[s].code != token::kEnd; ++s) {
    codes.push_back(block.slots[s].code);
  }
  EXPECT_EQ(codes, (std::vector<int>{token::kValue, token::kNumber, token::kMultiply,
                                     token::kNumber, token::kDivide}));

  // The file event: trigger V10 starts process 1, a row of date, time, DT0
  // and DT1 into user file 1, "DEMO".
  const auto trigger = record_at<FileTriggerRecord>(bytes_of(work("W_FlTrig.plc")), 10);
  std::int16_t kind = 0;
  std::int32_t number = 0;
  EXPECT_EQ(trigger.enabled, 1);
  EXPECT_EQ(commonlib_W_spGetBitDev(trigger.trigger_device, &kind, &number), 0);
  // 22 is the event kind V, as in kMailTriggerEvent.
  EXPECT_EQ(kind, 22);
  // V10 is word 1, bit 0: 1 * 16 + 0 = 16.
  EXPECT_EQ(number, 16);
  const auto process = record_at<ProcessRecord>(bytes_of(work("W_FSRKFL.PLC")), 10);
  EXPECT_EQ(process.user_file, 1);
  EXPECT_EQ(process.action, kActionValueRow);
  EXPECT_EQ(process.item_count, 4);
  // Item 3 is the fourth of date, time, DT0 and DT1, so its number is "1".
  EXPECT_STREQ(process.items[3].device_number, "1");
  const auto users = bytes_of(work("W_USRFFL.PLC"));
  const auto user = record_at<UserFileDefinition>(users, user_file_offset(1));
  EXPECT_STREQ(user.file_name, "DEMO");
  EXPECT_EQ(user.field_count, 4);
  EXPECT_EQ(user.fields[2].type, field_type::kInteger);
  // A definition the demo does not use keeps its defaults: quantity 1, full event "-1" and all low
  // 16 bits of the display event set.
  const auto unused = record_at<UserFileDefinition>(users, user_file_offset(600));
  EXPECT_EQ(unused.record_quantity, 1);
  EXPECT_STREQ(unused.full_event, "-1");
  EXPECT_EQ(unused.display_event & 0xFFFF, 0xFFFF);

  // The interval timer pulses R20 every 10 s.
  const auto timer = record_at<IntervalRecord>(bytes_of(work("W_CycSet.plc")), 10);
  EXPECT_EQ(timer.running, 1);
  // Unary plus makes a copy, since the assertion takes its arguments by reference and a packed
  // field cannot be bound to one.
  EXPECT_EQ(+timer.interval_seconds, 10);  // a packed field: by value
  EXPECT_EQ(timer.output_form, 0);
  char text[COMMONLIB_DEVICE_TEXT_SIZE + 20] = {};
  // Turning kind and number back into text shows that the timer pulses R20.
  EXPECT_EQ(commonlib_K_Put_Device(text, timer.kind, timer.number), 0);
  EXPECT_STREQ(text, "R20");

  // Station 1 selected in block 0; relay row 1 of set 0.
  const auto units = bytes_of(work("W_PCUNIT.PLC"));
  // Only the first three bytes carry "2.8". This file does not have the 10-byte PLC head, so the
  // table above lists it without one.
  EXPECT_EQ(std::string(units.data(), 3), "2.8");
  const auto selection = record_at<StationSelectionBlock>(units, station_block_offset(0));
  EXPECT_EQ(selection.selected[1], 1);
  EXPECT_EQ(selection.selected[2], 0);
  const auto relays = bytes_of(work("W_RELAY.PLC"));
  EXPECT_EQ(record_at<RelayFileHead>(relays, 0).set_count, 65);
  const auto row1 = record_at<RelayEntry>(relays, relay_set_offset(0));
  EXPECT_EQ(row1.execute, 1);
  EXPECT_EQ(row1.first_word, 10);
  // Set 64 is the last of the 65 sets. An entry the demo leaves alone has execute 0, node 1 and
  // one word.
  const auto fresh = record_at<RelayEntry>(relays, relay_set_offset(64) + 599 * sizeof(RelayEntry));
  EXPECT_EQ(fresh.execute, 0);
  EXPECT_EQ(fresh.node, 1);
  EXPECT_EQ(fresh.word_count, 1);

  // The sheet: a word, a message, a contact, an event and a station state.
  const auto sheet = bytes_of(work("DEMO_Sheet1.DAT"));
  // A 32-byte head, then five 32-byte records, which matches the size 32 + 5 * 32 listed above.
  EXPECT_EQ(record_at<SheetDefinitionsHead>(sheet, 0).count, 5);
  std::vector<int> types;
  for (int i = 0; i < 5; ++i) {
    types.push_back(record_at<SheetDefinitionRecord>(sheet, 32 + i * 32).type);
  }
  EXPECT_EQ(types, (std::vector<int>{1, 1, 0, 3, 4}));
  const auto contact = record_at<SheetDefinitionRecord>(sheet, 32 + 2 * 32);
  EXPECT_EQ(contact.device[0], 'R');
  // The contact's number equals the timer's output number, so the sheet shows the relay that the
  // timer pulses.
  EXPECT_EQ(contact.number, timer.number);
}

// ---------------------------------------------------------------------------
// The program.

int run_mkwork(std::vector<std::string> args) {
  // The lambda runs in the child. execv replaces it, so 127 is returned only when exec fails.
  testsupport::Child child([&] {
    std::vector<char*> argv;
    const std::string program = testsupport::built_program("tavro-mkwork");
    // execv takes non-const pointers but does not change them; `args` is a by-value copy, so
    // data() is writable.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its output is not what is tested.
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execv(program.c_str(), argv.data());
    return 127;
  });
  // -1 when the child gave no exit status.
  return child.wait().value_or(-1);
}

TEST(MkworkProgramTest, WritesAFolderOnceAndOverItOnlyWhenForced) {
  ::setenv("PLCSUITE_INSTALL_DIR", testsupport::make_temp_dir("install").c_str(), 1);
  const fs::path folder = testsupport::test_root() / "demo";
  // The first run writes the folder. A second run on the same folder is refused with 1, and
  // --force writes over it.
  EXPECT_EQ(run_mkwork({folder.string()}), 0);
  EXPECT_TRUE(fs::exists(folder / "W_WRDCAL.PLC"));
  EXPECT_EQ(run_mkwork({folder.string()}), 1);
  EXPECT_EQ(run_mkwork({"--force", folder.string()}), 0);

  const struct {
    std::vector<std::string> args;
  } usage_errors[] = {{{}}, {{"--com", "16", "x"}}, {{"--com", "a", "x"}}, {{"--bogus", "x"}},
                      {{"a", "b"}}};
  // Each usage error exits 2: no folder, COM 16, a COM that is not a number, an unknown option,
  // and two folders.
  for (const auto& u : usage_errors) EXPECT_EQ(run_mkwork(u.args), 2);
}

// The readers take a work folder's settings file in any case: so does the
// check for a folder in use, and --force writes over that file rather
// than beside it, where the readers would take the exact name first.
TEST(MkworkProgramTest, ASettingsFileOfAnyCaseIsKeptOrForcedOverInPlace) {
  ::setenv("PLCSUITE_INSTALL_DIR", testsupport::make_temp_dir("install").c_str(), 1);
  const std::string users = "[TIME]\r\nDISPTIME=77\r\n";
  for (const std::string name : {"Tavro.ini", "tavro.ini", "TAVRO.INI"}) {
    SCOPED_TRACE(name);
    const fs::path folder = testsupport::make_temp_dir("inuse");
    testsupport::write_file(folder / name, users);
    EXPECT_EQ(run_mkwork({folder.string()}), 1);
    // A refused run leaves the folder holding only the user's file, under its own spelling.
    EXPECT_EQ(testsupport::names_in(folder), std::vector<std::string>{name});
    EXPECT_EQ(platform::profile::get_int(folder / "TAVRO.INI", "TIME", "DISPTIME", 0), 77);

    EXPECT_EQ(run_mkwork({"--force", folder.string()}), 0);
    const std::vector<std::string> names = testsupport::names_in(folder);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return platform::iequals(n, "TAVRO.INI"); }),
              1);
    EXPECT_TRUE(fs::exists(folder / name));
    // After --force the demo's value 10 replaces the user's 77. That file is still the only one
    // matching TAVRO.INI in any case, and it keeps its spelling.
    EXPECT_EQ(platform::profile::get_int(folder / "TAVRO.INI", "TIME", "DISPTIME", 0), 10);
  }
}

}  // namespace
