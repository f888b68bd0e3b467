/*
 * Reads and writes the mail data file in a folder through the codec and platform::atomic_file,
 * turning each outcome into a kWriteMailData or kReadMailData code. The public functions wrap the
 * inner ones so that no std::exception leaves them. While writing, such an exception becomes a
 * failed write; while reading, running out of memory counts as a truncated file, and any other
 * std::exception as a file that cannot be opened.
 */
#include <cerrno>
#include <filesystem>
#include <exception>
#include <new>

#include "csvexport/mail_data.h"
#include "mail_data_codec.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;

// Errors of opening or creating the file, as against a write that failed
// on an open file.
bool is_create_error(int code) {
  // These codes mean the file could not be made or opened in place, such as a missing folder
  // (ENOENT) or a read-only volume (EROFS). Any other code counts as a failed write on an open
  // file.
  return code == ENOENT || code == ENOTDIR || code == EACCES || code == EPERM || code == EROFS ||
         code == EISDIR;
}

int write_mail_data_file(std::string_view folder, bool execute_mail, const CMailDataArray& array) {
  // An empty folder would put the file wherever the program happens to run.
  if (folder.empty()) return kWriteMailDataCannotCreate;
  const auto encoded = csvexport::mail::encode_mail_data(execute_mail, array);
  if (encoded.result != kWriteMailDataOk) return encoded.result;
  // The path comes from platform::resolve_file_ci, not from a plain join of folder and name.
  const fs::path file = platform::resolve_file_ci(fs::path(folder), kMailDataFileName);
  if (auto written = platform::atomic_file::replace(file, encoded.bytes); !written) {
    return is_create_error(written.error().code) ? kWriteMailDataCannotCreate
                                                 : kWriteMailDataWriteFailed;
  }
  return kWriteMailDataOk;
}

int read_mail_data_file(std::string_view folder, bool& execute_mail, CMailDataArray& array,
                        std::string& version) {
  if (folder.empty()) return kReadMailDataCannotOpen;
  const auto file = platform::find_file_ci(fs::path(folder), kMailDataFileName);
  if (!file) return kReadMailDataCannotOpen;
  auto bytes = platform::atomic_file::read(*file);
  // A failed read and a read without a value both count as a file that cannot be opened.
  if (!bytes || !bytes->has_value()) return kReadMailDataCannotOpen;

  auto decoded = csvexport::mail::decode_mail_data(**bytes);
  // Definitions are appended after whatever the array already holds, and are kept even when
  // decoding stopped part way.
  for (CMailData& d : decoded.definitions) array.Add(d);
  if (decoded.result == kReadMailDataVersionText) version = decoded.version;
  // execute_mail is changed only on a full read; version only when the version text did not match.
  if (decoded.result == kReadMailDataOk) execute_mail = decoded.execute_mail;
  return decoded.result;
}

}  // namespace

int WriteMailDataFile(std::string_view folder, bool execute_mail, const CMailDataArray& array) {
  try {
    return write_mail_data_file(folder, execute_mail, array);
  } catch (const std::exception&) {  // memory ran out, or the file system failed
    return kWriteMailDataWriteFailed;
  }
}

int ReadMailDataFile(std::string_view folder, bool& execute_mail, CMailDataArray& array,
                     std::string& version) {
  try {
    return read_mail_data_file(folder, execute_mail, array, version);
  } catch (const std::bad_alloc&) {
    return kReadMailDataTruncated;  // memory ran out
  } catch (const std::exception&) {
    return kReadMailDataCannotOpen;  // the file system failed
  }
}
