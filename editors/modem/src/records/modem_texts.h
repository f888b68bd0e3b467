// dialevents' names, built-in texts and list settings.
#pragma once

#include <array>
#include <string>

#include "editorshared/identity.h"
#include "editorshared/list_model.h"
#include "editorshared/session.h"

namespace dialevents {

inline constexpr const char* kProgram = "dialevents";
inline constexpr int kHelpContext = 110;
inline constexpr const char* kDeviceSection = "Modem";
inline constexpr const char* kStationTool = "unitreg";
inline constexpr short kRelayEditorMode = 2;

// The texts the editor indexes in its tables.
namespace msg {
inline constexpr std::size_t kWait = 0;        // Information
inline constexpr std::size_t kOutOfRange = 2;  // Exclamation
inline constexpr std::size_t kNoDeviceInfo = 3;
inline constexpr std::size_t kDiscard = 2;  // MessageBox
}  // namespace msg

const editorshared::EditorIdentity& identity();
editorshared::ListSetup list_setup();

// SwitchCaptions: "on", "none" and "process" of the check boxes (code
// page), [EventFlag] Caption0 to Caption2 in a build that is not Japanese.
using SwitchCaptions = std::array<std::string, 3>;
SwitchCaptions switch_captions(const editorshared::EditorSession& session);

// Design texts (UTF-8).
inline constexpr const char* kCaption = "ﾓﾃﾞﾑ対応登録";
inline constexpr const char* kTitle0 = "VOLKA 接続 1回  常時 制限                     通知  通知";
inline constexpr const char* kTitle1 =
    "No. No. No.  ﾄﾘｶﾞ ﾄﾘｶﾞ 時間(分)  電話番号       接点  ｲﾍﾞﾝﾄ      ｺﾒﾝﾄ";

}  // namespace dialevents
