// The definition list of the main window and the definition dialog's page:
// the cells, the first start, Copy and Paste, Save and leaving, the checks
// in their order, paging, and the address fields.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "mailedit_world.h"
#include "model/address_list.h"
#include "model/definition_list.h"
#include "model/definition_page.h"
#include "model/edit_texts.h"
#include "model/editor_start.h"
#include "testsupport/child.h"

namespace {

namespace fs = std::filesystem;
using mailedit::DefinitionList;
using mailedit::DefinitionPage;
using mailedit::edit_text;
using mailedit_test::EditorWorld;
using mailui::Answer;
using mailui::ScriptedPrompts;

// With no definitions file, start_editor reports 0 and builds kMailDefinitionCount default
// definitions, each with its number in column 0. Nothing is written and the changed flag is off.
TEST(EditorStart, WithoutTheFileGivesOneHundredNumberedDefaults) {
  EditorWorld world;
  fs::remove(world.work / kMailDataFileName);
  auto start = mailedit::start_editor(world.work.string());
  ASSERT_EQ(start.message, 0);
  ASSERT_TRUE(start.list);
  EXPECT_EQ(start.folder, world.folder());
  EXPECT_FALSE(start.list->execute_mail());
  EXPECT_EQ(start.list->array().GetSize(), kMailDefinitionCount);
  for (int number : {1, 7, 100}) {
    const auto cells = start.list->cells(number);
    char expected[8];
    // "%3d" right-aligns the number in three characters: 7 gives "  7" and 100 gives "100", which
    // fits the 8-byte buffer with its terminator.
    std::snprintf(expected, sizeof expected, "%3d", number);
    EXPECT_EQ(cells[0], expected);
    EXPECT_EQ(cells[2], "M0");
    EXPECT_EQ(cells[17], "1   R0");
    EXPECT_EQ(cells[18], "V0");
    EXPECT_FALSE(start.list->definition(number).GetExecute());
  }
  EXPECT_FALSE(fs::exists(world.work / kMailDataFileName));  // nothing written until Save
  EXPECT_FALSE(start.list->changed());
}

// Each case writes its bytes and, for one case, clears the mode bits. start_editor must give the
// case's message and a list only when that message is 0, and the file must keep its bytes.
TEST(EditorStart, EndsOnAFileItCannotUseAndLeavesItAlone) {
  EditorWorld world;
  const fs::path file = world.work / kMailDataFileName;
  const std::string good = testsupport::read_file(file);
  struct Case {
    const char* what;
    std::string bytes;
    bool unreadable;
    int message;
  } cases[] = {
      {"the fixture's file", good, false, 0},
      {"not a definitions file", "XYZ" + good.substr(3), false, mailedit::kTextMailFileDiffers},
      {"cut short", good.substr(0, good.size() / 2), false, mailedit::kTextMailFileRead},
      {"there but unreadable", good, true, mailedit::kTextMailFileRead},
  };
  for (const Case& c : cases) {
    testsupport::write_file(file, c.bytes);
    if (c.unreadable) ::chmod(file.c_str(), 0);
    // If access still grants read after chmod 0, the process is root; the start is skipped, as it
    // would read the file.
    const bool can_read_anyway = c.unreadable && ::access(file.c_str(), R_OK) == 0;  // root
    if (!can_read_anyway) {
      const auto start = mailedit::start_editor(world.work.string());
      EXPECT_EQ(start.message, c.message) << c.what;
      EXPECT_EQ(start.list.has_value(), c.message == 0) << c.what;
    }
    ::chmod(file.c_str(), 0600);
    // Read permission is restored by now, so the comparison checks that start_editor never rewrote
    // the file.
    EXPECT_EQ(testsupport::read_file(file), c.bytes) << c.what;
  }
  // An empty work folder path is refused before any file is read.
  EXPECT_EQ(mailedit::start_editor("").message, mailedit::kTextNoWorkFolder);
}

// definition_cells renders one definition as the list's text columns. Boolean settings show Yes or
// No, a trigger event 5 shows as V5, and the relay arguments 3, 2 and 0x1F show as "3   Y1F" in
// column 17.
TEST(DefinitionList, CellsFollowTheirFlags) {
  CMailData d = mailedit::default_definition(12);
  d.SetComment("pump");
  d.SetTriggerKind(kMailTriggerEvent);
  d.SetTriggerNo(5);
  d.SetCellData(true);
  d.SetSheetName("Sheet1");
  d.SetCellArea("A1", "IV65536");
  d.SetAttachBook(0, true);
  d.SetAttachBook(1, true);
  d.SetAttachFile(true, "/data/a.csv");
  d.SetInformRelay(true);
  d.SetRelayDevice(3, 2, 0x1F);
  d.SetInformEvent(false);
  auto cells = mailedit::definition_cells(d);
  const std::pair<int, std::string> on[] = {{0, " 12"}, {1, "pump"}, {2, "V5"}, {8, "Yes"}, {9, "Sheet1"},
                                            {10, "A1"}, {11, "IV65536"}, {12, "Yes"}, {13, "Yes"}, {14, "Yes"},
                                            {15, "/data/a.csv"}, {16, "No"}, {17, "3   Y1F"}, {18, "No"}};
  for (const auto& [column, text] : on) EXPECT_EQ(cells[static_cast<std::size_t>(column)], text) << column;
  // A flag gone off empties the cells that depend on it.
  d.SetCellData(false);
  d.SetAttachBook(0, false);
  d.SetAttachFile(false, "/data/a.csv");
  d.SetInformRelay(false);
  cells = mailedit::definition_cells(d);
  for (int column : {9, 10, 11, 13, 15}) EXPECT_EQ(cells[static_cast<std::size_t>(column)], "") << column;
  EXPECT_EQ(cells[17], "No");
  // Every column title number must map to a non-empty text.
  for (std::size_t i = 0; i < mailedit::kColumns.size(); ++i) {
    EXPECT_FALSE(edit_text(mailedit::kColumns[i].title).empty()) << i;
  }
}

// copy keeps definition 3 as saved contents, and paste writes them into 7 under number 7 and marks
// the list changed. clear asks with the number in its text and, on yes, resets the definition but
// keeps its number.
TEST(DefinitionList, CopyPasteClearAndTheChangedFlag) {
  DefinitionList list(CMailDataArray(), false);
  CMailData three = list.definition(3);
  three.SetComment("from three");
  three.SetSubject("level high");
  list.store(three);
  EXPECT_FALSE(list.has_saved_contents());
  list.copy(3);
  ASSERT_TRUE(list.has_saved_contents());
  list.paste(7);
  const CMailData seven = list.definition(7);
  EXPECT_EQ(seven.GetNumber(), 7);
  EXPECT_EQ(seven.GetComment(), "from three");
  EXPECT_EQ(seven.GetSubject(), "level high");
  EXPECT_TRUE(list.changed());

  ScriptedPrompts prompts;
  prompts.answers = {Answer::no, Answer::yes};
  list.clear(7, prompts);
  EXPECT_EQ(list.definition(7).GetComment(), "from three");
  list.clear(7, prompts);
  EXPECT_EQ(list.definition(7).GetComment(), "");
  EXPECT_EQ(list.definition(7).GetNumber(), 7);
  EXPECT_EQ(prompts.shown[0], "May I initialize No.7   Data?");
  list.paste(8);  // Clear leaves the saved contents
  EXPECT_EQ(list.definition(8).GetComment(), "from three");

  DefinitionList rows(CMailDataArray(), false);
  // Setting the execute box to the value it already has is no change; turning it on is one.
  rows.set_row_execute(4, false);
  EXPECT_FALSE(rows.changed());
  rows.set_row_execute(4, true);
  EXPECT_TRUE(rows.changed());
  EXPECT_TRUE(rows.definition(4).GetExecute());
  // Box 1130 alone is a change too.
  DefinitionList box(CMailDataArray(), false);
  box.set_execute_mail(true);
  EXPECT_TRUE(box.changed());
}

// may_close asks nothing when nothing has changed, including right after a successful save. save
// writes the execute flag and every definition, then clears the changed flag.
TEST(DefinitionList, SaveAndLeaving) {
  EditorWorld world;
  auto start = mailedit::start_editor(world.work.string());
  ASSERT_TRUE(start.list);
  DefinitionList& list = *start.list;
  ScriptedPrompts prompts;
  EXPECT_TRUE(list.may_close(world.folder(), prompts));  // nothing changed: no question
  EXPECT_TRUE(prompts.shown.empty());

  list.set_execute_mail(true);
  CMailData d = list.definition(2);
  d.SetComment("saved");
  list.store(d);
  list.mark_changed();
  ASSERT_EQ(list.save(world.folder(), prompts), kWriteMailDataOk);
  EXPECT_FALSE(list.changed());
  EXPECT_TRUE(list.may_close(world.folder(), prompts));  // right after Save: no question
  EXPECT_TRUE(prompts.shown.empty());
  bool execute = false;
  CMailDataArray read;
  std::string version;
  ASSERT_EQ(ReadMailDataFile(world.folder(), execute, read, version), kReadMailDataOk);
  EXPECT_TRUE(execute);
  // Definition numbers start at 1 and the array at 0, so definition 2 is at index 1.
  EXPECT_EQ(read.GetAt(1).GetComment(), "saved");

  // A failed save is shown and keeps the flag; so do Cancel and a failed
  // save from the question.
  list.mark_changed();
  // A subfolder that does not exist, so writing there fails.
  const std::string gone = world.folder() + "gone/";
  EXPECT_NE(list.save(gone, prompts), kWriteMailDataOk);
  EXPECT_TRUE(list.changed());
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_NE(prompts.shown[0].find("not saved"), std::string::npos);
  struct Case {
    Answer answer;
    std::string folder;
    bool closes;
  } cases[] = {{Answer::cancel, world.folder(), false},
               {Answer::yes, gone, false},
               {Answer::no, world.folder(), true},
               {Answer::yes, world.folder(), true}};
  // Each case begins with the save-changes question. Cancel stays open, yes with a failing folder
  // stays open, no closes, and yes with a good folder saves and closes, which leaves the flag off.
  for (const Case& c : cases) {
    ScriptedPrompts asked;
    asked.answers = {c.answer};
    EXPECT_EQ(list.may_close(c.folder, asked), c.closes);
    ASSERT_FALSE(asked.shown.empty());
    EXPECT_EQ(asked.shown[0], edit_text(mailedit::kTextSaveChanges));
  }
  EXPECT_FALSE(list.changed());
}

// A page over 100 defaults with the fixture's device list.
struct PageRig {
  EditorWorld world;
  CMailDataArray array;
  PageRig() {
    for (int n = 1; n <= kMailDefinitionCount; ++n) array.Add(mailedit::default_definition(n));
  }
};

// The fixture's device file gives three relay devices, Y, R of kind 1, and L. Overwriting the file
// without that section leaves none. The message file is copied from beside the test program so
// missing_devices_text can load its text, which names the device file.
TEST(DefinitionPage, DevicesComeFromTheSendMailSection) {
  EditorWorld world;
  const auto devices = mailedit::load_relay_devices();
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].name, "Y");
  EXPECT_EQ(devices[1].name, "R");
  EXPECT_EQ(devices[1].kind, 1);
  EXPECT_EQ(devices[2].name, "L");
  // Without the section: none, and the general message's line 281.
  testsupport::write_file(world.program / "W_vDevInfo.ini", "[AllDevice]\r\nbitcnt=1\r\nbit0=R\r\n");
  fs::copy_file(fs::path(testsupport::built_program("mailedit_tests")).parent_path() / "P_EANOTH.MSG",
                world.program / "P_EANOTH.MSG");
  EXPECT_TRUE(mailedit::load_relay_devices().empty());
  EXPECT_NE(mailedit::missing_devices_text().find("W_vDevInfo.ini"), std::string::npos);
}

// A reference is one or two uppercase column letters no later than IV, then a row from 1 to 65536
// with no leading zero and nothing after it. A0, IW1, A65537, a1, A01 and A1B each break one of
// these rules.
TEST(DefinitionPage, CellReferences) {
  for (const char* good : {"A1", "AB12", "IV65536", "HZ9", "Z100"}) EXPECT_TRUE(mailedit::is_cell_reference(good)) << good;
  for (const char* bad : {"A0", "AB0", "IW1", "JA1", "A65537", "1A", "ABC1", "", "A", "A01", "a1", "A1B"}) {
    EXPECT_FALSE(mailedit::is_cell_reference(bad)) << bad;
  }
}

// Every check fails at once. Each pass, check_controls reports only the first failure, with its
// text and control id. page_down refuses, puts that text on the message line and stays on page 5,
// and the fix then brings the next check forward: sheet, start cell, end cell, attachments,
// trigger, relay, event.
TEST(DefinitionPage, ChecksRunInOrderAndStopAtTheFirst) {
  PageRig rig;
  DefinitionPage page(rig.array, 5, mailedit::load_relay_devices());
  // Every check failing at once: each fix brings the next one forward.
  auto& f = page.form();
  f.cell_data = true;
  f.sheet_name = "";
  f.start_cell = "A0";
  f.end_cell = "IW1";
  f.attach_file = true;
  f.attach_names = "";
  f.trigger_no = "";
  f.inform_relay = true;
  f.relay_no = "99999";
  f.inform_event = true;
  f.event_no = "X";
  struct Step {
    int message;
    int control;
    std::function<void(mailedit::PageForm&)> fix;
  } steps[] = {
      {mailedit::kTextSheetName, mailedit::kIdSheetName, [](auto& f) { f.sheet_name = "Sheet1"; }},
      {mailedit::kTextCellError, mailedit::kIdStartCell, [](auto& f) { f.start_cell = "B2"; }},
      {mailedit::kTextCellError, mailedit::kIdEndCell, [](auto& f) { f.end_cell = "C3"; }},
      {mailedit::kTextAttachFile, mailedit::kIdAttachNames, [](auto& f) { f.attach_names = "/a.csv"; }},
      {mailedit::kTextOutOfRange, mailedit::kIdTriggerNo, [](auto& f) { f.trigger_no = "10"; }},
      {mailedit::kTextOutOfRange, mailedit::kIdRelayNo, [](auto& f) { f.relay_no = "10F"; }},
      {mailedit::kTextOutOfRange, mailedit::kIdEventNo, [](auto& f) { f.event_no = "7"; }},
  };
  for (const Step& step : steps) {
    const auto check = page.check_controls();
    EXPECT_EQ(check.message, step.message);
    EXPECT_EQ(check.control, step.control);
    EXPECT_FALSE(page.page_down());
    EXPECT_EQ(page.message_line(), edit_text(step.message));
    EXPECT_EQ(page.number(), 5);
    step.fix(f);
  }
  EXPECT_EQ(page.check_controls().message, 0);
  // Once every check passes, exit stores the page into index 4 and clears the message line.
  ASSERT_TRUE(page.exit());
  EXPECT_EQ(page.message_line(), "");
  const CMailData stored = rig.array.GetAt(4);
  // Relay texts are word digits and a bit digit: M10 is word 1, bit 0.
  EXPECT_EQ(stored.GetTriggerNo(), 16);
  EXPECT_EQ(stored.GetRelayDevice().number, 10 * 16 + 15);
  // A new page over the stored definition renders the same numbers back as the texts typed.
  DefinitionPage again(rig.array, 5, mailedit::load_relay_devices());
  EXPECT_EQ(again.form().trigger_no, "10");
  EXPECT_EQ(again.form().relay_no, "10F");
  EXPECT_EQ(stored.GetEventNo(), 7);
  EXPECT_EQ(stored.GetCell(1), "C3");
}

// page_up and page_down move between definitions and keep edited pages in page_list. The array is
// written only by exit, and only the first page is without page up.
TEST(DefinitionPage, PagingKeepsChangesUntilExit) {
  PageRig rig;
  DefinitionPage page(rig.array, 2, mailedit::load_relay_devices());
  EXPECT_TRUE(page.page_up_enabled());
  page.form().comment = "changed on two";
  ASSERT_TRUE(page.page_up());
  EXPECT_EQ(page.number(), 1);
  EXPECT_FALSE(page.page_up_enabled());
  EXPECT_EQ(rig.array.GetAt(1).GetComment(), "");  // not stored before Exit
  ASSERT_TRUE(page.page_down());
  EXPECT_EQ(page.form().comment, "changed on two");
  // Leaving unchanged pages adds nothing.
  ASSERT_TRUE(page.page_down());
  ASSERT_TRUE(page.page_up());
  // Only page 2 was edited, so page_list holds one entry.
  EXPECT_EQ(page.page_list().size(), 1u);
  ASSERT_TRUE(page.exit());
  EXPECT_EQ(rig.array.GetAt(1).GetComment(), "changed on two");
  EXPECT_EQ(rig.array.GetAt(2).GetComment(), "");

  // Page 100 is the last definition, so page down is disabled.
  DefinitionPage last(rig.array, 100, {});
  EXPECT_FALSE(last.page_down_enabled());
}

// A default definition has an M trigger, which turns inform_relay on and disables its box.
// Choosing trigger 1 enables the box and keeps the value, and going back to trigger 0 turns it on
// again.
TEST(DefinitionPage, TriggerMKeepsTheInformingRelayInUse) {
  PageRig rig;
  CMailData d = rig.array.GetAt(0);
  d.SetInformRelay(false);
  rig.array.SetAt(0, d);
  DefinitionPage page(rig.array, 1, mailedit::load_relay_devices());
  EXPECT_TRUE(page.form().inform_relay);  // an M trigger uses it
  EXPECT_FALSE(page.relay_box_enabled());
  page.choose_trigger(1);
  EXPECT_TRUE(page.relay_box_enabled());
  EXPECT_TRUE(page.form().inform_relay);  // "V" leaves it as it was
  page.form().inform_relay = false;
  EXPECT_FALSE(page.relay_fields_enabled());
  page.choose_trigger(0);
  EXPECT_TRUE(page.form().inform_relay);
}

// ParseAddressList splits on semicolons and skips empty entries. The name is the text before the
// first '<', and from there on the rest is the address with its brackets, so "x<y>z<w>" gives x
// and "<y>z<w>". BuildAddressList ends every entry with a semicolon.
TEST(DefinitionPage, AddressFieldsRoundTripThroughTheBook) {
  struct Case {
    std::string field;
    std::vector<std::string> names;
    std::vector<std::string> addresses;
    std::string rebuilt;
  } cases[] = {
      {"Plant Office<office@example.com>;ops@example.com", {"Plant Office", ""},
       {"<office@example.com>", "ops@example.com"}, "Plant Office<office@example.com>;ops@example.com;"},
      {"", {}, {}, ""},
      {"a@b;;c@d;", {"", ""}, {"a@b", "c@d"}, "a@b;c@d;"},
      {"x<y>z<w>", {"x"}, {"<y>z<w>"}, "x<y>z<w>;"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names, addresses;
    mailedit::ParseAddressList(c.field, names, addresses);
    EXPECT_EQ(names, c.names) << c.field;
    EXPECT_EQ(addresses, c.addresses) << c.field;
    EXPECT_EQ(mailedit::BuildAddressList(names, addresses), c.rebuilt) << c.field;
  }
  // Names the field cannot hold bare are quoted; bare addresses gain brackets.
  EXPECT_EQ(mailedit::BuildAddressList({"Ops; Night", "Ann", ""}, {"n@x", "a@x", "b@x"}),
            "\"Ops; Night\"<n@x>;Ann<a@x>;b@x;");

  // address_picks exposes the To and Cc fields as pick lists. set_address_picks rebuilds both
  // fields from them, so To gains its trailing semicolon and Cc receives the new Boss entry.
  PageRig rig;
  DefinitionPage page(rig.array, 3, {});
  page.form().to = "Plant Office<office@example.com>;ops@example.com";
  auto picks = page.address_picks();
  picks.names[1].push_back("Boss");
  picks.addresses[1].push_back("boss@example.com");
  page.set_address_picks(picks);
  EXPECT_EQ(page.form().to, "Plant Office<office@example.com>;ops@example.com;");
  EXPECT_EQ(page.form().cc, "Boss<boss@example.com>;");
}

// add_attachments appends names joined by semicolons while the field stays within its limit. A
// name that would pass it is refused with one message, and the field is left unchanged.
TEST(DefinitionPage, ReferenceAppendsWithinTheLimit) {
  PageRig rig;
  DefinitionPage page(rig.array, 1, {});
  ScriptedPrompts prompts;
  EXPECT_TRUE(page.add_attachments({"/a.csv", "/b.csv"}, prompts));
  EXPECT_TRUE(page.add_attachments({"/c.csv"}, prompts));
  EXPECT_EQ(page.form().attach_names, "/a.csv;/b.csv;/c.csv");
  EXPECT_FALSE(page.add_attachments({"/" + std::string(600, 'x')}, prompts));
  EXPECT_EQ(page.form().attach_names, "/a.csv;/b.csv;/c.csv");
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0], edit_text(mailedit::kTextAttachTooLong));
}

}  // namespace
