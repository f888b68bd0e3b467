// CTimer: the weekly timers of W_TIMSET.PLC (a weekday and a time) and the
// interval timers of W_CYCSET.PLC (every multiple of an interval counted
// from midnight) pulse or switch on a PLC contact or set an event. The
// spreadsheet side starts, stops and re-times the interval timers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "settingsfiles/event_files.h"

namespace tavro {

class CTavroApp;

inline constexpr std::int16_t kWeekdayEnabled = 1;
inline constexpr std::int16_t kWeekdayFired = 2;
inline constexpr std::int32_t kSecondsPerDay = 86400;

// Monday 0 .. Sunday 6 of a local time.
int WeekdayIndex(const platform::LocalTime& now);
// The weekday's word is set and the minute of the day lies from the
// timer's minute up to ten minutes after it.
bool IsWeeklyDue(const settingsfiles::WeeklyRecord& record, int weekday, int hour, int minute);
// The first multiple of the interval after `now` (0 at the day's end); an
// interval of 0 counts as 1 s and is stored back.
std::int32_t NextCyclicTime(std::int32_t now, settingsfiles::IntervalRecord& record);

class CTimer {
 public:
  explicit CTimer(CTavroApp& app) : app_(app) {}
  virtual ~CTimer() = default;

  bool TIMERbInitRead();
  bool ReadTimers();
  void CheckTimers();
  void ApplyCyclicCommand();
  // The command's values, as SheetGetCyclicCommand gives them.
  void ApplyCyclicCommand(std::int16_t timer, std::int16_t state, std::int32_t interval);
  void FreeTimerTables();

  const std::vector<settingsfiles::WeeklyRecord>& weekly() const { return weekly_; }
  const std::array<settingsfiles::IntervalRecord, settingsfiles::kIntervalCount>& cyclic() const {
    return cyclic_;
  }
  int cyclic_count() const { return cyclic_count_; }

 private:
  bool ReadWeeklyTimers();
  bool ReadCyclicTimers();
  // False, after its box, unless the read succeeded.
  bool ReportTimerRead(int code, const std::string& file_version, int version_caption);
  void PrimeTimers();
  void Fire(std::int16_t station, std::int16_t kind, std::int16_t number, std::int16_t form);

  CTavroApp& app_;
  std::vector<settingsfiles::WeeklyRecord> weekly_;
  std::array<settingsfiles::IntervalRecord, settingsfiles::kIntervalCount> cyclic_{};
  int cyclic_count_ = 0;
};

}  // namespace tavro
