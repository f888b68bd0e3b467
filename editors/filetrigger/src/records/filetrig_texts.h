// evfiletrig's names, built-in texts and list settings.
#pragma once

#include "editorshared/identity.h"
#include "editorshared/list_model.h"

namespace evfiletrig {

inline constexpr const char* kProgram = "evfiletrig";
inline constexpr int kHelpContext = 114;
inline constexpr const char* kDeviceSection = "FileProcess";

// The texts the editor indexes in its tables.
namespace msg {
inline constexpr std::size_t kNoDeviceInfo = 3;     // Exclamation
inline constexpr std::size_t kChanged = 0;          // MessageBox
inline constexpr std::size_t kSaveQuestion = 1;
inline constexpr std::size_t kByRegistration = 6;
}  // namespace msg

const editorshared::EditorIdentity& identity();
editorshared::ListSetup list_setup();

// Design texts (UTF-8).
inline constexpr const char* kCaption = "ﾌｧｲﾙﾄﾘｶﾞ登録";
inline constexpr const char* kMessageLabel = "処理ﾒｯｾｰｼﾞ";
inline constexpr const char* kTitlesWithStation =
    "No.  ﾄﾘｶﾞ VOLKA No. 通知接点  通知ｲﾍﾞﾝﾄ              処理ﾒｯｾｰｼﾞ";
inline constexpr const char* kTitlesWithoutStation =
    "No.  ﾄﾘｶﾞ           通知接点  通知ｲﾍﾞﾝﾄ              処理ﾒｯｾｰｼﾞ";

}  // namespace evfiletrig
