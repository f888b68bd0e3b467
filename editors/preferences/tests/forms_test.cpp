// The option, modem reception and 65-or-more forms' models.
#include <gtest/gtest.h>

#include "prefedit_testing.h"
#include "testsupport/wait.h"
#include "windows/sub_forms.h"

namespace prefedit_test {
namespace {

using namespace prefedit;
using editorshared::StatusColour;
using editorshared::Table;

// Tests the option, reception and 65-or-more form models against one shared preferences record,
// which a test may change before it builds a model. Each model is built from the session, a
// caption and the record, and is edited through its own public fields. It writes into the record
// only when ok() is called, so a model that goes out of scope without ok() leaves the record as it
// was. A failed check leaves a status text and colour, and may leave a focus request naming the
// box to go back to, which is read through take_focus_request().
class FormsTest : public PrefeditFixture {
 protected:
  // Built by a lambda so every test starts from the same non-default values; dbl_click 1 and
  // read_command 2 let a test tell whether ok() wrote a box back or a box kept its value.
  PreferencesRecord record_ = [] {
    PreferencesRecord r;
    r.dbl_click = 1;
    r.shift_jis_reverse = 1;
    r.read_command = 2;
    r.rec_event = "10";
    r.rec_time = 5;
    r.relay_flag = 1;
    r.in_relay = "R0";
    r.event_flag = 1;
    r.in_event = "0";
    r.in_device = "0";
    return r;
  }();
};

TEST_F(FormsTest, OptionsGoBackOnOkOnlyAndTheHiddenBoxKeepsItsValue) {
  {
    OptionModel options(session_, "c", record_);
    EXPECT_FALSE(options.byte_swap_shown());  // an English build
    // Zeroing every box here must not reach record_, because ok() is never called; the check after
    // the scope shows this.
    options.values.fill(0);
    // Cancel: the form goes without handing anything back.
  }
  EXPECT_EQ(record_.dbl_click, 1);
  OptionModel options(session_, "c", record_);
  // values[8] shows 2, the stored read_command and the only field set to 2, even though
  // byte_swap_shown() is false in this build.
  EXPECT_EQ(options.values[8], 2);  // shown as stored
  options.values[0] = 0;
  options.values[3] = 1;
  // values[0] becomes dbl_click 0 and values[3] becomes toolbar 1, while untouched boxes, the
  // hidden one among them, hand back shift_jis_reverse 1 and read_command 2 unchanged.
  options.ok();
  EXPECT_EQ(record_.dbl_click, 0);
  EXPECT_EQ(record_.toolbar, 1);
  EXPECT_EQ(record_.shift_jis_reverse, 1);
  EXPECT_EQ(record_.read_command, 2);
}

TEST_F(FormsTest, TheReceptionWaitShowsAsStored) {
  const struct {
    std::int16_t stored;
    bool automatic;
    int shown;
    std::int16_t back;
  } cases[] = {{0, true, 5, 0}, {31, false, 31, 31}, {95, false, 95, 95}, {7, false, 7, 7}};
  // A stored 0 loads as automatic with 5 minutes shown, and ok() writes 0 back; other values show
  // and go back as stored. The list has 44 items when 31 is stored and 43 otherwise.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    record_.rec_time = c.stored;
    ModemModel modem(session_, "c", record_);
    EXPECT_EQ(modem.automatic, c.automatic);
    EXPECT_EQ(modem.minutes, c.shown);
    EXPECT_EQ(modem.items().size(), c.stored == 31 ? 44u : 43u);
    ASSERT_TRUE(modem.ok());
    EXPECT_EQ(record_.rec_time, c.back);
  }
  // The switch cleared hands back the list's value.
  record_.rec_time = 0;
  ModemModel modem(session_, "c", record_);
  // A model that loaded 0 shows 5 minutes, so clearing the switch makes ok() store 5 instead of 0.
  modem.automatic = false;
  ASSERT_TRUE(modem.ok());
  EXPECT_EQ(record_.rec_time, 5);
}

TEST_F(FormsTest, TheReceptionEventIsChecked) {
  const struct {
    const char* event;
    int result;
    std::size_t message;
  } cases[] = {{"99F", 0, 0}, {"640", 0, 0}, {"A00", -3, msg::kOutOfRange},
               {"", -2, msg::kNoData}, {"1000", -3, msg::kOutOfRange}};
  // 99F and 640 pass; A00 and the four-digit 1000 give -3 with kOutOfRange, and an empty text
  // gives -2 with kNoData. Each failure shows its exclamation-table text and asks for focus on
  // txtDB0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    ModemModel modem(session_, "c", record_);
    modem.automatic = true;  // checked whatever the switch
    modem.event = c.event;
    EXPECT_EQ(modem.check(), c.result);
    if (c.result != 0) {
      EXPECT_EQ(modem.status().text, text(Table::exclamation, c.message));
      EXPECT_EQ(modem.take_focus_request()->control, "txtDB0");
    }
  }
}

TEST_F(FormsTest, The65OrMoreChecksRunWhateverTheSwitches) {
  const struct {
    const char* letter;
    const char* relay;
    const char* event;
    const char* reg;
    int result;
    const char* focus;  // nullptr: stays (switched off)
  } cases[] = {
      {"R", "886F", "0", "0", 0, ""},       {"L", "639F", "0", "0", 0, ""},
      {"Y", "511F", "99F", "0", 0, ""},     {"R", "9000", "0", "0", -3, nullptr},
      {"R", "8870", "0", "0", -3, nullptr}, {"L", "6400", "0", "0", -3, nullptr},
      {"Y", "5120", "0", "0", -3, nullptr}, {"R", "0", "A00", "0", -4, nullptr},
      {"R", "0", "0", "12A", -5, "txtDB2"}, {"R", "0", "0", "99999", -5, "txtDB2"},
      {"R", "", "0", "0", -2, nullptr},     {"R", "0", "0", "", -2, "txtDB2"},
  };
  // Relay and event are switched off, yet check() still tests every field. The relay limit depends
  // on the letter (886F for R, 639F for L, 511F for Y), and one past it gives -3. A bad event
  // gives -4, a bad register -5, and an empty relay or register -2. Only the register cases ask
  // for focus (txtDB2); every failure turns the status red.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.letter) + c.relay + " V" + c.event + " DT" + c.reg);
    Modem65Model sites(session_, "c", record_);
    sites.relay_on = false;
    sites.event_on = false;
    sites.letter = c.letter;
    sites.relay = c.relay;
    sites.event = c.event;
    sites.register_ = c.reg;
    EXPECT_EQ(sites.check(), c.result);
    const auto focus = sites.take_focus_request();
    if (c.result != 0) {
      EXPECT_EQ(sites.status().colour, StatusColour::red);
      // A missing request reads as <stays>, so a nullptr case asserts that no focus request was
      // made at all.
      EXPECT_EQ(focus ? focus->control : "<stays>", c.focus ? c.focus : "<stays>");
    }
  }
}

TEST_F(FormsTest, AStoredContactOfAnotherDeviceShowsAndStaysAsStored) {
  const struct {
    const char* stored;
    const char* letter;
    const char* relay;
  } cases[] = {{"R0", "R", "0"}, {"", "L", "0"}, {"R", "L", "0"}, {"X10", "X", "10"}};
  // in_relay splits into a letter and the digits after it: R0 loads as R 0, an empty value or a
  // bare R loads as L 0, and X10 keeps its X.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    record_.in_relay = c.stored;
    Modem65Model sites(session_, "c", record_);
    EXPECT_EQ(sites.letter, c.letter);
    EXPECT_EQ(sites.relay, c.relay);
  }
  record_.in_relay = "X10";
  Modem65Model sites(session_, "c", record_);
  // The list offers L, R and Y; the stored X shows marked as not offered.
  std::vector<std::string> items;
  for (std::size_t i = 0; i < sites.letters().size(); ++i) items.push_back(sites.letter_item(i));
  // The letter that is not offered is added after L, R and Y with a " *" mark. ok() stores X10
  // unchanged until another letter is picked, and then it joins the kept digits, giving L10.
  EXPECT_EQ(items, (std::vector<std::string>{"L", "R", "Y", "X *"}));
  ASSERT_TRUE(sites.ok()) << sites.status().text;
  EXPECT_EQ(record_.in_relay, "X10");
  sites.letter = "L";
  ASSERT_TRUE(sites.ok());
  EXPECT_EQ(record_.in_relay, "L10");
}

TEST_F(FormsTest, The65OrMoreFormStartsTheRegistrationTool) {
  Modem65Model sites(session_, "c", record_);
  // Before a unitreg program exists, local() reports a status text that names cmdLocal_Click. Once
  // stand_in_program has written it, local() clears the status and runs it with -65.
  sites.local();
  EXPECT_NE(sites.status().text.find("cmdLocal_Click"), std::string::npos);
  const std::filesystem::path args = stand_in_program("unitreg");
  sites.local();
  EXPECT_EQ(sites.status().text, "");
  // The program runs without local() waiting for it, so the test polls for up to 30000 ms. The
  // script only renames the args file into place once it is complete.
  ASSERT_TRUE(testsupport::eventually([&] { return std::filesystem::exists(args); }, 30000));
  EXPECT_EQ(testsupport::read_file(args), "-65\n");
}

}  // namespace
}  // namespace prefedit_test
