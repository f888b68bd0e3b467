// velmo's names, built-in texts and list settings.
#pragma once

#include <string>
#include <vector>

#include "editorshared/identity.h"
#include "editorshared/list_model.h"
#include "editorshared/session.h"

namespace velmo {

inline constexpr const char* kProgram = "velmo";
inline constexpr int kHelpContext = 107;
inline constexpr const char* kDeviceSection = "Interval";
inline constexpr std::size_t kCommentMax = 40;
inline constexpr std::size_t kDeviceNumberMax = 4;

namespace msg {
inline constexpr std::size_t kOutOfRange = 2;    // Exclamation
inline constexpr std::size_t kNoDeviceInfo = 3;  // Exclamation
}  // namespace msg

const editorshared::EditorIdentity& identity();
editorshared::ListSetup list_setup();
// The output-form names: the design texts, in a build that is not
// Japanese [EventType] List<n>.
std::vector<std::string> form_names(const editorshared::EditorSession& session);

// Design texts (UTF-8).
inline constexpr const char* kCaption = "間隔ﾀｲﾏ登録";
inline constexpr const char* kTitles = "No. 処理間隔 局番 ﾃﾞﾊﾞｲｽ   形式                 ｺﾒﾝﾄ";
inline constexpr const char* kFormNames[] = {"ﾊﾟﾙｽ", "ﾚﾍﾞﾙ"};

}  // namespace velmo
