// The event objects: their settings files, the timers on a scripted local
// time, the edges of the event start-up, macros, sounds and application
// starts, and the informing hand-shake, on plctools' in-memory back end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "app_fixture.h"
#include "events/event_messages.h"
#include "events/event_readers.h"
#include "events/informing.h"
#include "events/sounds.h"
#include "plctools/plctools.h"
#include "settingsfiles/event_files.h"
#include "settingsfiles/file_names.h"
#include "sheetlink/sheetlink.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace tavro_test {
namespace {

using namespace settingsfiles;
using plctools::CallKind;

// The kind number used for R contacts in the settings records.
constexpr std::int16_t kR = 1;  // R contacts

// Builds a settings file image: a header whose first kVersionChars bytes are kFileVersion,
// followed by total record slots. The given records fill the first slots, the rest stay zero, and
// records past total are dropped. For example, headed<WeeklyRecord>({weekly}, 99) is a header and
// 99 slots with only the first one filled.
template <typename Record>
std::string headed(const std::vector<Record>& records, std::size_t total) {
  std::string bytes(sizeof(PlcFileHeader) + sizeof(Record) * total, '\0');
  std::memcpy(bytes.data(), kFileVersion, kVersionChars);
  for (std::size_t i = 0; i < records.size() && i < total; ++i) {
    std::memcpy(bytes.data() + sizeof(PlcFileHeader) + sizeof(Record) * i, &records[i],
                sizeof(Record));
  }
  return bytes;
}

// Uses memset rather than value-initialisation, so the padding bytes copied into a file image are
// zero as well.
template <typename Record>
Record zeroed() {
  Record record;
  std::memset(&record, 0, sizeof record);
  return record;
}

// ---------------------------------------------------------------- readers

TEST(EventReaders, CodesAndEntriesOfShortLongAndForeignFiles) {
  auto weekly = zeroed<WeeklyRecord>();
  weekly.enabled = 1;
  // No file at all gives kEventsMissing.
  EXPECT_EQ(tavro::parse_weekly_timers(std::nullopt).code, tavro::kEventsMissing);
  // 99 slots are too few for the weekly file. With 100 slots it is read, and only the one enabled
  // slot becomes an entry.
  EXPECT_EQ(tavro::parse_weekly_timers(headed<WeeklyRecord>({weekly}, 99)).code,
            tavro::kEventsShort);
  EXPECT_EQ(tavro::parse_weekly_timers(headed<WeeklyRecord>({weekly}, 100)).entries.size(), 1u);
  std::string foreign = headed<WeeklyRecord>({weekly}, 100);
  // Overwriting the version characters makes the file foreign: the result says so, and
  // file_version carries the version that was found.
  std::memcpy(foreign.data(), "2.70", 4);
  const auto version = tavro::parse_weekly_timers(foreign);
  EXPECT_EQ(version.code, tavro::kEventsVersion);
  EXPECT_EQ(version.file_version, "2.70");

  auto trigger = zeroed<TriggerRecord>();
  trigger.enabled = 1;
  // relay_number's upper hex digit picks the word and its lower digit the bit, so 0x1F is word 1,
  // bit 15, mask 0x8000.
  trigger.relay_number = 0x1F;
  // 250 enabled triggers give 200 entries.
  const auto triggers =
      tavro::parse_event_triggers(headed(std::vector<TriggerRecord>(250, trigger), 250), false);
  EXPECT_EQ(triggers.code, tavro::kEventsRead);
  EXPECT_EQ(triggers.entries.size(), 200u) << "a partial last block is not read";
  EXPECT_EQ(triggers.entries[0].word, 1);
  EXPECT_EQ(triggers.entries[0].mask, 0x8000);
  // A file of 99 empty trigger slots is short.
  EXPECT_EQ(tavro::parse_event_triggers(headed<TriggerRecord>({}, 99), false).code,
            tavro::kEventsShort);

  auto sound = zeroed<SoundRecord>();
  sound.enabled = 1;
  // 99 sound records are short, while 150 are all read and none is dropped.
  EXPECT_EQ(tavro::parse_sounds(headed(std::vector<SoundRecord>(99, sound), 99), false).code,
            tavro::kEventsShort);
  EXPECT_EQ(
      tavro::parse_sounds(headed(std::vector<SoundRecord>(150, sound), 150), false).entries.size(),
      150u);

  auto macro = zeroed<MacroRecord>();
  macro.enabled = 1;
  macro.trigger_kind = tavro::kTriggerEvent;
  // With 1001 enabled macros the reader stops after 1000, and the entries' record numbers count
  // from 0.
  const auto macros =
      tavro::parse_macros(headed(std::vector<MacroRecord>(1001, macro), 1001), false);
  EXPECT_EQ(macros.entries.size(), 1000u) << "a 1001st record is never read";
  EXPECT_EQ(macros.entries.back().record, 999);

  // The application-start image is the header, kAppStartCount records and 14 more bytes, which
  // together make up sizeof(WinExecFile).
  std::string image = headed<WinExecRecord>({}, kAppStartCount) + std::string(14, '\0');
  ASSERT_EQ(image.size(), sizeof(WinExecFile));
  EXPECT_EQ(tavro::parse_app_starts(image, false).code, tavro::kEventsRead);
  // One byte less makes the file short.
  image.pop_back();
  EXPECT_EQ(tavro::parse_app_starts(image, false).code, tavro::kEventsShort) << "58,623 bytes";

  auto file_trigger = zeroed<FileTriggerRecord>();
  file_trigger.enabled = 1;
  file_trigger.trigger_kind = kFileTriggerEvent;
  // The device number and the event number are read as hexadecimal: V10 gives word 16, and "2F"
  // gives 2 * 16 + 15 = 47.
  std::strcpy(file_trigger.trigger_device, "V10");
  file_trigger.event_flag = 1;
  std::strcpy(file_trigger.event_number, "2F");
  const auto files =
      tavro::parse_file_triggers(headed(std::vector<FileTriggerRecord>(3, file_trigger), 3), false);
  EXPECT_EQ(files.code, tavro::kEventsShort) << "fewer than 2000 records";
  ASSERT_EQ(files.entries.size(), 3u) << "the entries read so far stay";
  EXPECT_EQ(files.entries[0].word, 16);
  EXPECT_EQ(files.entries[0].event_number, 2 * 16 + 15);
}

// ----------------------------------------------------------------- timers

TEST(TimerRules, WeeklyWindowAndNextCyclicTime) {
  // A timer for Sunday at 23:55.
  auto record = zeroed<WeeklyRecord>();
  record.hour = 23;
  record.minute = 55;
  record.weekdays[6] = 1;  // Sunday
  struct Case {
    int weekday, hour, minute;
    bool due;
  };
  // The timer is due from 23:55 through 23:59 on Sunday only. One minute early, the next day's
  // 00:00 and Saturday's 23:56 are not due.
  for (const Case c : {Case{6, 23, 54, false}, Case{6, 23, 55, true}, Case{6, 23, 59, true},
                       Case{0, 0, 0, false}, Case{5, 23, 56, false}}) {
    EXPECT_EQ(tavro::IsWeeklyDue(record, c.weekday, c.hour, c.minute), c.due)
        << c.weekday << " " << c.hour << ":" << c.minute;
  }
  auto interval = zeroed<IntervalRecord>();
  interval.interval_seconds = 7200;
  // The next time is the next multiple of the interval after now, in seconds of the day: 0 gives
  // 7200, and 7200 gives 14400.
  EXPECT_EQ(tavro::NextCyclicTime(0, interval), 7200);
  EXPECT_EQ(tavro::NextCyclicTime(7200, interval), 14400);
  // The next multiple after 80000 is 12 * 7200 = 86400, which wraps to 0.
  EXPECT_EQ(tavro::NextCyclicTime(80000, interval), 0) << "the day's end is midnight";
  interval.interval_seconds = 0;
  EXPECT_EQ(tavro::NextCyclicTime(100, interval), 101);
  EXPECT_EQ(+interval.interval_seconds, 1) << "an interval of 0 counts as 1 s and is stored";
}

// Adds a scripted local clock through at(), the recorder's summaries by call kind, the text on the
// error channel and the program's own link words.
class EventAppTest : public StartedAppTest {
 protected:
  // day_of_week and day default to 0 and 13, so a test that changes only the time stays on the
  // same day.
  void at(int hour, int minute, int second, int day_of_week = 0, int day = 13) {
    env_.local.hour = hour;
    env_.local.minute = minute;
    env_.local.second = second;
    env_.local.day_of_week = day_of_week;
    env_.local.day = day;
  }
  std::vector<std::string> calls(CallKind kind) { return recorder_->summaries(kind); }
  // Returns an empty string when the error channel holds no message.
  std::string error_text() {
    const auto view = sheet_->message(sheetlink::kChannelError);
    return view ? view->text : std::string{};
  }
  // The program's own link words, which the trigger and informing tests write to directly.
  std::span<std::int16_t> own_words() { return tavro::OwnLinkWords(*app_); }
};

TEST_F(EventAppTest, WeeklyTimerFiresOnceInItsWindowAndNotInOneOpenAtTheRead) {
  auto timer = zeroed<WeeklyRecord>();
  timer.enabled = 1;
  timer.hour = 23;
  timer.minute = 55;
  timer.weekdays[6] = 1;  // Sunday
  timer.station = 1;
  timer.kind = kR;
  // Contact R 0x21 on station 1, the contact that is pulsed when the timer is due.
  timer.number = 0x21;
  // An interval file of empty slots goes with it, so only the weekly timer can fire.
  testsupport::write_file(work(names::kWeeklyTimers), headed<WeeklyRecord>({timer}, kWeeklyCount));
  testsupport::write_file(work(names::kIntervalTimers), headed<IntervalRecord>({}, kIntervalCount));

  // 23:57 on the default day, inside the window at the moment the timers are read.
  at(23, 57, 0);
  ASSERT_TRUE(app_->cTimer.ReadTimers());
  app_->cTimer.CheckTimers();
  EXPECT_TRUE(calls(CallKind::pulse_bit).empty()) << "the window was open at the read";
  // 00:01 on day 14, with day_of_week 1.
  at(0, 1, 0, 1, 14);
  app_->cTimer.CheckTimers();
  EXPECT_TRUE(calls(CallKind::pulse_bit).empty()) << "Monday: not its day";

  // On a later day, day 20, the window opens at 23:55: the check then fires, and the check at
  // 23:58 does not fire again.
  at(23, 55, 0, 0, 20);
  app_->cTimer.CheckTimers();
  at(23, 58, 0, 0, 20);
  app_->cTimer.CheckTimers();
  EXPECT_EQ(calls(CallKind::pulse_bit), (std::vector<std::string>{"PlcPulseBit(1,1,33,5)=0"}))
      << "once in the window, a pulse of PLUSTIME";
}

TEST_F(EventAppTest, IntervalTimersFireOnMultiplesFollowTheClockBackAndObeyCommands) {
  std::vector<IntervalRecord> records(kIntervalCount, zeroed<IntervalRecord>());
  // Timer 1 runs every 7200 s and raises event 40 through output_form 1. Timer 5 is set up for R
  // 0x22 on station 1 but is not running.
  records[0].running = 1;
  records[0].interval_seconds = 7200;
  records[0].kind = tavro::kTriggerEvent;
  records[0].number = 40;
  records[0].output_form = 1;
  records[4].station = 1;
  records[4].kind = kR;
  records[4].number = 0x22;
  testsupport::write_file(work(names::kIntervalTimers), headed(records, kIntervalCount));
  // At 00:30, which is 1800 s, the next multiple of 7200 is 7200.
  at(0, 30, 0);
  ASSERT_TRUE(app_->cTimer.ReadTimers());
  EXPECT_EQ(+app_->cTimer.cyclic()[0].next_second, 7200);

  at(2, 0, 0);
  app_->cTimer.CheckTimers();
  EXPECT_EQ(sheet_->event(40), true) << "switched on at 02:00";
  EXPECT_EQ(+app_->cTimer.cyclic()[0].next_second, 14400);
  // At 00:10, which is 600 s, the next time is worked out again from now rather than kept at
  // 14400.
  at(0, 10, 0);
  app_->cTimer.CheckTimers();
  EXPECT_EQ(+app_->cTimer.cyclic()[0].next_second, 7200)
      << "the clock went back by more than an interval";

  // Timer 5 started with 60 s runs every full minute.
  at(0, 10, 30);
  // At 00:10:30, which is 630 s, the next multiple of 60 is 660.
  app_->cTimer.ApplyCyclicCommand(5, 1, 60);
  EXPECT_EQ(+app_->cTimer.cyclic()[4].next_second, 660);
  // Timers 1 and 5 are now running.
  EXPECT_EQ(app_->cTimer.cyclic_count(), 2);
  at(0, 11, 0);
  app_->cTimer.CheckTimers();
  // R 0x22 is 34: the pulse on station 1 comes at 00:11, which is 660 s.
  EXPECT_EQ(calls(CallKind::pulse_bit), (std::vector<std::string>{"PlcPulseBit(1,1,34,5)=0"}));
  // Stopping timer 5 leaves only timer 1 running.
  app_->cTimer.ApplyCyclicCommand(5, 0, 0);
  EXPECT_EQ(app_->cTimer.cyclic_count(), 1);

  // Commands outside the timers, or with a negative interval, change
  // nothing and are logged.
  for (const auto [timer, interval] : {std::pair{0, 60}, std::pair{101, 60}, std::pair{3, -5}}) {
    // Timer numbers 0 and 101 lie outside the range, and timer 3 gets a negative interval.
    app_->cTimer.ApplyCyclicCommand(static_cast<std::int16_t>(timer), 1, interval);
  }
  EXPECT_EQ(app_->cTimer.cyclic_count(), 1);
  // Timer 3, at index 2, was not started.
  EXPECT_EQ(+app_->cTimer.cyclic()[2].running, 0);
  EXPECT_NE(message_log().find("CTimer ApplyCyclicCommand[293:"), std::string::npos)
      << message_log();

  // The spreadsheet side's command goes the whole way.
  auto outcome = serve([&] { return sheet_->cyclic(2, 1, 10, 10000); });
  ASSERT_TRUE(outcome.answered());
  // Timer 2 is at index 1 in cyclic().
  EXPECT_EQ(+app_->cTimer.cyclic()[1].running, 1);
  EXPECT_EQ(+app_->cTimer.cyclic()[1].interval_seconds, 10);
}

// -------------------------------------------------------- event start-up

TEST_F(EventAppTest, EdgesSetEventsAndSheetBoundEntriesFireOnTheLevelAfterAReading) {
  // One block of trigger slots, of which the first three are enabled.
  std::vector<TriggerRecord> records(kEventTriggerBlock, zeroed<TriggerRecord>());
  records[0].enabled = 1;
  records[0].relay_number = 0x13;  // word 1, bit 3, off to on
  records[0].event_number = 50;
  records[1].enabled = 1;
  records[1].relay_number = 0x13;
  records[1].condition = 1;  // on to off
  records[1].event_number = 51;
  records[2].enabled = 1;
  // 0x20 is word 2, bit 0, and this trigger fires only while its named sheet is current.
  records[2].relay_number = 0x20;
  records[2].event_number = 52;
  records[2].sheet_flag = 1;
  std::strcpy(records[2].sheet_name, "demo_SHEET1");
  testsupport::write_file(work(names::kEventTriggers), headed(records, kEventTriggerBlock));
  // Word 1 bit 3 and word 2 bit 0 are already on before the triggers are read.
  own_words()[1] = 0x0008;
  own_words()[2] = 0x0001;
  // 0 means the triggers were read.
  ASSERT_EQ(app_->cTrigger.ReadTriggers(), 0);

  app_->cTrigger.CheckTriggers();
  EXPECT_EQ(sheet_->event(50), false) << "a contact on at the start does not fire";
  // Bit 3 going off fires the on-to-off trigger, and going on again then fires the off-to-on one.
  own_words()[1] = 0;
  app_->cTrigger.CheckTriggers();
  EXPECT_EQ(sheet_->event(51), true);
  EXPECT_EQ(sheet_->event(50), false);
  own_words()[1] = 0x0008;
  app_->cTrigger.CheckTriggers();
  EXPECT_EQ(sheet_->event(50), true);
  EXPECT_EQ(sheet_->event(52), false) << "its sheet is not the current one";

  // The book and sheet joined match demo_SHEET1 only when case is ignored. sheet_opened marks a
  // sheet that has just been read.
  app_->book_name = "DEMO";
  app_->sheet_name = "Sheet1";
  app_->sheet_opened = 1;
  app_->cTrigger.CheckTriggers();
  EXPECT_EQ(sheet_->event(52), true)
      << "book and sheet in any case, on the level right after the reading";
  // The check consumes sheet_opened, so the level fires only once after each reading.
  EXPECT_EQ(app_->sheet_opened.load(), 0);
}

// ---------------------------------------------------------------- macros

TEST_F(EventAppTest, AnEventMacroIsRequestedOnceAndAnswersWhenDone) {
  std::vector<MacroRecord> records(3, zeroed<MacroRecord>());
  // Only record 2 of the three is enabled; it is triggered by event 60 and informs through event
  // 61.
  records[2].enabled = 1;
  records[2].trigger_kind = tavro::kTriggerEvent;
  records[2].trigger_number = 60;
  records[2].event_flag = 1;
  records[2].event_number = 61;
  testsupport::write_file(work(names::kMacros), headed(records, 3));
  ASSERT_TRUE(app_->cMacro.ReadMacros());
  app_->operating = 1;
  SheetSetEvent(60, 1);

  // While channel 3 announces an earlier hand-over, the request waits.
  app_->channels[tavro::kMacroChannel].state = tavro::link_state::kAnnounced;
  app_->HandOverMacroRequests();
  EXPECT_FALSE(sheet_->take_macro_requests());
  app_->channels[tavro::kMacroChannel].clear();

  app_->HandOverMacroRequests();
  auto requests = sheet_->take_macro_requests();
  ASSERT_TRUE(requests);
  EXPECT_EQ((*requests)[0], 2) << "the record number";
  EXPECT_EQ((*requests)[1], -1);
  // After the hand-over, channel 3 shows published until the spreadsheet side clears it.
  EXPECT_EQ(app_->channels[tavro::kMacroChannel].state.load(), tavro::link_state::kPublished);
  app_->channels[tavro::kMacroChannel].clear();
  EXPECT_EQ(app_->cMacro.CheckMacros(0), 0) << "requested once while the event stays on";

  // MacrosDone answers the finished request.
  app_->cMacro.MacrosDone();
  EXPECT_EQ(sheet_->event(60), false) << "the trigger event is consumed";
  EXPECT_EQ(sheet_->event(61), true) << "the informing event";
  EXPECT_EQ(app_->cMacro.states[0], tavro::informing::kIdle);
  // With no request left open, the requests count as complete.
  EXPECT_TRUE(app_->cMacro.RequestsComplete());
}

// The informing hand-shake, the same for every kind that answers the PLC:
// the relay goes on (a failed write is tried again), the PLC sees it for
// PLUSTIME, it stays on while the trigger relay does and goes off after.
TEST_F(EventAppTest, InformingRelayHandShakeOfEveryKind) {
  // Station 1 and relay R 0x45, the relay that the informing writes.
  constexpr int kStation = 1;
  constexpr std::int16_t kRelay = 0x45;
  // Sets or clears both the trigger word in the model and the program's own link word 0.
  auto trigger = [&](bool on) {
    // M0 is R100 of station 1 (relay row 1); the link words follow it.
    model_.set_word(kStation, plcsim::Area::R, 10, on ? 1 : 0);
    own_words()[0] = on ? 1 : 0;
  };
  auto macro_file = [&] {
    auto record = zeroed<MacroRecord>();
    record.enabled = 1;
    record.trigger_kind = tavro::kTriggerRelay;
    record.relay_flag = 1;
    record.relay_station = kStation;
    record.relay_kind = kR;
    record.relay_number = kRelay;
    testsupport::write_file(work(names::kMacros), headed<MacroRecord>({record}, 1));
    ASSERT_TRUE(app_->cMacro.ReadMacros());
  };
  auto app_file = [&] {
    auto record = zeroed<WinExecRecord>();
    record.execute = 1;
    record.trigger_kind = tavro::kTriggerRelay;
    record.relay_flag = 1;
    record.relay_station = kStation;
    record.relay_kind = kR;
    record.relay_number = kRelay;
    std::strcpy(record.program, "/bin/true");
    testsupport::write_file(
        work(names::kAppStarts),
        headed<WinExecRecord>({record}, kAppStartCount) + std::string(14, '\0'));
    ASSERT_TRUE(app_->cAppStart.ReadAppStart());
  };
  // Each kind supplies its file writer, the call that first detects the trigger, the call that
  // drives the hand-shake on, and its informing state.
  struct Kind {
    const char* name;
    std::function<void()> write;
    std::function<void()> detect;
    std::function<void()> check;
    std::function<std::int16_t()> state;
  };
  const std::vector<Kind> kinds{
      {"macro", macro_file,
       [&] {
         // For macros, CheckMacros(0) detects the request and MacrosDone answers it at once.
         // CheckMacros(1) then drives the relay.
         ASSERT_EQ(app_->cMacro.CheckMacros(0), 1);
         app_->cMacro.MacrosDone();
       },
       [&] { app_->cMacro.CheckMacros(1); }, [&] { return app_->cMacro.states[0]; }},
      {"application start", app_file, [&] { app_->cAppStart.CheckAppStart(); },
       [&] { app_->cAppStart.CheckAppStart(); }, [&] { return app_->cAppStart.states[0]; }},
  };
  // Application starts use CheckAppStart both to detect the trigger and to drive the hand-shake.
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    kind.write();
    app_->work.station_state[kStation] = plctools::kStationAnswers;
    trigger(true);
    // The next relay write fails as if the PLC gave no reply.
    memory_->fail_call(CallKind::write_bit, 1, plctools::kMemoryNoReply);
    // The scripted sleep total is taken before detection, so only the pauses of this kind are
    // measured.
    const std::uint64_t slept = env_.slept;
    kind.detect();
    EXPECT_EQ(kind.state(), tavro::informing::kWriteFailed)
        << "a failed relay write is tried again";
    EXPECT_EQ(env_.slept, slept) << "no pause without a relay on";
    EXPECT_NE(error_text(), "") << "the failed write is reported";
    EXPECT_EQ(app_->work.station_state[kStation], plctools::kStationAnswers)
        << "the probe keeps the state word";

    // The retried write succeeds and the relay is held on.
    kind.check();
    EXPECT_EQ(env_.slept - slept, 500u) << "the relay stays on for PLUSTIME";
    EXPECT_TRUE(model_.contact(kStation, plcsim::Area::R, kRelay));
    EXPECT_EQ(kind.state(), tavro::informing::kWaitTrigger) << "the trigger relay is still on";
    // A second check while the trigger is still on leaves the relay on.
    kind.check();
    EXPECT_TRUE(model_.contact(kStation, plcsim::Area::R, kRelay));

    trigger(false);
    // With the trigger off, the relay is switched off and the state returns to idle.
    kind.check();
    EXPECT_FALSE(model_.contact(kStation, plcsim::Area::R, kRelay)) << "off once the trigger is";
    EXPECT_EQ(kind.state(), tavro::informing::kIdle);
  }
}

// ----------------------------------------------------------------- sounds

class RecordingSounds : public tavro::SoundOutput {
 public:
  // Records every path it is asked to play. While busy is set, play reports failure, like a sound
  // that cannot start.
  bool play(const std::string& path) override {
    played.push_back(path);
    return !busy;
  }
  std::vector<std::string> played;
  bool busy = false;
};

TEST_F(EventAppTest, TriggeredSoundsPlayOneAfterTheOtherAndRepeatWhileOn) {
  // The minimum number of sound slots, two of them enabled on events 70 and 71, each with its own
  // wave file.
  std::vector<SoundRecord> records(kSoundMin, zeroed<SoundRecord>());
  for (int i = 0; i < 2; ++i) {
    records[i].enabled = 1;
    records[i].trigger_kind = tavro::kTriggerEvent;
    records[i].trigger_number = static_cast<std::int16_t>(70 + i);
    std::snprintf(records[i].wave_file, sizeof records[i].wave_file, "/sounds/%d.wav", i);
  }
  testsupport::write_file(work(names::kSounds), headed(records, kSoundMin));
  // 0 means the sounds were read.
  ASSERT_EQ(app_->cSound.ReadSounds(), 0);
  auto output = std::make_unique<RecordingSounds>();
  RecordingSounds& sounds = *output;
  // The sound object takes ownership of the output, and sounds stays a reference for checking what
  // was played.
  app_->cSound.set_output(std::move(output));
  SheetSetEvent(70, 1);
  SheetSetEvent(71, 1);
  at(1, 0, 0);
  app_->cSound.CheckSounds();  // both queued
  app_->cSound.CheckSounds();  // the first plays
  at(1, 0, 2);
  app_->cSound.CheckSounds();
  EXPECT_EQ(sounds.played, (std::vector<std::string>{"/sounds/0.wav"})) << "the second waits";
  at(1, 0, 3);
  app_->cSound.CheckSounds();  // the first is done and queued again
  app_->cSound.CheckSounds();
  // Both events stay on, so both sounds are played in turn.
  EXPECT_EQ(sounds.played, (std::vector<std::string>{"/sounds/0.wav", "/sounds/1.wav"}));

  // A sound that cannot start while another plays is dropped, then queued
  // again while its trigger is on; events are never cleared here.
  sounds.busy = true;
  at(1, 0, 6);
  app_->cSound.CheckSounds();
  app_->cSound.CheckSounds();
  EXPECT_EQ(app_->cSound.play_states()[0], 1) << "queued again";
  EXPECT_EQ(sheet_->event(70), true);
}

TEST_F(EventAppTest, AMissingWaveFileIsSkipped) {
  ::setenv("PLCSUITE_SOUND_DEVICE", "null", 1);
  auto record = zeroed<SoundRecord>();
  record.enabled = 1;
  record.trigger_kind = tavro::kTriggerEvent;
  record.trigger_number = 72;
  // A wave file that does not exist.
  std::strcpy(record.wave_file, "/nowhere/missing.wav");
  testsupport::write_file(work(names::kSounds), headed<SoundRecord>({record}, kSoundMin));
  ASSERT_EQ(app_->cSound.ReadSounds(), 0);
  SheetSetEvent(72, 1);
  app_->cSound.CheckSounds();
  // The event is turned off again so the sound is not queued a second time.
  SheetSetEvent(72, 0);
  app_->cSound.CheckSounds();
  EXPECT_EQ(app_->cSound.play_states()[0], 0) << "dropped, never playing";
}

// ------------------------------------------------------ application start

class AppStartTest : public EventAppTest {
 protected:
  // Appends the same 14 bytes as the reader test, so the file has the full WinExecFile size.
  void write_entries(const std::vector<WinExecRecord>& records) {
    testsupport::write_file(work(names::kAppStarts),
                            headed(records, kAppStartCount) + std::string(14, '\0'));
  }
  // An entry that runs on event and uses event + 1 as its informing event. snprintf cuts the
  // program and arguments down to their fields.
  WinExecRecord event_entry(std::int16_t event, const std::string& program,
                            const std::string& arguments) {
    auto record = zeroed<WinExecRecord>();
    record.execute = 1;
    record.trigger_kind = tavro::kTriggerEvent;
    record.trigger_number = event;
    record.event_flag = 1;
    record.event_number = static_cast<std::int16_t>(event + 1);
    std::snprintf(record.program, sizeof record.program, "%s", program.c_str());
    std::snprintf(record.arguments, sizeof record.arguments, "%s", arguments.c_str());
    return record;
  }
};

TEST_F(AppStartTest, ProgramsStartWithAnArgumentVectorOncePerEvent) {
  const auto marks = testsupport::make_temp_dir("marks");
  const std::string spaced = (marks / "a b").string();
  const std::string plain = (marks / "c").string();
  // The arguments are a quoted path with a blank in it, a plain path, and a name made of shell
  // characters. The second entry's program does not exist.
  write_entries({event_entry(80, "/usr/bin/touch",
                             "\"" + spaced + "\" " + plain + " " + (marks / ";$(x)").string()),
                 event_entry(90, "/nowhere/program", "")});
  ASSERT_TRUE(app_->cAppStart.ReadAppStart());
  SheetSetEvent(80, 1);
  SheetSetEvent(90, 1);
  EXPECT_FALSE(app_->cAppStart.CheckAppStart()) << "the last start failed";
  EXPECT_EQ(sheet_->event(80), false) << "consumed";
  EXPECT_EQ(sheet_->event(81), true) << "the informing event of the started program";
  EXPECT_EQ(sheet_->event(91), false) << "a failed start gives no informing outputs";
  EXPECT_NE(error_text().find("2"), std::string::npos)
      << "message 273 with the entry's number: " << error_text();
  // touch runs on its own; its files show when it ended.
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        return std::filesystem::exists(spaced) && std::filesystem::exists(plain) &&
               std::filesystem::exists(marks / ";$(x)");
      },
      30000));
  EXPECT_TRUE(std::filesystem::exists(spaced)) << "a quoted argument with a blank arrives as one";
  EXPECT_TRUE(std::filesystem::exists(marks / ";$(x)")) << "nothing is expanded";
}

TEST_F(AppStartTest, AFileOthersMayChangeIsRefusedAndReportedOnce) {
  write_entries({event_entry(80, "/bin/true", "")});
  const auto path = work(names::kAppStarts);
  ::chmod(path.c_str(), 0666);
  // A file that anyone may write, mode 0666, is refused.
  EXPECT_FALSE(app_->cAppStart.ReadAppStart());
  // A second refused read shows no second box.
  EXPECT_FALSE(app_->cAppStart.ReadAppStart());
  EXPECT_EQ(env_.boxes.size(), 1u) << "reported once";
  EXPECT_NE(message_log().find("[295:"), std::string::npos);
  EXPECT_TRUE(app_->cAppStart.entries().empty());
  ::chmod(path.c_str(), 0644);
  // With mode 0644 the same file is read and gives one entry.
  EXPECT_TRUE(app_->cAppStart.ReadAppStart());
  EXPECT_EQ(app_->cAppStart.entries().size(), 1u);
}

// ------------------------------------------------------ start and reload

// The start reads the event files in a fixed order and stops at the first
// that fails; its box names the file's kind.
TEST_F(AppTest, TheStartStopsAtTheFirstEventFileThatFails) {
  struct Case {
    std::vector<const char*> broken;
    int caption;  // general message of the box's caption; 0: the error caption
  };
  // The event files are read in the order weekly timers, triggers, sounds, application starts.
  // Each case breaks its own file and, where there is one, the next file too, so only the first
  // broken file may be reported.
  for (const Case& c : {Case{{names::kWeeklyTimers, names::kEventTriggers}, 0},
                        Case{{names::kEventTriggers, names::kSounds}, tavro::msg::kTriggersCaption},
                        Case{{names::kSounds, names::kAppStarts}, tavro::msg::kSoundsCaption},
                        Case{{names::kAppStarts}, tavro::msg::kAppStartsCaption}}) {
    SCOPED_TRACE(c.broken.front());
    // Each case tears the fixture down and sets it up again before breaking its files.
    TearDown();
    SetUp();
    // A three-character file is too short for any of these kinds.
    for (const char* name : c.broken) testsupport::write_file(work(name), "2.8");
    env_.boxes.clear();
    EXPECT_FALSE(make_app().InitInstance());
    ASSERT_EQ(env_.boxes.size(), 1u);
    tavro::CTavroApp& app = *app_;
    // A broken weekly file gives the error caption, and each of the others gives its own general
    // message.
    EXPECT_EQ(env_.boxes[0].caption,
              c.caption == 0 ? std::string(tavro::kErrorCaption) : app.Message(c.caption));
  }
}

TEST_F(EventAppTest, AReloadReadsTheTimersAndTriggersAndAStartTheSounds) {
  // One sound slot fewer than the minimum.
  std::vector<SoundRecord> sounds(kSoundMin - 1, zeroed<SoundRecord>());
  testsupport::write_file(work(names::kSounds), headed(sounds, sounds.size()));
  app_->operating = 1;
  EXPECT_EQ(app_->commands.ReloadOperation(sheetlink::kCommandStart, true, "DEMO_Sheet1"), -1)
      << "a W_SOUND.PLC of 99 records stops the operation";
  // The short file is replaced by a full one of empty slots, and the triggers file is broken.
  std::remove(work(names::kSounds).c_str());
  testsupport::write_file(work(names::kSounds), headed<SoundRecord>({}, kSoundMin));
  testsupport::write_file(work(names::kEventTriggers), "2.8");
  EXPECT_EQ(app_->commands.ReloadOperation(sheetlink::kCommandStart, true, "DEMO_Sheet1"), 0)
      << "command 1 does not read the triggers";
  // The reload command does read the triggers, so the broken file makes it fail.
  EXPECT_EQ(app_->commands.ReloadOperation(sheetlink::kCommandReload, false, "DEMO_Sheet1"), -1);
}

}  // namespace
}  // namespace tavro_test
