// The modem manager's texts: its string table and the labels of its form,
// menu and dialogs, from the resource file "KELM_QorMM<language>.res" when
// one is loaded, else the program's own (Japanese) texts.
#pragma once

#include <string>

#include "texts/text_table.h"

namespace modemmanager {

inline constexpr const char* kResourceBaseName = "KELM_QorMM";
inline constexpr const char* kProgramVersion = "2.2008";

enum ManagerString : int {
  kStrListFailed = 1000,
  kStrBookReadFailed = 1001,
  kStrBookWriteFailed = 1002,
  kStrBookCreateFailed = 1003,
  kStrNoNumber = 1004,
  kStrBookFull = 1010,
  kStrNothingToDelete = 1011,
  kStrBookCountOutOfRange = 1012,  // "%d" given, "%d" read
  kStrNumberNotDialable = 1013,
  kStrError = 1502,
  kStrCancel = 1503,
  kStrInitialiseModem = 1504,
  kStrRingUp = 1505,
  kStrRingOff = 1506,
  kStrLineUpQuestion = 1507,
  kStrInitialiseQuestion = 1508,
  kStrWaitingForOthers = 1510,
  kStrHangingUp = 1511,
  kStrForceQuestion = 1512,
  kStrColumnTitle = 2001,
  kStrColumnNumber = 2002,
  kStrColumnProperties = 2003,
  kStrDetails = 2004,
  kStrDefaultInitialCommand = 2006,
  kStrSaveQuestion = 2008,
  kStrTaskName = 2010,
  kStrToolbar = 2011,
  kStrDefaultDialPrefix = 2012,
  kStrPulsePrefix = 2020,
  kStrTonePrefix = 2021,
  kStrProgramTitle = 2025,
  kStrPrintPage = 3000,
  kStrPrintComPort = 3010,
  kStrPrintDialMode = 3011,
  kStrPrintPulse = 3012,
  kStrPrintTone = 3013,
  kStrPrintInitialCommand = 3014,
  kStrPrintPlcTimeout = 3015,
  kStrPrintLineTimeout = 3016,
  kStrPrintTitle = 3018,
  kStrPrintNumber = 3019,
  kStrPrintProperties = 3020,
  kStrEntryInitialiseQuestion = 20020,
};

// Dialog and resource ids.
inline constexpr int kFormId = 101;
inline constexpr int kMenuId = 128;
inline constexpr int kAboutDialogId = 100;
inline constexpr int kHangUpDialogId = 145;

const modem::TextTable& texts();
inline std::string text(int id) { return texts().string(id); }

}  // namespace modemmanager
