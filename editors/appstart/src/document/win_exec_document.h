// The application-start settings: the image of W_WINEXE.PLC, the working
// copy W_WINEXE.$P$ the editor reads and writes, and the copies between
// the two under the shared file lock the main program reads it under.
// Operations with an `error` argument return true on success and
// otherwise store one of the ErrorCode values in it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "document/app_strings.h"
#include "editorshared/byte_text.h"
#include "settingsfiles/event_files.h"

namespace appstart {

inline constexpr const char* kProgramName = "appstarter";
inline constexpr const char* kInstanceName = "W_WINEXEC";
inline constexpr const char* kWorkingCopyName = "W_WINEXE.$P$";
inline constexpr int kHelpContext = 115;
inline constexpr int kEntryCount = settingsfiles::kAppStartCount;
inline constexpr std::int16_t kTriggerM = 18;
inline constexpr std::int16_t kTriggerV = 22;

// Where the program finds its files and whether stations are VOLKA numbers.
struct Location {
  std::filesystem::path work_folder;
  std::filesystem::path install_folder;
  bool volka = false;
};

// The folders of the location INI and the network type through commonlib.
Location LoadLocation();

// The text of a bit device (M100, V3, R1F); what the conversion left when
// the number is out of the device's range.
std::string device_text(std::int16_t kind, std::int16_t number);

// One entry as a line of the CSV export, CR LF included.
std::string FormatCsvLine(const settingsfiles::WinExecRecord& record, bool volka);

// A text field of a record up to its NUL (or its whole width).
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}
// Stores `text` (in the code page) cut to `limit` bytes and to the field
// less its NUL, never in the middle of a character.
template <std::size_t N>
void set_field_text(char (&field)[N], const std::string& text, std::size_t limit = N - 1) {
  std::fill(field, field + N, '\0');
  const std::string cut = editorshared::cut_bytes(text, std::min(limit, N - 1));
  cut.copy(field, cut.size());
}

class WinExecDocument {
 public:
  explicit WinExecDocument(Location location, std::uint32_t lock_wait_ms = 30000);

  const Location& location() const { return location_; }
  std::filesystem::path settings_path() const;
  std::filesystem::path working_copy_path() const;

  bool PrepareWorkingCopy(int& error);
  bool CreateDefaultFile(const std::filesystem::path& path, int& error);
  bool ReadWorkingCopy(int& error);
  // True when the loaded image carries the program's version; otherwise
  // clears the version flag (the program then ends, leaving the copy).
  bool CheckVersion();
  bool WriteWorkingCopy(int& error);
  bool CopyBack(bool copy, bool remove, int& error);
  bool WriteCsv(const std::filesystem::path& path, int& error) const;

  bool loaded() const { return loaded_; }
  // The version text of the loaded file, "2.8" after a default file.
  const std::string& file_version() const { return file_version_; }
  bool version_ok() const { return version_ok_; }

  settingsfiles::WinExecRecord& entry(int index) { return image_.records[index]; }
  const settingsfiles::WinExecRecord& entry(int index) const { return image_.records[index]; }

  bool modified = false;
  bool saved = false;

 private:
  Location location_;
  std::uint32_t lock_wait_ms_;
  settingsfiles::WinExecFile image_{};
  bool loaded_ = false;
  bool version_ok_ = true;
  std::string file_version_;
};

}  // namespace appstart
