/*
 * Builds the relay editor's plug-in record once, on the first call, from its identity, an opener
 * that passes the main program's network type to open_relays, and the relay window factory.
 */
#include "relays/relay_plugin.h"

#include "commonlib/ui_helpers.h"
#include "qt/relay_window.h"
#include "relays/relay_editor.h"

namespace netsetup {

const editorkit::EditorPlugin& plugin() {
  static const editorkit::EditorPlugin relays{identity(),
                                              [](const editorkit::OpeningRequest& request) {
                                                return open_relays(request,
                                                                   commonlib_W_sNetworkType());
                                              },
                                              make_relay_window};
  return relays;
}

}  // namespace netsetup
