// Exports of the settings file and the folders of the layer.
#include "plclink/settings.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "records/fixed_text.h"
#include "tasks/install_paths.h"
#include "plclink/codes.h"
#include "tasks/settings_reader.h"
#include "tasks/settings_writer.h"

using namespace plclink;

namespace {

// Longest program key or file name taken from a caller.
constexpr std::size_t kNameLimit = 260;

// Copies a path into a caller's buffer; a path that does not fit is not
// cut but left out.
bool copy_path(const std::filesystem::path& path, char* out, std::size_t size) {
  const std::string text = path.string();
  // Rejecting text.size() >= size keeps room for the terminating NUL: a 10-byte buffer takes paths
  // of at most 9 characters, and an empty path fails as well.
  if (text.empty() || text.size() >= size) {
    out[0] = '\0';
    return false;
  }
  // Copying size() + 1 bytes brings the terminator along, which the check above left room for.
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// Returns 1 when the folder was copied and 0 otherwise. The buffer is emptied first, so on any
// failure the caller sees an empty string; out must hold kFolderBufferSize bytes.
std::int32_t copy_folder(const std::filesystem::path& folder, char* out) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  return copy_path(folder, out, kFolderBufferSize) ? 1 : 0;
}

// The settings file path is built again on each call from kSettingsFileName.
std::filesystem::path settings_file() { return settings_file_path(kSettingsFileName); }

// Puts the code in the record as well as returning it, so record.result and the return value
// agree.
std::int32_t store(OpenRecord& record, std::int32_t result) {
  record.result = result;
  return result;
}

}  // namespace

PLCLINK_API std::int32_t QorGetQORNETFolder(char* out) {
  return copy_folder(install_folder(), out);
}

// Gives the same folder as QorGetQORNETFolder.
PLCLINK_API std::int32_t QorGetQorcommIniFolder(char* out) { return QorGetQORNETFolder(out); }

PLCLINK_API std::int32_t QorGetQornetResFolder(char* out) {
  return copy_folder(resource_folder(), out);
}

// Without a record there is nowhere to keep the result, so only the return carries
// kErrBadArgument; a null key is also stored in the record. The key is cut to kNameLimit, and the
// full dialect reads the per-program Ethernet, route and THREAD keys.
PLCLINK_API std::int32_t QorIniParamRead2(OpenRecord* record, std::int32_t code, const char* key) {
  if (record == nullptr) return kErrBadArgument;
  if (key == nullptr) return store(*record, kErrBadArgument);
  return read_port_settings(*record, settings_file(), code, c_text(key, kNameLimit),
                            SettingsDialect::full);
}

// Behaves exactly as QorIniParamRead2.
PLCLINK_API std::int32_t QorFileDirectRead2(OpenRecord* record, std::int32_t code,
                                            const char* key) {
  return QorIniParamRead2(record, code, key);
}

// The legacy dialect with an empty key: the Ethernet section follows the tool, and no routes or
// THREAD are read.
PLCLINK_API std::int32_t QorFileDirectRead(OpenRecord* record, std::int32_t code) {
  if (record == nullptr) return kErrBadArgument;
  return read_port_settings(*record, settings_file(), code, {}, SettingsDialect::legacy);
}

// Reads from a file the caller names instead of the layer's settings file; an empty name is
// rejected like a null one.
PLCLINK_API std::int32_t QorIniParamRead(OpenRecord* record, const char* file, std::int32_t code) {
  if (record == nullptr) return kErrBadArgument;
  if (file == nullptr || *file == '\0') return store(*record, kErrBadArgument);
  return read_port_settings(*record, std::string(c_text(file, kNameLimit)), code, {},
                            SettingsDialect::legacy);
}

// Differs from QorFileWrite02 only in the true passed as the last argument of save_settings.
PLCLINK_API std::int32_t QorFileWrite(OpenRecord* record, const char* key) {
  if (record == nullptr) return kErrBadArgument;
  if (key == nullptr) return store(*record, kErrBadArgument);
  return save_settings(*record, c_text(key, kNameLimit), settings_file(), true);
}

PLCLINK_API std::int32_t QorFileWrite02(OpenRecord* record, const char* key) {
  if (record == nullptr) return kErrBadArgument;
  if (key == nullptr) return store(*record, kErrBadArgument);
  return save_settings(*record, c_text(key, kNameLimit), settings_file(), false);
}

// A null record or a null key returns kErrBadArgument without storing it in the record.
PLCLINK_API std::int32_t QorIniParamWrite2(OpenRecord* record, std::int32_t kind,
                                           const char* key) {
  if (record == nullptr || key == nullptr) return kErrBadArgument;
  return write_port_settings(*record, kind, c_text(key, kNameLimit), settings_file(),
                             SettingsDialect::full);
}

PLCLINK_API std::int32_t QorFileDirectWrite(OpenRecord* record, std::int32_t kind) {
  if (record == nullptr) return kErrBadArgument;
  return write_port_settings(*record, kind, {}, settings_file(), SettingsDialect::legacy);
}

// Writes value as the port code under key in the named file. Only on success does the record's
// port_kind take value, cut to 16 bits; the result is stored either way.
PLCLINK_API std::int32_t QorWriteNetworkType(OpenRecord* record, const char* key,
                                             const char* file, std::int32_t value) {
  if (record == nullptr) return kErrBadArgument;
  if (key == nullptr || file == nullptr || *file == '\0') return store(*record, kErrBadArgument);
  const int result =
      write_port_code(std::string(c_text(file, kNameLimit)), c_text(key, kNameLimit), value);
  if (result == kOk) record->port_kind = static_cast<std::int16_t>(value);
  return store(*record, result);
}
