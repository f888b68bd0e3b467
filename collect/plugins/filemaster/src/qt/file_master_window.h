// The window of the file-master editor (dialog "filemaster").
#pragma once

#include <memory>

#include "definitions/file_master_editor.h"
#include "editorkit/qt/editor_window.h"

namespace filemaster {

std::unique_ptr<editorkit::EditorWindow> make_file_master_window(editorkit::EditorSession& session,
                                                                 QWidget* owner);

}  // namespace filemaster
