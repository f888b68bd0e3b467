/*
 * Fires the weekly and interval timers. ReadTimers reads both files and then primes them: weekly
 * windows already open are marked fired, and each running interval timer gets its next second.
 * CheckTimers is called again and again. It fires a weekly timer once in each window and an
 * interval timer whenever the second of the day reaches next_second, both through Fire, which sets
 * a spreadsheet event or pulses or writes a PLC bit. ApplyCyclicCommand starts, stops or re-times
 * an interval timer, and cyclic_count_ keeps the number running so that CheckTimers can stop
 * scanning early.
 */
#include "events/timers.h"

#include "app/tavro_app.h"
#include "app/texts.h"
#include "events/event_messages.h"
#include "events/event_readers.h"
#include "events/informing.h"
#include "plctools/plctools.h"
#include "settingsfiles/file_names.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

using settingsfiles::IntervalRecord;
using settingsfiles::WeeklyRecord;

int WeekdayIndex(const platform::LocalTime& now) {
  // day_of_week counts from Sunday 0: Sunday maps to 6 and Wednesday 3 maps to 2.
  return now.day_of_week == 0 ? 6 : now.day_of_week - 1;
}

bool IsWeeklyDue(const WeeklyRecord& record, int weekday, int hour, int minute) {
  if (weekday < 0 || weekday > 6 || record.weekdays[weekday] == 0) return false;
  const int now = hour * 60 + minute;
  const int at = record.hour * 60 + record.minute;
  // Both ends are inclusive: a timer at 08:55 is due from minute 535 to 545, that is 08:55 through
  // 09:05. The window does not run past midnight, so one at 23:55 ends at 23:59.
  return now >= at && now <= at + 10;
}

std::int32_t NextCyclicTime(std::int32_t now, IntervalRecord& record) {
  if (record.interval_seconds == 0) record.interval_seconds = 1;
  const std::int64_t interval = record.interval_seconds;
  // This is worked in 64 bits. Now 3700 with interval 600 gives (6+1)*600 = 4200, and any result
  // of 86400 or more becomes 0.
  const std::int64_t next = (static_cast<std::int64_t>(now) / interval + 1) * interval;
  return next >= kSecondsPerDay ? 0 : static_cast<std::int32_t>(next);
}

namespace {
std::int32_t second_of_day(const platform::LocalTime& now) {
  return now.hour * 3600 + now.minute * 60 + now.second;
}
}  // namespace

bool CTimer::TIMERbInitRead() {
  // A failed read leaves both timer tables empty.
  if (ReadTimers()) return true;
  FreeTimerTables();
  return false;
}

bool CTimer::ReadTimers() {
  // Both files are read, and the timers primed, even when the first read fails.
  const bool weekly = ReadWeeklyTimers();
  const bool cyclic = ReadCyclicTimers();
  PrimeTimers();
  return weekly && cyclic;
}

bool CTimer::ReadWeeklyTimers() {
  weekly_.clear();
  const auto read =
      parse_weekly_timers(read_whole_file(WorkFile(app_, settingsfiles::names::kWeeklyTimers)));
  weekly_ = read.entries;
  return ReportTimerRead(read.code, read.file_version, msg::kWeeklyCaption);
}

bool CTimer::ReportTimerRead(int code, const std::string& file_version, int version_caption) {
  if (code == kEventsVersion) {
    ShowVersionBox(app_, file_version, app_.Message(version_caption));
  } else if (code != kEventsRead) {
    ShowReadError(app_, app_.Message(msg::kTimersFailed), kErrorCaption);
  }
  return code == kEventsRead;
}

bool CTimer::ReadCyclicTimers() {
  cyclic_ = {};
  cyclic_count_ = 0;
  const auto read =
      parse_interval_timers(read_whole_file(WorkFile(app_, settingsfiles::names::kIntervalTimers)));
  // Records beyond the array are ignored; cyclic_count_ counts those with running 1.
  for (std::size_t i = 0; i < read.entries.size() && i < cyclic_.size(); ++i) {
    cyclic_[i] = read.entries[i];
    if (cyclic_[i].running == 1) ++cyclic_count_;
  }
  return ReportTimerRead(read.code, read.file_version, msg::kCyclicCaption);
}

void CTimer::PrimeTimers() {
  const platform::LocalTime now = app_.environment().now();
  const int weekday = WeekdayIndex(now);
  // A window already open when the timers are read does not fire.
  for (WeeklyRecord& record : weekly_) {
    if (IsWeeklyDue(record, weekday, now.hour, now.minute))
      record.weekdays[weekday] |= kWeekdayFired;
  }
  const std::int32_t second = second_of_day(now);
  for (IntervalRecord& record : cyclic_) {
    // Counted from now, so a timer first fires at the next multiple of its interval, not at once.
    if (record.running == 1) record.next_second = NextCyclicTime(second, record);
  }
}

void CTimer::Fire(std::int16_t station, std::int16_t kind, std::int16_t number, std::int16_t form) {
  if (kind == kTriggerEvent) {
    // A pulse is never given to an event.
    if (form != 0) SheetSetEvent(number, 1);
    return;
  }
  // A station that does not answer gets nothing written and no message.
  if (!StationAnswers(app_.work, station)) return;
  // On the Ethernet unit ports only the station's own unit is written; one
  // that is not connected is a failed write, said on the error channel.
  const StationLine line(app_, station, &app_.MainTask, "CTimer CheckTimers");
  if (line.record() == nullptr) {
    line.ShowMissing(app_, station);
    return;
  }
  // Form 0 pulses the bit for the configured pulse width; any other form sets it to 1 and leaves
  // it.
  const int code = form == 0 ? PlcPulseBit(line.work(), line.record(), station, kind, number,
                                           app_.settings.pulse_width)
                             : PlcWriteBit(line.work(), line.record(), station, kind, -1, number, 1);
  if (code != 0) ReportEventWriteError(app_, code, &line);
}

void CTimer::CheckTimers() {
  const platform::LocalTime now = app_.environment().now();
  const int weekday = WeekdayIndex(now);
  for (WeeklyRecord& record : weekly_) {
    std::int16_t& today = record.weekdays[weekday];
    if (IsWeeklyDue(record, weekday, now.hour, now.minute)) {
      // Only the plain value 1 fires; once kWeekdayFired is or-ed in (3), the rest of the window
      // is skipped.
      if (today == kWeekdayEnabled) {
        Fire(record.station, record.kind, record.number, record.output_form);
        today |= kWeekdayFired;
      }
    } else {
      // Leaving the window clears the fired bit, so the next week's window fires again.
      today &= static_cast<std::int16_t>(~kWeekdayFired);
    }
    // The fired bits of the other days are cleared too, so a mark left when the day changed does
    // not block that weekday next week.
    for (int day = 0; day < 7; ++day) {
      if (day != weekday) record.weekdays[day] &= static_cast<std::int16_t>(~kWeekdayFired);
    }
  }

  const std::int32_t second = second_of_day(now);
  int visited = 0;
  for (IntervalRecord& record : cyclic_) {
    // After the last running timer has been visited, the scan stops.
    if (visited >= cyclic_count_) break;
    if (record.running != 1) continue;
    ++visited;
    // A next_second of 0 is due once the clock is in the day's first hour: interval 600 fired at
    // 85900 gets 0, fires at 00:00:05, and then next becomes 600.
    const bool due = record.next_second != 0 ? second >= record.next_second : second < 3600;
    // When not due, a second more than one interval before next_second is taken as the clock going
    // back: with next 4200, interval 600 and the clock at 3000, next becomes 3600.
    if (due) {
      Fire(record.station, record.kind, record.number, record.output_form);
      record.next_second = NextCyclicTime(second, record);
    } else if (static_cast<std::int64_t>(second) <
               static_cast<std::int64_t>(record.next_second) - record.interval_seconds) {
      // The clock went back.
      record.next_second = NextCyclicTime(second, record);
    }
  }
}

void CTimer::ApplyCyclicCommand() {
  std::int16_t timer = 0;
  std::int16_t state = 0;
  std::int32_t interval = 0;
  // Nothing changes unless the spreadsheet side returns kOk.
  if (SheetGetCyclicCommand(&timer, &state, &interval) != sheetlink::kOk) return;
  ApplyCyclicCommand(timer, state, interval);
}

void CTimer::ApplyCyclicCommand(std::int16_t timer, std::int16_t state, std::int32_t interval) {
  // Timer numbers are 1-based. A negative interval is refused only with state 1, and each refusal
  // is logged with the timer number and the interval.
  if (timer < 1 || timer > settingsfiles::kIntervalCount || (state == 1 && interval < 0)) {
    const std::string text = app_.Message(msg::kCyclicCommandRefused);
    app_.WriteMessageLog(
        place_text("CTimer ApplyCyclicCommand", msg::kCyclicCommandRefused,
                   with_number(text, timer) + " (" + std::to_string(interval) + ")"),
        logcode::kEventRead);
    return;
  }
  IntervalRecord& record = cyclic_[static_cast<std::size_t>(timer - 1)];
  if (state == 1) {
    // An interval of 0 is accepted here and becomes 1 s in NextCyclicTime.
    record.interval_seconds = interval;
    // The count grows only when a stopped timer starts, so a running timer given state 1 is only
    // re-timed.
    if (record.running != 1) ++cyclic_count_;
    record.running = 1;
    record.next_second = NextCyclicTime(second_of_day(app_.environment().now()), record);
  } else if (state == 0 && record.running == 1) {
    --cyclic_count_;
    record.running = 0;
  }
}

void CTimer::FreeTimerTables() {
  weekly_.clear();
  weekly_.shrink_to_fit();
  cyclic_ = {};
  cyclic_count_ = 0;
}

}  // namespace tavro
