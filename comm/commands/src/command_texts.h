// The texts of the command library's windows: its string table and the
// texts of dialog 130, taken from the language resources that a command
// loads (CommandResources), or the library's own (Japanese) texts when
// none are loaded.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plclink/records.h"

namespace plccmd {

// Base name of the library's language resource files.
inline constexpr const char* kResourceBaseName = "KELM_QorRt";

// String ids of the progress dialogs.
enum CommandString : int {
  kStrUploadTitle = 1,
  kStrUploadMessage = 2,
  kStrDownloadTitle = 3,
  kStrDownloadMessage = 4,
  kStrCardTitle = 17,
  kStrCardReadMessage = 18,
  kStrCardWriteMessage = 19,
  kStrCardExtendedWriteMessage = 20,
  kStrCardAbsoluteWriteMessage = 22,
  kStrCardUpdateMessage = 24,
  kStrLadderWriteTitle = 5,
  kStrLadderWriteMessage = 6,
  kStrWordReadTitle = 9,
  kStrWordReadMessage = 10,
  kStrWordWriteTitle = 11,
  kStrWordWriteMessage = 12,
  kStrBitReadTitle = 13,
  kStrBitReadMessage = 14,
  kStrBitWriteTitle = 15,
  kStrBitWriteMessage = 16,
  kStrTasksChanged = 29,
  kStrGeneralReadTitle = 30,
  kStrGeneralReadMessage = 31,
  kStrGeneralWriteTitle = 32,
  kStrGeneralWriteMessage = 33,
  kStrCommentWriteTitle = 34,
  kStrCommentWriteMessage = 35,
  kStrCommentDirectoryWriteTitle = 36,
  kStrCommentDirectoryWriteMessage = 37,
  kStrCommentReadTitle = 38,
  kStrCommentReadMessage = 39,
  kStrCommentDirectoryReadTitle = 40,
  kStrCommentDirectoryReadMessage = 41,
  kStrGeneralPackTitle = 55,
  kStrGeneralPackMessage = 56,
  // Route texts.
  kStrNotInUse = 25,
  kStrHierarchy = 26,
  kStrRoute = 27,
  kStrStationTail = 28,
  kStrOwnStation = 49,
  kStrLinkUnit = 50,
  kStrAllStations = 51,
  kStrNetworkStation = 52,
  kStrEthernetStation = 62,
  // Sample trace and the configuration area.
  kStrTraceTitle = 53,
  kStrTraceMessage = 54,
  kStrConfigReadTitle = 73,
  kStrConfigReadMessage = 74,
  kStrConfigWriteTitle = 75,
  kStrConfigWriteMessage = 76,
  // Link unit parameters and Ethernet unit data.
  kStrLinkTitle = 69,
  kStrLinkReadMessage = 70,
  kStrLinkWriteMessage = 71,
  kStrUnitWriteTitle = 77,
  kStrUnitReadTitle = 78,
  kStrUnitReadMessage = 79,
  kStrUnitWriteMessage = 80,
  // Memory-card list copies and the card image (under kStrCardTitle).
  kStrCardListReading = 45,
  kStrCardFileExists = 46,
  kStrCardListWriting = 47,
  kStrCardFormatting = 48,
  // The connection search.
  kStrSearchConnected = 42,
  kStrSearchConnecting = 43,
};

// The library's dialogs.
inline constexpr int kDialogEtherTasks = 101;
inline constexpr int kDialogSearch = 129;
inline constexpr int kDialogTaskSelection = 131;
inline constexpr int kDialogOverwrite = 132;

// String `id` of the loaded resources, else the library's own text (empty
// for an id it does not have). 8-bit text in the resource code page.
std::string command_string(int id);
// The library's own text of string `id`, whatever is loaded.
std::string own_command_string(int id);
// The text of a control of one of the library's dialogs (the unnumbered
// static texts are -1, -2, ... in the order shown), and a dialog's caption:
// the loaded resources', else the library's own.
std::string dialog_text(int dialog, int control);
std::string dialog_caption(int dialog);
// The text of a control of dialog 130 (the fixed text, the Cancel button,
// the note of a stop taken).
std::string progress_control_text(int control);

// Everything the library shows, by the keys of its own texts: the string
// ids, the dialogs' controls (dialog, control) and the dialogs that have a
// caption. Each language's resources must have a text for every one.
std::vector<int> own_string_ids();
std::vector<std::pair<int, int>> own_control_keys();
std::vector<int> own_caption_dialogs();

// The language resources of one command call: nothing is loaded until the
// command opens a window; they are let go when the call ends.
class CommandResources {
 public:
  CommandResources();
  ~CommandResources();
  CommandResources(const CommandResources&) = delete;
  CommandResources& operator=(const CommandResources&) = delete;

  // Loads the resources of the record's language and tool.
  void load(const plclink::OpenRecord& record);

 private:
  struct Loader;
  std::unique_ptr<Loader> loader_;
};

}  // namespace plccmd
