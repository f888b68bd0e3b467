/*
 * Exports the C entry, handing its three arguments unchanged to the relay plug-in's registration
 * run.
 */
#include "netsetup/netsetup.h"
#include "relays/relay_plugin.h"

NETSETUP_API short netsetup_W_ssRegist(short number, short mode, const char* owner_caption) {
  return editorkit::run_registration(netsetup::plugin(), number, mode, owner_caption);
}
