// The modem calls on the in-memory PLC with a scripted modem line and the
// fake clock: sites dialled in turn and after the waits, retries, cancel,
// held calls, incoming alarm calls and numbers that are not dialled.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "modem/modem_call.h"
#include "modem/modem_messages.h"
#include "modem/modem_sites.h"
#include "plclink/codes.h"
#include "settings/station_files.h"
#include "settingsfiles/file_names.h"
#include "settingsfiles/modem_file.h"
#include "settingsfiles/relay_file.h"
#include "settingsfiles/station_selection_file.h"
#include "sheetlink/sheetlink.h"
#include "testsupport/environment.h"

namespace tavro_test {
namespace {

using namespace settingsfiles;

// The only station every site serves and every station selection block names; the scripted PLC
// answers for it, and the incoming-call test writes its request words there.
constexpr int kStation = 1;
// Event numbers put into the sites' once, always and notify fields; the tests set or read them
// through the sheet's events.
constexpr std::int16_t kOnce1 = 0x20;
constexpr std::int16_t kOnce2 = 0x21;
constexpr std::int16_t kAlways3 = 0x22;
constexpr std::int16_t kNotify1 = 0x30;
// First DT word of the request area the general record names; the incoming-call test writes the
// connection here, the request in the next word and a zero in the one after.
constexpr std::int16_t kRequestDT = 100;

// One connection as a test gives it; a negative once, always or notify_event leaves that field of
// the record zeroed, since sites_file fills only fields at 0 or above.
struct Site {
  std::int16_t once = -1;
  std::int16_t always = -1;
  const char* phone = "0123";
  // Copied into the record unchanged; the held-call test pairs a value of 2 with 120 s passing to
  // end a call whose trigger is still on.
  std::int16_t time_limit = 0;
  std::int16_t notify_event = -1;
};

// The returned bytes are the header, one general record, then kModemSites entry records; site i
// becomes connection i + 1, so two sites give connections 1 and 2.
std::string sites_file(const std::vector<Site>& sites, std::int16_t retries, std::int16_t resend, std::int16_t gap) {
  // Sized for every entry record whatever the number of sites, so slots past the given ones stay
  // zero bytes with used = 0.
  std::string bytes(sizeof(PlcFileHeader) + sizeof(ModemGeneralRecord) + kModemSites * sizeof(ModemEntryRecord), '\0');
  // The current header lets InitModemCall accept the file; the short-file test swaps its first
  // three bytes to make the file foreign.
  const PlcFileHeader head = current_header();
  std::memcpy(bytes.data(), &head, sizeof head);
  ModemGeneralRecord general{};
  general.request_kind = 9;  // DT
  general.request_number = kRequestDT;
  general.retry_count = retries;
  general.resend_wait = resend;
  general.call_gap = gap;
  std::memcpy(bytes.data() + sizeof head, &general, sizeof general);
  for (std::size_t i = 0; i < sites.size(); ++i) {
    ModemEntryRecord e{};
    e.used = 1;
    e.connection = static_cast<std::int16_t>(i + 1);
    // Each event reference gets the same first two fields; only the third, the event number,
    // varies between sites and fields.
    if (sites[i].once >= 0) e.once = {1, 22, sites[i].once};
    if (sites[i].always >= 0) e.always = {1, 22, sites[i].always};
    if (sites[i].notify_event >= 0) e.notify_event = {1, 22, sites[i].notify_event};
    e.time_limit = sites[i].time_limit;
    // At most kModemPhoneBytes bytes are copied into the zeroed record, so a shorter number is
    // followed by NULs.
    std::strncpy(e.phone, sites[i].phone, kModemPhoneBytes);
    e.station_flags[kStation] = 1;
    std::memcpy(bytes.data() + sizeof head + sizeof general + i * sizeof e, &e, sizeof e);
  }
  return bytes;
}

class ModemTest : public StartedAppTest {
 protected:
  // Runs after the started application's own set-up, so the settings written here replace what it
  // loaded before the first step.
  void SetUp() override {
    StartedAppTest::SetUp();
    // Every site's station selection names the simulator's station.
    std::string selection = testsupport::read_file(work("W_PCUNIT.PLC"));
    StationSelectionBlock block{};
    block.selected[kStation] = 1;
    // Blocks 1 to 8 all get the same selection, so whichever block a site uses, it names kStation.
    for (int b = 1; b <= 8; ++b) std::memcpy(selection.data() + station_block_offset(b), &block, sizeof block);
    testsupport::write_file(work("W_PCUNIT.PLC"), selection);
    app_->MainTask.port_kind = plclink::kPortModem;
    // Mode 1 is the one that gives the "ATDT" dial strings the tests expect; the dial-number test
    // changes it per case.
    app_->MainTask.dial_mode = 1;
    app_->MainTask.connect_time = 0;
    // The incoming-call test sets this to 0 and alarm_flag to 1 before it expects a ring to be
    // answered.
    app_->settings.alarm_mode = -1;
  }
  // Writes the file and reloads it; a test calls it again to start from fresh sites, and it must
  // come before the first step.
  void sites(const std::vector<Site>& list, std::int16_t retries = 0, std::int16_t resend = 0,
             std::int16_t gap = 0) {
    testsupport::write_file(work(names::kModemSites), sites_file(list, retries, resend, gap));
    ASSERT_EQ(app_->cModem.InitModemCall(), 0);
  }
  // One step of the call's state machine; the tests advance it only by steps and by the fake
  // clock.
  void step() { app_->cModem.ModemCallStep(); }
  // Moves the fake clock on by s × 1000 ticks, so seconds(59) adds 59000.
  void seconds(int s) { env_.ticks += static_cast<std::uint32_t>(s) * 1000; }
  // The call pass of the main loop, done.
  void finish_pass() {
    step();  // the line settles
    step();  // the pass starts
    ASSERT_EQ(app_->callPassActive, 1);
    // The pass stays active until this flag is set; the next step then hangs up.
    app_->collectHeld = 1;
    step();  // the pass is done: hang-up
  }
  // An absent message gives an empty string, so the comparisons fail on text rather than on an
  // empty optional.
  std::string modem_text() {
    const auto view = sheet_->message(sheetlink::kChannelModem);
    return view ? view->text : std::string{};
  }
  std::string error_text() {
    const auto view = sheet_->message(sheetlink::kChannelError);
    return view ? view->text : std::string{};
  }
};

TEST_F(ModemTest, TwoSitesAreCalledInTurnTheSecondAfterTheWaitBetweenCalls) {
  // The 60 s gap applies between calls. Only site 1 notifies, and site 2 has its own number.
  sites({{.once = kOnce1, .notify_event = kNotify1}, {.once = kOnce2, .phone = "0456"}}, 0, 0, 60);
  SheetSetEvent(kOnce1, 1);
  SheetSetEvent(kOnce2, 1);
  step();
  EXPECT_EQ(core_.dialled, (std::vector<std::string>{"ATDT0123"}));
  EXPECT_EQ(app_->connected_site, 1);
  EXPECT_EQ(sheet_->event(kNotify1), true) << "the site's notify event";
  finish_pass();
  EXPECT_EQ(app_->connected_site, -1);
  EXPECT_EQ(core_.hang_ups, 1);
  EXPECT_EQ(core_.lines_let_go, 1);
  EXPECT_EQ(sheet_->event(kOnce1), false) << "a once call's trigger is reset";
  EXPECT_EQ(app_->callPassActive, 0);

  // After the hang-up the next step waits for connection 2 instead of dialling it at once.
  step();
  EXPECT_EQ(app_->cModem.phase, tavro::call_phase::kWaitingToDial);
  EXPECT_EQ(modem_text(), "Connection 2 : Waiting 60 s before the next call.");
  // 59 s is one short of the gap: no dial. The extra second reaches 60 and site 2 is dialled.
  seconds(59);
  step();
  EXPECT_EQ(core_.dialled.size(), 1u);
  seconds(1);
  step();
  EXPECT_EQ(core_.dialled, (std::vector<std::string>{"ATDT0123", "ATDT0456"}));
  EXPECT_EQ(app_->connected_site, 2);
}

TEST_F(ModemTest, ASiteThatDoesNotAnswerIsRetriedAfterTheResendWaitThenItsTriggerIsReset) {
  sites({{.once = kOnce1}}, 2, 30);
  // Each dial takes the next scripted result, and all of them fail. Only three of the four are
  // used: one dial plus two retries.
  core_.dial_results = {-10060, -10060, -10060, -10060};
  SheetSetEvent(kOnce1, 1);
  step();
  EXPECT_EQ(error_text(), "The modem could not dial the connection.");
  EXPECT_EQ(app_->cModem.phase, tavro::call_phase::kRetrying);
  EXPECT_EQ(modem_text(), "Connection 1 : Waiting 30 s before dialling again.");
  // For each retry, 29 s after the failure nothing is dialled; at 30 s exactly one more dial is
  // made.
  for (int retry = 1; retry <= 2; ++retry) {
    seconds(29);
    step();
    EXPECT_EQ(core_.dialled.size(), static_cast<std::size_t>(retry)) << "not before the wait";
    seconds(1);
    step();
    EXPECT_EQ(core_.dialled.size(), static_cast<std::size_t>(retry + 1));
  }
  EXPECT_EQ(app_->cModem.phase, tavro::call_phase::kIdle);
  EXPECT_EQ(sheet_->event(kOnce1), false);
  // The trigger was reset when the retries ran out, so even 600 s later nothing more is dialled.
  seconds(600);
  step();
  EXPECT_EQ(core_.dialled.size(), 3u) << "the retry count + 1 dials in all";
}

TEST_F(ModemTest, CancelDuringTheResendWaitResetsTheTriggerAtOnce) {
  sites({{.once = kOnce1}}, 3, 30);
  // One result is enough, because the cancel stops the call before a second dial.
  core_.dial_results = {-10060};
  SheetSetEvent(kOnce1, 1);
  step();
  ASSERT_EQ(app_->cModem.phase, tavro::call_phase::kRetrying);
  // Acknowledging the modem channel's message is the cancel; the retry count of 3 is then never
  // used.
  ASSERT_TRUE(sheet_->ack_message(sheetlink::kChannelModem));
  step();
  EXPECT_EQ(app_->cModem.phase, tavro::call_phase::kIdle);
  EXPECT_EQ(sheet_->event(kOnce1), false);
  EXPECT_EQ(core_.dialled.size(), 1u);
}

TEST_F(ModemTest, AHeldCallEndsWhenItsTriggerGoesOffOrItsTimeLimitPasses) {
  // Both rounds reload the sites and count hang-ups from their own starting value, so the first
  // round's hang-up does not affect the second.
  for (const bool by_limit : {false, true}) {
    SCOPED_TRACE(by_limit ? "time limit" : "trigger off");
    sites({{.always = kAlways3, .time_limit = 2}});
    const int hang_ups = core_.hang_ups;
    SheetSetEvent(kAlways3, 1);
    step();
    ASSERT_EQ(app_->connected_site, 1);
    // Three further steps with the trigger still on start no pass, so the call stays held.
    for (int i = 0; i < 3; ++i) step();
    EXPECT_EQ(app_->callPassActive, 0) << "held while the trigger is on";
    seconds(by_limit ? 120 : 60);
    if (!by_limit) SheetSetEvent(kAlways3, 0);
    // Either cause makes this step start one last pass; in the by-limit round the code also resets
    // the trigger, which was still on.
    step();
    EXPECT_EQ(app_->callPassActive, 1) << "one more pass before the hang-up";
    EXPECT_EQ(sheet_->event(kAlways3), false);
    app_->collectHeld = 1;
    step();
    EXPECT_EQ(app_->connected_site, -1);
    EXPECT_EQ(core_.hang_ups, hang_ups + 1);
  }
}

TEST_F(ModemTest, NumbersWithMoreThanDialCharactersAreNotDialledAndPrefixesKeepTheirCommands) {
  struct Case {
    const char* phone;
    std::int16_t mode;
    const char* dialled;  // nullptr: refused
  };
  // ';' and "+++ATH0" are refused. Mode 0 dials with ATDP and keeps spaces and dashes. Mode 2 puts
  // the dial prefix in front of the number.
  for (const Case& c : {Case{"0123;ATH", 1, nullptr}, Case{"+++ATH0", 1, nullptr}, Case{"012 3-4", 0, "ATDP012 3-4"},
                        Case{"0123", 2, "ATX3DT0123"}}) {
    SCOPED_TRACE(c.phone);
    sites({{.once = kOnce1, .phone = c.phone}}, 2, 30);
    app_->MainTask.dial_mode = c.mode;
    // The prefix is set for every case, but only mode 2 uses it.
    std::strcpy(app_->MainTask.dial_prefix, "ATX3DT");
    // Cleared so each case sees only its own dial.
    core_.dialled.clear();
    SheetSetEvent(kOnce1, 1);
    step();
    if (c.dialled == nullptr) {
      EXPECT_TRUE(core_.dialled.empty());
      EXPECT_EQ(error_text(), "The modem could not dial the connection.");
      EXPECT_NE(message_log().find("CModemCall DialSite[53:The modem could not dial the connection. (1)]"),
                std::string::npos);
      // The retry count of 2 is not used for a refused number: its trigger is reset at once and
      // the call goes idle.
      EXPECT_EQ(sheet_->event(kOnce1), false) << "not retried";
      EXPECT_EQ(app_->cModem.phase, tavro::call_phase::kIdle);
    } else {
      EXPECT_EQ(core_.dialled, (std::vector<std::string>{c.dialled}));
      finish_pass();
    }
  }
}

TEST_F(ModemTest, AnIncomingCallConnectsTheSiteItNamesAndSetsTheEventItAsksFor) {
  struct Case {
    std::int16_t connection;
    std::int16_t request;
    int site;                    // connected site, -1 none
    std::optional<int> event;    // the event set
  };
  app_->settings.alarm_mode = 0;
  app_->settings.alarm_flag = 1;
  // 0xA5 is no relay number: its word part is no decimal number.
  for (const Case& c : {Case{0, 0x12, -1, std::nullopt}, Case{66, 0x12, -1, std::nullopt}, Case{1, 0x12, 1, 0x12},
                        Case{1, 5000, 1, std::nullopt}, Case{1, 0xA5, 1, std::nullopt}}) {
    SCOPED_TRACE(std::to_string(c.connection) + " " + std::to_string(c.request));
    sites({{.once = kOnce1}});
    // Closes any error window left by the previous case, so error_text shows only this case's
    // error.
    SheetShowError(sheetlink::kShowClose, nullptr);
    SheetSetEvent(0x12, 0);
    model_.set_word(kStation, plcsim::Area::DT, kRequestDT, static_cast<std::uint16_t>(c.connection));
    model_.set_word(kStation, plcsim::Area::DT, kRequestDT + 1, static_cast<std::uint16_t>(c.request));
    model_.set_word(kStation, plcsim::Area::DT, kRequestDT + 2, 0);
    // A modem answering in digits, or in words.
    core_.modem_texts = {c.connection == 1 ? "\r\nRING" : "2", c.connection == 1 ? "CONNECT 9600" : "10"};
    const int hang_ups = core_.hang_ups;
    step();
    EXPECT_EQ(app_->cModem.incoming_state, tavro::incoming::kRinging);
    step();
    EXPECT_EQ(app_->connected_site, c.site);
    EXPECT_EQ(sheet_->event(0x12), c.event.has_value());
    if (c.site == -1) {
      EXPECT_EQ(error_text(), "The incoming call names no connection of the settings.");
      EXPECT_EQ(core_.hang_ups, hang_ups + 1);
      EXPECT_EQ(app_->cModem.incoming_state, tavro::incoming::kIdle);
      continue;
    }
    EXPECT_EQ(app_->cModem.incoming_state, tavro::incoming::kConnected);
    const std::string log = message_log();
    // Event 0x12 is logged as V12. A refused request is logged in decimal, so 0xA5 shows as
    // "request 165 refused".
    const std::string line = c.event ? "event V12 set by a call" : "request " + std::to_string(c.request) + " refused";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    finish_pass();
    EXPECT_EQ(app_->connected_site, -1);
    EXPECT_EQ(app_->cModem.incoming_state, tavro::incoming::kIdle);
  }
}

TEST_F(ModemTest, AConnectedSiteIsAConnectionChangeWhileTheProgramOperates) {
  sites({{.once = kOnce1}});
  for (std::int16_t operating : {0, 1}) {
    SCOPED_TRACE(operating);
    app_->operating = operating;
    // Reset each round, so the flag seen after the connect comes only from this round's call.
    app_->single_change_pending = 0;
    SheetSetEvent(kOnce1, 1);
    step();
    ASSERT_EQ(app_->connected_site, 1);
    EXPECT_EQ(app_->single_change_pending.load(), operating);
    finish_pass();
  }
}

TEST_F(ModemTest, TheFixedLineIsWaitedForOnlySoLongThenHungUpAndReported) {
  // No sites are needed, because the line state is put in by hand below instead of by a dial.
  sites({});
  app_->settings.modem65 = 1;
  app_->connected_site = 0;
  app_->cModem.type = tavro::call_type::kOnce;
  app_->cModem.line = tavro::line_state::kPassRunning;
  app_->callPassActive = 1;
  app_->collectHeld = 1;
  core_.line_held = 1;
  // Sleeps go to the fake environment, so the difference measures only the wait inside
  // SuperviseLine.
  const std::uint64_t slept = env_.slept;
  EXPECT_EQ(app_->cModem.SuperviseLine(), 1);
  EXPECT_GE(env_.slept - slept, tavro::kReleaseWaitMs);
  EXPECT_EQ(app_->connected_site, -1);
  EXPECT_NE(message_log().find("CModemCall SuperviseLine[78:"), std::string::npos);
}

TEST_F(ModemTest, AShortOrForeignSitesFileFailsWithItsBox) {
  std::string bytes = sites_file({{.once = kOnce1}}, 0, 0, 0);
  // Cutting 10 bytes makes the file shorter than the header and records, and the load fails with
  // the unreadable-file box.
  testsupport::write_file(work(names::kModemSites), bytes.substr(0, bytes.size() - 10));
  EXPECT_EQ(app_->cModem.InitModemCall(), -1);
  ASSERT_FALSE(env_.boxes.empty());
  EXPECT_EQ(env_.boxes.back().text, "The modem connection settings file W_ZEROR.PLC cannot be read.");
  // Overwriting the first three header bytes gives a file version the load rejects; the box quotes
  // that version.
  bytes.replace(0, 3, "2.7");
  testsupport::write_file(work(names::kModemSites), bytes);
  EXPECT_EQ(app_->cModem.InitModemCall(), -1);
  EXPECT_EQ(env_.boxes.back().caption, "Modem connection settings");
  EXPECT_NE(env_.boxes.back().text.find("File Version2.7"), std::string::npos);
}

TEST(ModemSites, DialCharactersAndRelaySetsBelowTheirCount) {
  EXPECT_TRUE(tavro::dialable_number("0-123 456,W*#P T!@"));
  // Empty, ';', '+', letters outside the allowed set, CR and LF each make a number undialable.
  for (const char* bad : {"", "0123;", "+++", "ATH0", "01\r23", "0123\n"}) EXPECT_FALSE(tavro::dialable_number(bad)) << bad;

  // The buffer ends where set 3 would start, so sets 1 and 2 both fit in its bytes. Set 2 is still
  // refused, because the header's count is 2.
  std::string relays(relay_set_offset(3), '\0');
  const RelayFileHead head{current_header(), 2};
  std::memcpy(relays.data(), &head, sizeof head);
  EXPECT_EQ(tavro::parse_relay_settings(relays, 1).code, 0);
  EXPECT_EQ(tavro::parse_relay_settings(relays, 2).code, tavro::kRelayNoSet) << "a set equal to the count";
  const RelayFileHead none{current_header(), 0};
  std::memcpy(relays.data(), &none, sizeof none);
  // With a count of 0, set 0 is still accepted.
  EXPECT_EQ(tavro::parse_relay_settings(relays, 0).code, 0) << "set 0 with a count of 0";
}

}  // namespace
}  // namespace tavro_test
