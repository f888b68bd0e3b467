// The start of a settings editor, the same for every one of them:
//  1. the single-instance guard named after the program;
//  2. another instance runs: one box with the information icon, the title
//     [Form] Title and the text [MessageBox] Message of the UI-text INI
//     (in every build; else the editor's default title and "すでに起動
//     されています。"), no window, no file touched, exit status 1;
//  3. the guard cannot be made: a box says so and the program ends (1);
//  4. otherwise the message tables (the built-in texts, then the UI-text
//     INI's in a build that is not Japanese), and `run` shows the windows;
//     its result is the exit status. The guard is held until start_editor
//     returns.
#pragma once

#include <functional>
#include <string_view>

#include "editorshared/identity.h"
#include "editorshared/neighbours.h"
#include "editorshared/prompts.h"
#include "editorshared/session.h"

namespace editorshared {

inline constexpr int kExitDone = 0;
inline constexpr int kExitNotStarted = 1;

int start_editor(const EditorIdentity& identity, std::string_view language, Prompts& prompts,
                 Neighbours& neighbours, const std::function<int(EditorSession&)>& run);

}  // namespace editorshared
