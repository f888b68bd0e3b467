// What tells the four plug-in editors apart where their contract is the
// same: their names, captions and numbers, the modes of their registration
// entry, its result codes and the texts they share.
#pragma once

#include <cstdint>
#include <string_view>

namespace editorkit {

// The mode argument of the registration entry.
enum class Mode : std::int16_t {
  picker = 0,       // the result is the number left selected
  editor = 1,       // opened by itself
  from_editor = 2,  // opened by another editor
};

// Results of the registration entry.
inline constexpr std::int16_t kAlreadyOpen = static_cast<std::int16_t>(0xFFF8);
inline constexpr std::int16_t kNoMemory = -1;
inline constexpr std::int16_t kWorkCopyFailed = -2;
inline constexpr std::int16_t kSettingsFileFailed = -3;
inline constexpr std::int16_t kOtherVersion = -9;
inline constexpr std::int16_t kLeftWithoutChoosing = 0;
// netsetup and msgop give this for every failure at opening.
inline constexpr std::int16_t kOpeningFailedAsOne = 1;

struct EditorIdentity {
  std::string_view library;       // "filemaster": the entry is <library>_W_ssRegist
  std::string_view caption;       // the window's caption
  std::string_view dialog;        // the dialog template: the window's object name
  std::string_view window_class;  // names the single-instance mutex and endpoint
  std::int32_t help_context;
  std::int16_t csv_kind;
  bool failures_give_one;  // every failure at opening gives 1
  // The leaving question; filemaster words it its own way.
  std::string_view changed_question = "Data has been changed.\nDo you want to save the changes?";

  // The code a failure at opening gives.
  std::int16_t opening_code(std::int16_t code) const {
    return failures_give_one ? kOpeningFailedAsOne : code;
  }
};

// Texts the four editors share.
namespace text {
inline constexpr const char* kRepeatedCaption = "Repeated errors";
inline constexpr const char* kRepeated =
    "File is already open.\nClose the current window and repeat the operation.";
inline constexpr const char* kNoMemory = "Memory could not be obtained.";
inline constexpr const char* kVersionCaption = "Version error";
inline constexpr const char* kForcedQuit =
    "Error occurred during saving.\nDo you want to perform a forced quit?";
inline constexpr const char* kFailedToSave = "Failed to save.";
inline constexpr const char* kFailedToRead = "Failed to read file.";
inline constexpr const char* kFailedToWrite = "Failed to write file.";
inline constexpr const char* kFailedToSaveFile = "Failed to save file.";
inline constexpr const char* kFailedToExport = "Failed to export the CSV file.";
inline constexpr const char* kSaved = "Saved";
inline constexpr const char* kInputError = "There is an error in the input data. Check the data.";
inline constexpr const char* kProgramVersion = "2.8";
inline constexpr const char* kVersionInformation = "Version 2.8000";
inline constexpr const char* kVersionDialogCaption = "Version Information";

// Menu texts.
inline constexpr const char* kMenuSave = "Save(&S)";
inline constexpr const char* kMenuExport = "Expor&t...";
inline constexpr const char* kMenuSelect = "Select current No. and finish(&L)";
inline constexpr const char* kMenuSaveAndExit = "Save and Exit(&E)";
inline constexpr const char* kMenuExit = "Exit(&X)";
inline constexpr const char* kMenuHelp = "Find Topic(&H)";
inline constexpr const char* kMenuVersion = "Version Information(&A)...";
}  // namespace text

}  // namespace editorkit
