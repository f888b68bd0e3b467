// The window of the relay settings editor (dialog "netsetup").
#pragma once

#include <memory>

#include "editorkit/qt/editor_window.h"
#include "relays/relay_editor.h"

namespace netsetup {

std::unique_ptr<editorkit::EditorWindow> make_relay_window(editorkit::EditorSession& session,
                                                           QWidget* owner);

}  // namespace netsetup
