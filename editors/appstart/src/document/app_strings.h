// appstarter's string table: the captions, the messages and the error texts
// of its document, by their numbers.
#pragma once

namespace appstart {

namespace strings {
inline constexpr int kNumberCaption = 1001;
inline constexpr int kTriggerCaption = 1002;
inline constexpr int kVolkaCaption = 1003;
inline constexpr int kRelayCaption = 1004;
inline constexpr int kEventCaption = 1005;
inline constexpr int kFileNameCaption = 1006;
inline constexpr int kArgumentCaption = 1007;
inline constexpr int kCommentCaption = 1008;
inline constexpr int kDetailsCaption = 1009;
inline constexpr int kExecuteCaption = 1010;
inline constexpr int kYes = 1011;
inline constexpr int kNo = 1012;
inline constexpr int kVersionMismatch = 1050;
inline constexpr int kPageNumber = 1051;
inline constexpr int kAlreadyRunning = 1052;
inline constexpr int kNoPreviousPage = 1110;
inline constexpr int kNoNextPage = 1111;
inline constexpr int kOutOfRange = 1112;
inline constexpr int kCancelChanges = 1113;
inline constexpr int kSaveChanges = 1114;
inline constexpr int kTitle = 57344;
}  // namespace strings

// The document's error codes; each is also the number of its text.
enum ErrorCode : int {
  kNoError = 0,
  kCreateFailed = 1100,
  kOpenFailed = 1101,
  kReadFailed = 1102,
  kWriteFailed = 1103,
  kWriteNewFailed = 1104,
  kSeekFailed = 1105,
  kDisplayFailed = 1106,
  kCsvCreateFailed = 1107,
  kCsvWriteFailed = 1108,
  kNotLoaded = 1109,  // Save of an image that was never loaded
};

// The text of string `id`; "" for a number the table does not hold.
const char* app_string(int id);

}  // namespace appstart
