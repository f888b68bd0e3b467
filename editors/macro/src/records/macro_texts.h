// macroevents' names, built-in texts and list settings.
#pragma once

#include "editorshared/identity.h"
#include "editorshared/list_model.h"

namespace macroevents {

inline constexpr const char* kProgram = "macroevents";
inline constexpr int kHelpContext = 108;
inline constexpr const char* kDeviceSection = "Macro";

// The texts the editor indexes in its tables.
namespace msg {
inline constexpr std::size_t kNoDeviceInfo = 3;  // Exclamation
}  // namespace msg

const editorshared::EditorIdentity& identity();
editorshared::ListSetup list_setup();

// Design texts (UTF-8).
inline constexpr const char* kCaption = "自動ﾏｸﾛ起動登録";
inline constexpr const char* kNameLabel = "ﾏｸﾛ名称";
inline constexpr const char* kTitlesWithStation =
    "No.  ﾄﾘｶﾞ VOLKA No. 通知接点  通知ｲﾍﾞﾝﾄ              ﾏｸﾛ名称";
inline constexpr const char* kTitlesWithoutStation =
    "No.  ﾄﾘｶﾞ           通知接点  通知ｲﾍﾞﾝﾄ              ﾏｸﾛ名称";

}  // namespace macroevents
