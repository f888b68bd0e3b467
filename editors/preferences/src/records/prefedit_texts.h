// prefedit's identity, its message tables and its tables of display texts.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "editorshared/identity.h"

namespace prefedit {

inline constexpr const char* kProgram = "prefedit";
inline constexpr const char* kCaption = "TAVRO環境設定";
inline constexpr int kHelpContext = 100;

const editorshared::EditorIdentity& identity();

// Entries of the message tables.
namespace msg {
inline constexpr std::size_t kWait = 0;   // Information
inline constexpr std::size_t kSaved = 1;  // Information
inline constexpr std::size_t kReadFailed = 0;     // Exclamation
inline constexpr std::size_t kNoFolder = 1;       // Exclamation
inline constexpr std::size_t kNoData = 2;         // Exclamation
inline constexpr std::size_t kSamePort = 3;       // Exclamation
inline constexpr std::size_t kNoProgram = 4;      // Exclamation
inline constexpr std::size_t kOutOfRange = 5;     // Exclamation
inline constexpr std::size_t kBoardRefused = 0;   // MessageBox
inline constexpr std::size_t kBootAutoexec = 6;   // MessageBox
inline constexpr std::size_t kBootConfig = 7;     // MessageBox
inline constexpr std::size_t kChanged = 11;       // MessageBox
inline constexpr std::size_t kSaveChanges = 12;   // MessageBox
inline constexpr std::size_t kRestart = 13;       // MessageBox
}  // namespace msg

// Texts beyond the numbered tables, each under a key of its own in the
// UI-text INI's section; "%1" stands for what the text names.
struct NamedText {
  const char* section;
  const char* key;
  const char* builtin;  // UTF-8
};
// The work folder typed is not a full path (%1: the folder).
inline constexpr NamedText kWorkFolderNotFull{
    "MessageBox", "WorkFolderNotFull",
    "作業ﾌｫﾙﾀﾞ %1 はﾌﾙﾊﾟｽ(/ で始まる)で入力してください。"};
// The new work folder holds settings of its own (%1: the folder), and
// what No does (%1: the file the settings shown then go to).
inline constexpr NamedText kWorkSettingsHeld{
    "MessageBox", "WorkSettingsHeld",
    "作業ﾌｫﾙﾀﾞ %1 には設定ﾌｧｲﾙがあります。表示中の設定で置き換えますか？"};
inline constexpr NamedText kWorkSettingsKept{
    "MessageBox", "WorkSettingsKept",
    "[いいえ]: そのﾌｧｲﾙは変更せず、表示中の設定を %1 に保存します。"};

// The display tables (UTF-8 design texts), replaced from the UI-text INI
// in a build that is not Japanese.
inline constexpr std::size_t kNetworkNames = 11;
inline constexpr std::size_t kHoldTexts = 4;
inline constexpr std::size_t kModeCaptions = 4;
extern const std::array<const char*, kNetworkNames> kNetworkTypeNames;
extern const std::array<const char*, kHoldTexts> kHoldAreaTexts;
extern const std::array<const char*, kModeCaptions> kModeButtonCaptions;
// The frames frmDB0 .. frmDB7 of the preferences window.
inline constexpr std::size_t kFrames = 8;
extern const std::array<const char*, kFrames> kFrameCaptions;

// The three tables in the code page.
struct DisplayTables {
  std::vector<std::string> network_names;
  std::vector<std::string> hold_texts;
  std::vector<std::string> mode_captions;
};
DisplayTables default_display_tables();

}  // namespace prefedit
