/*
 * Exports the registration entry by handing its three arguments, with this plugin, to the shared
 * editor runner.
 */
#include "definitions/file_master_plugin.h"
#include "filemaster/filemaster.h"

FILEMASTER_API short filemaster_W_ssRegist(short number, short mode, const char* owner_caption) {
  return editorkit::run_registration(filemaster::plugin(), number, mode, owner_caption);
}
