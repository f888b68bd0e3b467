// The backup tool's built-in texts (the Japanese build's) and where the
// English build's come from: backuptool.ini beside the program.
#pragma once

#include <array>
#include <string>

#include "backup_run.h"
#include "editorshared/identity.h"
#include "editorshared/session.h"

namespace backuptool {

inline constexpr const char* kProgram = "backuptool";

// The single-instance name, the default title and the message tables:
// [Critical] Message0 the error text, [Exclamation] Message0 the refusal of
// a second file of one name, [MessageBox] Message0 to Message14 the pieces
// of the restore message.
const editorshared::EditorIdentity& identity();
inline constexpr std::size_t kSameNameRefused = 0;  // [Exclamation]

// The window's captions (code page), built-in or from the UI-text INI.
struct WindowTexts {
  std::string title;
  std::array<std::string, 4> entry_buttons;  // Add, Delete, Select all, Delete all
  std::string ok;
  std::string cancel;
  std::vector<std::string> filters;          // the filter box's items
  std::string entries_heading;
};
WindowTexts window_texts(const editorshared::EditorSession& session);

// The restore-message pieces of the session (replaced from the INI in a
// build that is not Japanese).
RestorePieces restore_pieces(const editorshared::EditorSession& session);
bool is_japanese(const editorshared::EditorSession& session);

}  // namespace backuptool
