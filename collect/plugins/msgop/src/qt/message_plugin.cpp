/*
 * Binds the editor's identity, opener and window maker into the plugin its registration entry
 * runs.
 */
#include "messages/message_plugin.h"

#include "messages/message_editor.h"
#include "qt/message_window.h"

namespace msgop {

const editorkit::EditorPlugin& plugin() {
  static const editorkit::EditorPlugin messages{identity(), open_messages, make_message_window};
  return messages;
}

}  // namespace msgop
