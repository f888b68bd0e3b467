// The window of the word-message editor (dialog "msgop").
#pragma once

#include <memory>

#include "editorkit/qt/editor_window.h"
#include "messages/message_editor.h"

namespace msgop {

std::unique_ptr<editorkit::EditorWindow> make_message_window(editorkit::EditorSession& session,
                                                             QWidget* owner);

}  // namespace msgop
