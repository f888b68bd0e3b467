// Numbers of the general messages the main program shows, its captions and
// the codes of its Message.log lines, in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tavro {

inline constexpr const char* kProgramName = "TAVRO";
inline constexpr const char* kErrorCaption = "TAVRO ERROR MESSAGE";
inline constexpr const char* kVersionText = "2.8";
// The frame's caption: program, " Ver" and the version.
inline constexpr const char* kFrameCaption = "TAVRO Ver 2.8000";
inline constexpr const char* kFrameClass = "TavroFrame";
inline constexpr const char* kMainTaskName = "TAVRO";
inline constexpr const char* kAlarmTaskName = "TAVRO ALARM";
inline constexpr const char* kMainProgramKey = "TAVRO";
inline constexpr const char* kAlarmProgramKey = "TAVROALM";
inline constexpr const char* kRunningMarker = "TAVRO";

// Texts that are not in the message files (the message files themselves
// are found through the location INI, and a version error names both
// versions).
inline constexpr const char* kVersionErrorCaption = "Version error";
inline constexpr const char* kVersionErrorFormat =
    "Version information is erroneous.\nProgram Version%s\nFile Version%s";
inline constexpr const char* kNoLocationIni =
    "The location file W_TAVRO.INI was not found (%s), or it names no work folder.\n"
    "TAVRO cannot tell where its settings are and does not start.\n"
    "Save the preferences once, or write a work folder with tavro-mkwork.";

// General messages (line numbers of the general message file).
namespace msg {
inline constexpr int kRelayFileMissing = 2;
inline constexpr int kRelayFileUnreadable = 3;
inline constexpr int kLinkServiceFailed = 12;
inline constexpr int kSheetUnreadable = 15;
inline constexpr int kCloseWhileOperating = 20;
inline constexpr int kNoMemory = 21;
inline constexpr int kStationNotInUse = 43;  // carries the station number (%d)
inline constexpr int kStationSilent = 45;    // carries the station number (%d)
// The progress of an Ethernet unit's connection: "<61> <station> : <63> ( <attempt><83>"
// and "<name> : <64>".
inline constexpr int kUnitProgress = 61;
inline constexpr int kUnitConnecting = 63;
inline constexpr int kUnitDisconnecting = 64;
inline constexpr int kUnitAttempt = 83;
inline constexpr int kStationFileUnreadable = 93;
inline constexpr int kStationFileMissing = 96;
inline constexpr int kAlreadyRunning = 114;
inline constexpr int kConnecting = 180;
inline constexpr int kBoardStationZero1 = 235;
inline constexpr int kBoardStationZero2 = 236;
inline constexpr int kBitTextsFailed = 263;
inline constexpr int kWordMessagesFailed = 264;
inline constexpr int kFormulasFailed = 265;
inline constexpr int kListMemoryCaption = 274;
inline constexpr int kEtherListMissing = 275;
inline constexpr int kEtherListUnreadable = 276;
inline constexpr int kUnitAlreadyConnected = 277;  // carries the station number (%d)
inline constexpr int kNoDeviceTable = 281;
inline constexpr int kStationNotSelected = 282;  // carries the station number (%d)
inline constexpr int kDataLoggerListMissing = 283;
inline constexpr int kDataLoggerListUnreadable = 284;
inline constexpr int kDataLoggerListTooLong = 285;  // carries the file name (%s)
// The event states could not be saved (a text of this program's own).
inline constexpr int kEventStatesNotSaved = 290;
// The operation log waited for the worker in vain at the end.
inline constexpr int kWorkerDidNotFinish = 291;
// A hand-shake with the worker, a polling thread or the spreadsheet side
// was given up after its time limit.
inline constexpr int kTimedOut = 292;
// A request for a station whose Ethernet unit is not connected (%d: the
// station).
inline constexpr int kUnitNotConnected = 301;
}  // namespace msg

// Codes of Message.log lines.
namespace logcode {
inline constexpr int kAlreadyRunning = 100;
inline constexpr int kLinkService = 101;
inline constexpr int kSortMemory = 101;
inline constexpr int kSheetUnreadable = 104;
inline constexpr int kSheetRecordsDropped = 104;
inline constexpr int kNoMemory = 111;
inline constexpr int kEventStatesNotSaved = 112;
inline constexpr int kWorkerDidNotFinish = 113;
inline constexpr int kTimedOut = 114;
inline constexpr int kUserStartRefused = 115;
// Another setting that cannot be taken as written, and the default taken.
inline constexpr int kSettingRefused = 115;
inline constexpr int kListMemory = 120;
// The main task opened again after its manager had ended (or the open failed).
inline constexpr int kMainTaskReopened = 121;
}  // namespace logcode

// Languages of the message files.
inline constexpr std::int16_t kLanguageJapanese = 0;
inline constexpr std::int16_t kLanguageEnglish = 1;

// The text of a message that carries one number: its first "%d" is
// replaced. The message files are data, so they never serve as a format.
inline std::string with_number(std::string text, int number) {
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}

// The text of a message that carries one text: its first "%s" is replaced.
inline std::string with_text(std::string text, const std::string& value) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// A Message.log text: "<place>[<number>:<text>]".
inline std::string place_text(const char* place, int number, const std::string& text) {
  return std::string(place) + "[" + std::to_string(number) + ":" + text + "]";
}

// The text of a fixed-size field of a record: up to its first NUL, or the
// whole field when it has none.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  return std::string(field, ::strnlen(field, N));
}

}  // namespace tavro
