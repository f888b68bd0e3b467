// weektimer's names, built-in texts and list settings.
#pragma once

#include "editorshared/identity.h"
#include "editorshared/list_model.h"
#include "editorshared/session.h"
#include "records/weekly_codec.h"

namespace weektimer {

inline constexpr const char* kProgram = "weektimer";
inline constexpr int kHelpContext = 106;
inline constexpr const char* kDeviceSection = "Weekly";
inline constexpr std::size_t kCommentMax = settingsfiles::kWeeklyCommentBytes;
inline constexpr std::size_t kDeviceNumberMax = 4;
inline constexpr int kStationHighest = 254;

namespace msg {
inline constexpr std::size_t kOutOfRange = 2;    // Exclamation
inline constexpr std::size_t kNoDeviceInfo = 3;  // Exclamation
}  // namespace msg

const editorshared::EditorIdentity& identity();
editorshared::ListSetup list_setup();
// The output-form and weekday names: the design texts, in a build that is
// not Japanese [EventType] List<n> and [CheckBox] Caption<n>.
WeeklyNames names(const editorshared::EditorSession& session);

// Design texts (UTF-8).
inline constexpr const char* kCaption = "ｳｨｰｸﾘｨﾀｲﾏ登録";
inline constexpr const char* kTitles =
    "No. 時刻             曜日            局番 ﾃﾞﾊﾞｲｽ   形式          ｺﾒﾝﾄ";
inline constexpr const char* kFormNames[] = {"ﾊﾟﾙｽ", "ﾚﾍﾞﾙ"};
inline constexpr const char* kWeekdayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

}  // namespace weektimer
