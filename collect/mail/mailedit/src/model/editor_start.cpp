/*
 * Resolves the work folder and reads W_MAILDATA.PLC into a DefinitionList. Each failure returns an
 * EditorStart whose message names the failure and whose list is left empty.
 */
#include "model/editor_start.h"

#include "commonlib/location_ini.h"
#include "model/edit_texts.h"
#include "platform/folders.h"

namespace mailedit {

// Uses the work folder from commonlib's location settings.
EditorStart start_editor() { return start_editor(commonlib::work_folder_setting()); }

// An empty folder ends the start with kTextNoWorkFolder before any file is read.
EditorStart start_editor(const std::string& work_folder) {
  EditorStart start;
  if (work_folder.empty()) {
    start.message = kTextNoWorkFolder;
    return start;
  }
  start.folder = work_folder;
  // Adds a trailing '/' so that later paths can be formed by appending a file name.
  if (start.folder.back() != '/') start.folder += '/';

  bool execute_mail = false;
  CMailDataArray array;
  std::string version;
  switch (ReadMailDataFile(start.folder, execute_mail, array, version)) {
    case kReadMailDataOk:
      break;
    case kReadMailDataCannotOpen:
      // The reader says the same for a file that is not there and one that
      // cannot be read; only the first may start afresh.
      if (platform::find_file_ci(start.folder, kMailDataFileName)) {
        start.message = kTextMailFileRead;
        return start;
      }
      // Only a file that find_file_ci cannot find reaches this line. The definitions then start
      // from a default array with execute_mail off.
      array = CMailDataArray();
      execute_mail = false;
      break;
    case kReadMailDataTruncated:
      start.message = kTextMailFileRead;
      return start;
    case kReadMailDataNotPlc:
      start.message = kTextMailFileDiffers;
      return start;
    case kReadMailDataVersionText:
      start.message = kTextVersionDiffers;
      return start;
    // Any other reader result, including ones added later, is reported as a version mismatch.
    default:
      start.message = kTextMailVersion;
      return start;
  }
  // The list is filled only on success, so a caller can test start.list as well as start.message.
  start.list.emplace(std::move(array), execute_mail);
  return start;
}

}  // namespace mailedit
