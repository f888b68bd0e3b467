// General messages and Message.log places of the event objects.
#pragma once

namespace tavro::msg {
inline constexpr int kTriggersMissing = 98;
inline constexpr int kTriggersUnreadable = 99;
inline constexpr int kTriggersCaption = 100;
inline constexpr int kSoundsCaption = 102;
inline constexpr int kSoundsMissing = 103;
inline constexpr int kSoundsUnreadable = 104;
inline constexpr int kMacrosFailed = 239;
inline constexpr int kTimersFailed = 240;
inline constexpr int kFileEventsFailed = 241;
inline constexpr int kValueRowFailed = 242;
inline constexpr int kRotationFailed = 243;
inline constexpr int kProcessNotRun = 244;
inline constexpr int kFileLogFailed = 245;
inline constexpr int kFileEventsCaption = 246;
inline constexpr int kFileTriggersCaption = 247;
inline constexpr int kMacrosCaption = 254;
inline constexpr int kWeeklyCaption = 260;
inline constexpr int kCyclicCaption = 261;
inline constexpr int kUserFileNoName = 266;
inline constexpr int kUserFileNoColumns = 267;
inline constexpr int kAppStartsCaption = 271;
inline constexpr int kAppStartsFailed = 272;
inline constexpr int kAppStartFailed = 273;  // carries the entry's number (%d)
// A cyclic command outside the timers or with a negative interval.
inline constexpr int kCyclicCommandRefused = 293;
// A file process naming more items or words than a process holds.
inline constexpr int kProcessClamped = 294;
// W_WINEXE.PLC may be changed by other users.
inline constexpr int kAppStartsUnsafe = 295;
}  // namespace tavro::msg

namespace tavro::logcode {
inline constexpr int kEventMemory = 201;
inline constexpr int kFileTriggerVersion = 202;
inline constexpr int kFileProcessVersion = 203;
inline constexpr int kEventRead = 204;
}  // namespace tavro::logcode
