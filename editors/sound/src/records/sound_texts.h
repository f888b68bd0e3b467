// soundevents' names, built-in texts and list settings.
#pragma once

#include "editorshared/identity.h"
#include "editorshared/list_model.h"

namespace soundevents {

inline constexpr const char* kProgram = "soundevents";
inline constexpr int kHelpContext = 109;
inline constexpr std::size_t kPathMax = 256;
inline constexpr std::size_t kCommentMax = 40;
inline constexpr std::size_t kDeviceNumberMax = 4;
inline constexpr std::size_t kStationMax = 2;
inline constexpr int kStationLowest = 1;
inline constexpr int kStationHighest = 64;

// The texts the editor indexes in its tables.
namespace msg {
inline constexpr std::size_t kOutOfRange = 2;  // Exclamation
}  // namespace msg

const editorshared::EditorIdentity& identity();
editorshared::ListSetup list_setup();

// Design texts (UTF-8).
inline constexpr const char* kCaption = "ｻｳﾝﾄﾞ登録";
inline constexpr const char* kTitlesWithStation =
    "No.   ﾄﾘｶﾞ VOLKA No.     ｻｳﾝﾄﾞ名称                         ｺﾒﾝﾄ";
inline constexpr const char* kTitlesWithoutStation =
    "No.   ﾄﾘｶﾞ               ｻｳﾝﾄﾞ名称                         ｺﾒﾝﾄ";

}  // namespace soundevents
