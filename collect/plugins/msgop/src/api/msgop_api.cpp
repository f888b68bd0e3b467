/*
 * Exports the C entry, passing its arguments to the shared registration runner.
 */
#include "messages/message_plugin.h"
#include "msgop/msgop.h"

MSGOP_API short msgop_W_ssRegist(short number, short mode, const char* owner_caption) {
  return editorkit::run_registration(msgop::plugin(), number, mode, owner_caption);
}
