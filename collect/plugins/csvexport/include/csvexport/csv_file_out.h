// The CSV export: every settings editor saves its settings as a CSV file
// through this one entry, which asks the user for the file name and writes
// the rows of one kind of settings.
#pragma once

#include <cstdint>
#include <string>

#include "csvexport/export.h"

// What each kind exports (the `kind` argument).
namespace csvexport::kind {
inline constexpr short kBitTexts = 0;         // W_BITCHR.PLC
inline constexpr short kWordMessages = 1;     // W_WRDMSG.PLC
inline constexpr short kFormulas = 2;         // W_WRDCAL.PLC and .CMT
inline constexpr short kUserFiles = 3;        // W_USRFFL.PLC and .CMT
inline constexpr short kFileProcesses = 4;    // W_FSRKFL.PLC, W_FLTRIG.PLC, W_FSRKFL.CMT
inline constexpr short kFileTriggers = 5;     // 2000 FileTriggerRecord
inline constexpr short kEventTriggers = 6;    // `count` TriggerRecord
inline constexpr short kWeeklyTimers = 7;     // 100 WeeklyRecord
inline constexpr short kIntervalTimers = 8;   // 100 IntervalExportRecord
inline constexpr short kRelays = 9;           // W_RELAY.PLC and .CMT
inline constexpr short kMacros = 10;          // `count` MacroRecord
inline constexpr short kSounds = 11;          // `count` SoundRecord
inline constexpr short kModemSites = 12;      // ModemGeneralRecord, 64 ModemEntryRecord
inline constexpr short kEtherStations = 13;   // EtherGeneralRecord, 254 EtherStationRecord
inline constexpr short kMailDefinitions = 14; // CMailDataArray
inline constexpr short kDataLoggers = 15;     // DataLoggerGeneralRecord, 254 DataLoggerUnitRecord
inline constexpr short kFtpDownloads = 16;    // 1500 FtpDownloadRecord
inline constexpr short kFirst = kBitTexts;
inline constexpr short kLast = kFtpDownloads;
}  // namespace csvexport::kind

// Results of CSV_FileOut.
inline constexpr int kCsvFileOutDone = 0;     // written, or the user cancelled
inline constexpr int kCsvFileOutFailed = -1;  // no resources, bad arguments, or a failed read or write

// Asks for a file name (the Save-As dialog, owned by the window `owner`, an
// endpoint id or 0) and writes the rows of `kind`. `count` is read by kinds
// 6, 10 and 11; `records` holds the caller's records of kinds 5-8 and 10-16
// (a CMailDataArray for kind 14, the general record for kinds 12, 13 and
// 15, where it may be null); `records2` the list of kinds 12, 13 and 15.
// The file is written whole under a temporary name and then put in place,
// so a failure never leaves half a file where the user's file was.
CSVEXPORT_API int CSV_FileOut(std::uint32_t owner, short kind, short count, void* records,
                              void* records2);

// Why the calling thread's last CSV_FileOut failed, for the caller to show
// in its own words: NUL-terminated in `text` (at most `size` bytes with the
// NUL; may be null with `size` 0). Returns the reason's whole length; 0
// when the last call did not fail, or when its failure was shown already
// (the resource file's message boxes).
CSVEXPORT_API int CSV_FileOutError(char* text, int size);

// The reason of CSV_FileOutError (found through `error`, the export itself
// or the function bound by its name) as a text, at most 1023 bytes; empty
// when there is none to show.
namespace csvexport {
inline std::string csv_file_out_reason(int (*error)(char*, int)) {
  char text[1024] = {};
  return error != nullptr && error(text, sizeof text) > 0 ? std::string(text) : std::string();
}
}  // namespace csvexport
