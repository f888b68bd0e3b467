// trigevents' names, built-in texts and list settings.
#pragma once

#include <string>
#include <vector>

#include "editorshared/identity.h"
#include "editorshared/list_model.h"
#include "editorshared/session.h"

namespace trigevents {

inline constexpr const char* kProgram = "trigevents";
inline constexpr int kHelpContext = 113;
inline constexpr std::size_t kDeviceNumberMax = 4;
inline constexpr std::size_t kStationMax = 2;
inline constexpr int kStationLowest = 1;
inline constexpr int kStationHighest = 64;

namespace msg {
inline constexpr std::size_t kOutOfRange = 2;  // Exclamation
}  // namespace msg

const editorshared::EditorIdentity& identity();
editorshared::ListSetup list_setup();
// The condition texts by condition value: the design texts (their blanks
// kept), in a build that is not Japanese [EventType] List<n>.
std::vector<std::string> condition_texts(const editorshared::EditorSession& session);

// Design texts (UTF-8).
inline constexpr const char* kCaption = "ｲﾍﾞﾝﾄ起動登録";
inline constexpr const char* kTitlesWithStation =
    "No.   ﾄﾘｶﾞ VOLKA No.  起動条件  通知ｲﾍﾞﾝﾄ               ｺﾒﾝﾄ";
inline constexpr const char* kTitlesWithoutStation =
    "No.   ﾄﾘｶﾞ            起動条件  通知ｲﾍﾞﾝﾄ               ｺﾒﾝﾄ";
inline constexpr const char* kConditions[] = {"OFF -> ON ", "ON  -> OFF", ""};

}  // namespace trigevents
