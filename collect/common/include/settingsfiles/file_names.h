// Names of the settings files of the work folder, spelled as their writers
// create them. Readers find them without regard to case.
#pragma once

namespace settingsfiles::names {

// Plug-in editors and the files they share with the main program.
inline constexpr const char* kFormulas = "W_WRDCAL.PLC";
inline constexpr const char* kFormulaComments = "W_WRDCAL.CMT";
inline constexpr const char* kWordMessages = "W_WRDMSG.PLC";
inline constexpr const char* kBitTexts = "W_BITCHR.PLC";
inline constexpr const char* kUserFiles = "W_USRFFL.PLC";
inline constexpr const char* kUserFileComments = "W_USRFFL.CMT";
inline constexpr const char* kRelays = "W_RELAY.PLC";
inline constexpr const char* kRelayComments = "W_RELAY.CMT";

// Event editors.
inline constexpr const char* kSounds = "W_Sound.plc";
inline constexpr const char* kFileTriggers = "W_FlTrig.plc";
inline constexpr const char* kMacros = "W_Macro.plc";
inline constexpr const char* kWeeklyTimers = "W_TimSet.plc";
inline constexpr const char* kIntervalTimers = "W_CycSet.plc";
inline constexpr const char* kEventTriggers = "velmo.plc";
inline constexpr const char* kAppStarts = "W_WINEXE.PLC";
inline constexpr const char* kEtherStations = "W_Ether.plc";
inline constexpr const char* kModemSites = "W_Zeror.plc";

// Written outside the editors.
inline constexpr const char* kFileProcesses = "W_FSRKFL.PLC";
inline constexpr const char* kFileProcessComments = "W_FSRKFL.CMT";
inline constexpr const char* kStationSelection = "W_PCUNIT.PLC";
inline constexpr const char* kDataLoggers = "W_DLUDATA.PLC";
inline constexpr const char* kEventStates = "W_EVENT.PLC";
inline constexpr const char* kMailDefinitions = "W_MAILDATA.PLC";

// Sheet definitions: "<book>_<sheet>" (or the sheet alone) and this extension.
inline constexpr const char* kSheetDefinitionsExtension = ".DAT";

// The INI files.
inline constexpr const char* kLocationIni = "W_TAVRO.INI";
inline constexpr const char* kWorkIni = "TAVRO.INI";
inline constexpr const char* kDeviceInfo = "W_vDevInfo.ini";
inline constexpr const char* kToolsData = "TAVRO.DAT";

}  // namespace settingsfiles::names
