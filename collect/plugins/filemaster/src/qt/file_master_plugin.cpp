/*
 * Registers the file-master editor as one static EditorPlugin, built on the first call and
 * returned by reference after that. It pairs the plugin identity and make_file_master_window with
 * an opener that hands open_file_masters three callbacks: whether SheetIsCollecting reports
 * nonzero, commonlib_FTPConvert, and commonlib_FTPMgrDelete with a definition number.
 */
#include "definitions/file_master_plugin.h"

#include "commonlib/ftp_names.h"
#include "definitions/file_master_editor.h"
#include "qt/file_master_window.h"
#include "sheetlink/sheetlink.h"

namespace filemaster {

const editorkit::EditorPlugin& plugin() {
  static const editorkit::EditorPlugin definitions{
      identity(),
      [](const editorkit::OpeningRequest& request) {
        return open_file_masters(
            request,
            Surroundings{[] { return SheetIsCollecting() != 0; }, [] { commonlib_FTPConvert(); },
                         [](std::int16_t n) { commonlib_FTPMgrDelete(n); }});
      },
      make_file_master_window};
  return definitions;
}

}  // namespace filemaster
