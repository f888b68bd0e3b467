// The monitor's own texts and resource numbers: strings, captions and the
// control ids that name the windows' parts.
#pragma once

#include <string_view>

namespace commmonitor {

// The version the About box shows.
inline constexpr const char* kProgramVersion = "2.8000";

// Strings.
inline constexpr std::string_view kRootText = "Device Information";  // 130
inline constexpr std::string_view kMakeFileFailed =
    "commmonitor failed to make the file.";  // 57610
inline constexpr std::string_view kSaveFileFailed =
    "commmonitor failed to save the file.";  // 57611
inline constexpr std::string_view kPropertyCaption = "Communication Property Window";
inline constexpr std::string_view kConfigCaption = "Configuration";
inline constexpr std::string_view kFolderDialogTitle = "Selects Folder";  // 59394
inline constexpr std::string_view kSaveFilter = "Text files (*.txt);;All Files (*)";
inline constexpr std::string_view kSaveExtension = "txt";
inline constexpr std::string_view kPageHeading = "<<  Page[%d]   >>";
inline constexpr std::string_view kSwitchesNotWritten =
    "These log-file settings could not be written:";

// Commands (menu items, toolbar buttons and keys carry these ids).
inline constexpr int kCmdStartMonitoring = 32771;
inline constexpr int kCmdProperty = 32773;
inline constexpr int kCmdClear = 32775;
inline constexpr int kCmdRefreshTree = 32777;
inline constexpr int kCmdConfiguration = 32788;
inline constexpr int kCmdOpenView = 57601;
inline constexpr int kCmdCloseView = 57602;
inline constexpr int kCmdSaveAs = 57604;
inline constexpr int kCmdPrintSetup = 57606;
inline constexpr int kCmdPrint = 57607;
inline constexpr int kCmdPrintDirect = 57608;
inline constexpr int kCmdPrintPreview = 57609;
inline constexpr int kCmdAbout = 57664;
inline constexpr int kCmdExit = 57665;

// Windows and controls.
inline constexpr int kAboutDialog = 100;
inline constexpr int kTreeBar = 103;
inline constexpr int kTreeControl = 1000;
inline constexpr int kMainToolbar = 128;
inline constexpr int kTaskNodeMenu = 138;
inline constexpr int kManagerNodeMenu = 139;
inline constexpr int kControlOk = 1;
inline constexpr int kControlCancel = 2;

}  // namespace commmonitor
