// ModemAll's and ModemIn's models on a work folder made by the fixture
// writer: the lowest waits of TAVRO.INI, the checks, paging, the relay
// settings and the station-registration tool.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "mkwork/work_folder.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "records/modem_codec.h"
#include "records/modem_texts.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"
#include "windows/modem_all.h"
#include "windows/modem_page.h"

namespace {

using namespace dialevents;
using editorshared::Answer;
using editorshared::ListModel;
using editorshared::StatusColour;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;

std::string cp932(const char* utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

// SetUp writes a full work folder with mkwork and loads the list, so each test starts from the
// fixture writer's W_Zeror.plc and TAVRO.INI.
class ModemForms : public testing::Test {
 protected:
  void SetUp() override {
    layout_.program_folder = editorshared_test::make_program_folder({});
    layout_.work_folder = testsupport::make_temp_dir("work");
    // An empty string from write_all means every file was written.
    ASSERT_EQ(mkwork::write_all(layout_), "");
    ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  }
  std::filesystem::path work_ini() const { return layout_.work_folder / "TAVRO.INI"; }
  // Message 2 of the exclamation table, the text a refused check puts up.
  std::string out_of_range() const {
    return session_.messages.text(editorshared::Table::exclamation, 2);
  }

  mkwork::Layout layout_;
  RecordingPrompts prompts_;
  FakeNeighbours neighbours_;
  editorshared::EditorSession session_{identity(), "Japanese", prompts_, neighbours_};
  NotifyStationTable stations_;
  ModemCodec codec_{stations_, cp932("無")};
  ListModel list_{codec_, list_setup(), session_};
};

TEST_F(ModemForms, MissingLowestWaitsAreWrittenAndBoundTheWaits) {
  ModemAllModel all(list_);
  // Loading writes any missing lowest wait to TAVRO.INI: 90 for the resend wait, 0 for the next.
  all.load();
  EXPECT_EQ(platform::profile::get_string(work_ini(), "Telephone", "ReWaitTime", ""), "90");
  EXPECT_EQ(platform::profile::get_string(work_ini(), "Telephone", "NextWaitTime", ""), "0");
  EXPECT_EQ(all.resend_range(), "(90 - 999)");
  EXPECT_EQ(all.next_range(), "(0 - 999)");
  // 89 is one below the resend lowest.
  all.fields.resend = "89";
  all.fields.next = "0";
  // The close asks about the change; answered no, the check refuses and puts focus on the resend
  // box.
  prompts_.answers = {Answer::no};
  EXPECT_FALSE(all.close());
  EXPECT_EQ(all.status().text, out_of_range());
  EXPECT_EQ(all.take_focus_request()->control, "txtDetail2");
  all.fields.resend = "90";
  // 90 is the lowest accepted value; the close stores the general record and sets change mode.
  EXPECT_TRUE(all.close());
  EXPECT_TRUE(list_.change_mode());
  const ModemGeneral g = general_of(list_.general());
  EXPECT_EQ(g.record.resend_wait, 90);
  EXPECT_EQ(g.record.call_gap, 0);
}

TEST_F(ModemForms, APresentLowestWaitIsKeptAndTheOtherWritten) {
  // A ReWaitTime already present becomes the resend lowest and is not rewritten.
  ASSERT_TRUE(platform::profile::write_string(work_ini(), "Telephone", "ReWaitTime", "30"));
  ModemAllModel all(list_);
  all.load();
  EXPECT_EQ(all.resend_lowest(), 30);
  EXPECT_EQ(all.next_lowest(), 0);
  EXPECT_EQ(platform::profile::get_string(work_ini(), "Telephone", "ReWaitTime", ""), "30");
  EXPECT_EQ(platform::profile::get_string(work_ini(), "Telephone", "NextWaitTime", ""), "0");
}

TEST_F(ModemForms, AFailedWriteOfTheLowestWaitsIsShownInRed) {
  // TAVRO.INI cannot grow beyond its size: the write fails.
  testsupport::Child child_process([&] {
    // With SIGXFSZ ignored, an over-limit write fails with an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit equals the INI's current size, so any write that grows it fails.
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(work_ini()));
    const rlimit limit{size, size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    ModemAllModel all(list_);
    all.load();
    // Each nonzero return names the check that failed; 0 means all passed.
    if (all.status().colour != StatusColour::red) return 1;
    if (all.status().text.find("subGetEnviron") == std::string::npos) return 2;
    // After the failed write the range still shows the default lowest of 90.
    return all.resend_range() == "(90 - 999)" ? 0 : 3;
  });
  EXPECT_EQ(child_process.wait(30000), 0);
}

TEST_F(ModemForms, TheOverallChecksRunWhateverTheSwitches) {
  const struct {
    const char* name;
    int box;  // 0-2 a trigger, 3 the register
    const char* text;
    const char* focus;  // nullptr: taken
  } cases[] = {
      {"V1000 switched off", 0, "1000", "txtDevice0"}, {"V99F", 1, "99F", nullptr},
      {"empty trigger is V0", 2, "", nullptr},         {"DT above its largest", 3, "9999", nullptr},
      {"empty register is DT0", 3, "", nullptr},
  };
  // Each case opens a new form on the one list, so a record stored by one case is what the next
  // loads.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModemAllModel all(list_);
    all.load();
    if (c.box < 3) {
      // The trigger is switched off, yet its text is still checked.
      all.fields.trigger_on[c.box] = false;
      all.fields.trigger[c.box] = c.text;
    } else {
      all.fields.read_register = c.text;
    }
    // Changing retry makes the close check and store; answering no keeps the form open when a
    // check refuses.
    all.fields.retry = "1";  // a change
    prompts_.answers = {Answer::no};
    const bool closed = all.close();
    // Only a refused value keeps the form open, with focus on its box.
    EXPECT_EQ(closed, c.focus == nullptr);
    if (!closed) {
      EXPECT_EQ(all.take_focus_request()->control, c.focus);
    }
  }
  // The last stored record shows an empty register saved as DT0 and an empty trigger as V0.
  const ModemGeneral g = general_of(list_.general());
  EXPECT_EQ(g.register_text, "DT0");
  EXPECT_EQ(g.end_text, "V0");
}

TEST_F(ModemForms, ClosingUnchangedOrDiscardedLeavesTheRecordAndTheFlag) {
  const std::string before = list_.general();
  ModemAllModel unchanged(list_);
  unchanged.load();
  // An unchanged form closes without asking and leaves change mode off.
  EXPECT_TRUE(unchanged.close());
  EXPECT_FALSE(list_.change_mode());
  ModemAllModel discarded(list_);
  discarded.load();
  discarded.fields.trigger[0] = "1000";
  // Yes discards the refused change, so neither the record nor the flag moves.
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(discarded.close());
  EXPECT_FALSE(list_.change_mode());
  EXPECT_EQ(list_.general(), before);
}

TEST_F(ModemForms, ASitesDevicesAreCheckedWhateverTheSwitches) {
  const struct {
    const char* name;
    int box;  // 0, 1 the triggers, 2 the contact, 3 the event
    const char* text;
    const char* focus;  // nullptr: taken
    std::int16_t number;
  } cases[] = {
      {"99F", 0, "99F", nullptr, 1599},           {"100", 1, "100", nullptr, 160},
      {"1000", 0, "1000", "txtDevice0", 0},       {"A0", 1, "A0", "txtDevice1", 0},
      {"empty is 0", 3, "", nullptr, 0},          {"contact 1F", 2, "1F", nullptr, 31},
      {"event 1000", 3, "1000", "txtDevice3", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModemPage page(list_, 0, codec_, contact_devices());
    page.load();
    ModemFields& f = page.fields;
    f.trigger_on = {false, false};
    f.contact_on = false;
    f.event_on = false;
    // Boxes 0 and 1 are the triggers, 2 the contact number and 3 the event number.
    std::string& box = c.box < 2    ? f.trigger[c.box]
                       : c.box == 2 ? f.contact_number
                                    : f.event_number;
    box = c.text;
    page.page_down();
    if (c.focus == nullptr) {
      EXPECT_EQ(page.item(), 1u);
      const ModemEntryRecord r = entry_record(list_.record(0));
      const settingsfiles::SettingTrigger& t = c.box == 0   ? r.once
                                               : c.box == 1 ? r.always
                                               : c.box == 2 ? r.notify_contact
                                                            : r.notify_event;
      // The stored number follows the typed text, e.g. "1F" gives 31 and "99F" 1599; the flag is 0
      // since the box was switched off.
      EXPECT_EQ(t.number, c.number);
      EXPECT_EQ(t.flag, 0);
    } else {
      EXPECT_EQ(page.item(), 0u);
      EXPECT_EQ(page.status().text, out_of_range());
      EXPECT_EQ(page.take_focus_request()->control, c.focus);
      prompts_.answers = {Answer::yes};
      EXPECT_TRUE(page.close());
    }
  }
}

TEST_F(ModemForms, PagingStoresThePageAndItsStationsAlsoAtTheEnds) {
  ModemPage first(list_, 0, codec_, contact_devices());
  first.load();
  first.fields.stations[3] = 1;
  first.fields.trigger_on[0] = false;  // toggling a switch is a change
  first.page_up();
  EXPECT_EQ(first.item(), 0u);
  EXPECT_EQ(first.status().text, session_.messages.text(editorshared::Table::information, 2));
  // The station flag reaches the codec's table row 0, and the switch change reaches the list's
  // record.
  EXPECT_EQ(stations_.rows[0][3], 1);
  EXPECT_EQ(entry_record(list_.record(0)).once.flag, 0);
  EXPECT_TRUE(first.close());
  EXPECT_TRUE(list_.change_mode());

  ModemPage last(list_, 63, codec_, contact_devices());
  last.load();
  last.fields.telephone = "0,1-2.3";
  // From the last line, paging down also stores and stays, with information message 3.
  last.page_down();
  EXPECT_EQ(last.item(), 63u);
  EXPECT_EQ(last.status().text, session_.messages.text(editorshared::Table::information, 3));
  EXPECT_EQ(std::string(entry_record(list_.record(63)).phone, 7), "0,1-2.3");
}

TEST_F(ModemForms, TheRelaySettingsOpenOnTheSitesNetwork) {
  {
    // netsetup is missing: the error in red.
    ModemPage page(list_, 4, codec_, contact_devices());
    page.load();
    page.open_relay_settings();
    EXPECT_EQ(page.status().colour, StatusColour::red);
    EXPECT_NE(page.status().text.find("cmdDetail_Click"), std::string::npos);
  }
  const auto log = testsupport::make_temp_dir("picker") / "log";
  setenv("EDITOR_TEST_PICKER_LOG", log.c_str(), 1);
  editorshared_test::make_program_folder({}, true);
  // A session with the bound neighbours, so the page starts the real picker rather than the fake.
  editorshared::EditorSession session{identity(), "Japanese", prompts_,
                                      editorshared::bound_neighbours()};
  ListModel list(codec_, list_setup(), session);
  ASSERT_EQ(list.load(), ListModel::Loaded::shown);
  {
    ModemPage page(list, 4, codec_, contact_devices());
    page.load();
    page.open_relay_settings();
    EXPECT_EQ(page.status().text, "");
  }
  EXPECT_EQ(testsupport::read_file(log), "5 2 " + list.caption() + "\n");
  unsetenv("EDITOR_TEST_PICKER_LOG");
}

TEST_F(ModemForms, TheStationToolStartsWithTheConnectionNumber) {
  ModemPage page(list_, 4, codec_, contact_devices());
  page.load();
  // Not installed: the error in red.
  page.start_station_tool();
  EXPECT_EQ(page.status().colour, StatusColour::red);
  EXPECT_NE(page.status().text.find("cmdLocal_Click"), std::string::npos);

  const auto log = testsupport::make_temp_dir("unitreg") / "arguments";
  const auto tool = layout_.program_folder / "unitreg";
  // The script writes a .part file and renames it, so the log appears only once complete.
  testsupport::write_file(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + log.string() +
                                    ".part\"\nmv \"" + log.string() + ".part\" \"" + log.string() +
                                    "\"\n");
  // owner_all makes the script executable.
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  page.start_station_tool();
  EXPECT_EQ(page.status().text, "");
  // The tool is not waited for, so the test polls for the log for up to 30 seconds.
  ASSERT_TRUE(testsupport::eventually([&] { return std::filesystem::exists(log); }, 30000));
  EXPECT_EQ(testsupport::read_file(log), "-5\n");
}

}  // namespace
