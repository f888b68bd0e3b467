// The window of the operation-formula editor (dialog "W_TENZAN") and its
// error list (dialog "W_COMPERR").
#pragma once

#include <memory>

#include "editorkit/qt/editor_window.h"
#include "formulas/formula_editor.h"

namespace formulaop {

std::unique_ptr<editorkit::EditorWindow> make_formula_window(editorkit::EditorSession& session,
                                                             QWidget* owner);

}  // namespace formulaop
