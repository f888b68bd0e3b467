#include "document/win_exec_document.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "commonlib/device_address.h"
#include "commonlib/location_ini.h"
#include "commonlib/ui_helpers.h"
#include "editorshared/environment.h"
#include "filelock/file_lock.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "settingsfiles/default_files.h"
#include "settingsfiles/file_names.h"
#include "settingsfiles/plc_file_header.h"

namespace appstart {

namespace fs = std::filesystem;
namespace atomic_file = platform::atomic_file;
using settingsfiles::WinExecFile;
using settingsfiles::WinExecRecord;

namespace {

constexpr std::size_t kImageBytes = sizeof(WinExecFile);

bool fail(int& error, int code) {
  error = code;
  return false;
}

// The whole file when it holds exactly one image; a file of another size
// is never taken for one (its tail would be left to chance).
std::optional<std::string> read_image_file(const fs::path& path) {
  auto bytes = atomic_file::read(path);
  if (!bytes.ok() || !bytes->has_value() || (*bytes)->size() != kImageBytes) return std::nullopt;
  return std::move(**bytes);
}

// The settings file and its working copy hold the programs the main program
// starts: only their owner may read or change them. The atomic replacement
// keeps a file's mode, so a file that another program left open to others
// is made owner-only before its new contents go in.
bool write_private(const fs::path& path, std::string_view bytes) {
  std::error_code ignored;
  const bool existed = fs::exists(path, ignored);
  if (!platform::create_private_file(path).ok()) return false;
  std::error_code restricted;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, restricted);
  if (restricted) return false;
  if (atomic_file::replace(path, bytes).ok()) return true;
  // A file made here and never filled is no image: the next start would
  // refuse it instead of making a new one.
  if (!existed) fs::remove(path, ignored);
  return false;
}

void append_quoted(std::string& line, const std::string& text) {
  line += '"';
  for (char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace

std::string device_text(std::int16_t kind, std::int16_t number) {
  char text[COMMONLIB_DEVICE_TEXT_SIZE + 8] = {};
  commonlib_W_spPutBitDev(text, kind, number);
  text[sizeof text - 1] = '\0';
  return text;
}

Location LoadLocation() {
  Location location;
  location.work_folder = commonlib::work_folder_setting();
  location.install_folder = commonlib::program_folder_setting(commonlib::kLongFolderChars);
  location.volka = commonlib_W_sNetworkType() == editorshared::kVolkaNetworkType;
  return location;
}

std::string FormatCsvLine(const WinExecRecord& record, bool volka) {
  std::string line;
  append_quoted(line, app_string(record.execute == 1 ? strings::kYes : strings::kNo));
  line += ',';
  append_quoted(line, device_text(record.trigger_kind, record.trigger_number));
  line += ',';
  if (volka) line += std::to_string(record.station) + ",";
  if (record.relay_flag == 1) {
    append_quoted(line, std::to_string(record.relay_station) +
                            device_text(record.relay_kind, record.relay_number));
  }
  line += ',';
  if (record.event_flag == 1) append_quoted(line, device_text(kTriggerV, record.event_number));
  line += ',';
  append_quoted(line, field_text(record.program));
  line += ',';
  append_quoted(line, field_text(record.arguments));
  line += ',';
  append_quoted(line, field_text(record.comment));
  line += "\r\n";
  return line;
}

WinExecDocument::WinExecDocument(Location location, std::uint32_t lock_wait_ms)
    : location_(std::move(location)), lock_wait_ms_(lock_wait_ms) {}

fs::path WinExecDocument::settings_path() const {
  return platform::resolve_file_ci(location_.work_folder, settingsfiles::names::kAppStarts);
}

fs::path WinExecDocument::working_copy_path() const {
  return location_.work_folder / kWorkingCopyName;
}

bool WinExecDocument::CreateDefaultFile(const fs::path& path, int& error) {
  if (!write_private(path, settingsfiles::default_win_exec_file())) return fail(error, kCreateFailed);
  file_version_ = settingsfiles::kFileVersion;
  return true;
}

bool WinExecDocument::PrepareWorkingCopy(int& error) {
  loaded_ = false;
  if (location_.work_folder.empty()) return fail(error, kOpenFailed);
  const fs::path settings = settings_path();
  std::error_code missing;
  if (!fs::exists(settings, missing) && !CreateDefaultFile(settings, error)) return false;

  filelock::FileLock lock(filelock::kAppStartsLock, filelock::Side::read, lock_wait_ms_);
  if (!lock) return fail(error, kReadFailed);
  const auto image = read_image_file(settings);
  // A working copy left by an earlier run is overwritten.
  if (!image || !write_private(working_copy_path(), *image)) return fail(error, kReadFailed);
  return true;
}

bool WinExecDocument::ReadWorkingCopy(int& error) {
  const auto image = read_image_file(working_copy_path());
  if (!image) return fail(error, kReadFailed);
  std::memcpy(&image_, image->data(), kImageBytes);
  loaded_ = true;
  file_version_ = settingsfiles::head_text({image->data(), image->size()});
  return true;
}

bool WinExecDocument::CheckVersion() {
  version_ok_ = settingsfiles::version_matches({image_.header.version, sizeof image_.header.version});
  file_version_ = settingsfiles::head_text({image_.header.version, sizeof image_.header.version});
  return version_ok_;
}

bool WinExecDocument::WriteWorkingCopy(int& error) {
  // An image that was never loaded holds nothing of the user's: writing it
  // would put a blank table over the settings at the next copy back.
  if (!loaded_) return fail(error, kNotLoaded);
  std::error_code missing;
  if (!fs::exists(working_copy_path(), missing)) return fail(error, kOpenFailed);
  const std::string_view bytes(reinterpret_cast<const char*>(&image_), kImageBytes);
  if (!atomic_file::replace(working_copy_path(), bytes).ok()) return fail(error, kWriteFailed);
  return true;
}

bool WinExecDocument::CopyBack(bool copy, bool remove, int& error) {
  if (copy) {
    filelock::FileLock lock(filelock::kAppStartsLock, filelock::Side::write, lock_wait_ms_);
    if (!lock) return fail(error, kWriteFailed);
    const auto image = read_image_file(working_copy_path());
    if (!image || !write_private(settings_path(), *image)) return fail(error, kWriteFailed);
  }
  if (remove) {
    std::error_code ignored;
    fs::remove(working_copy_path(), ignored);
  }
  return true;
}

bool WinExecDocument::WriteCsv(const fs::path& path, int& error) const {
  std::string text;
  for (const WinExecRecord& record : image_.records) text += FormatCsvLine(record, location_.volka);
  // The file is put in place whole: a failed export leaves an older one.
  const auto written = atomic_file::replace(path, text);
  if (written.ok()) return true;
  switch (written.error().code) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return fail(error, kCsvCreateFailed);
    default:
      return fail(error, kCsvWriteFailed);
  }
}

}  // namespace appstart
