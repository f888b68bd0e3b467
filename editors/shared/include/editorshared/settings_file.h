// The editors' settings files: a 10-byte PlcFileHeader, in some files a
// general record, and records of one fixed size, one after another. Whole
// records only are read; a rewrite
// puts the head and the records over the file's old bytes, keeps what lay
// behind them, and replaces the file in one step (a reader sees the old
// file or the new one, a failed write leaves the old one).
//
// Results: 0 done, -1 failed, -2 no file, -3 another version, -5 the file
// is held by another program (the guard timed out) or the system refuses
// access. Failures compose LastErrorText.
#pragma once

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "editorshared/ui_texts.h"
#include "platform/result.h"

namespace editorshared {

enum FileResult : int {
  kFileDone = 0,
  // A rewrite the user declined at the guard's question: nothing written.
  kFileDeclinedNo = 1,
  kFileDeclinedCancel = 2,
  kFileFailed = -1,
  kFileMissing = -2,
  kFileOtherVersion = -3,
  kFileAccessDenied = -5,
};

inline constexpr std::size_t kHeadBytes = 10;

// Taken around a read and around a rewrite's read-compare-replace (the
// shared file lock of the files the main program reads under it). An
// error whose code is ETIMEDOUT or EACCES counts as -5.
class FileGuard {
 public:
  virtual ~FileGuard() = default;
  virtual platform::Status enter_read() = 0;
  virtual void leave_read() = 0;
  virtual platform::Status enter_write() = 0;
  virtual void leave_write() = 0;
  // Inside the read side, before `file` is read.
  virtual void before_read(const std::filesystem::path& /*file*/) {}
  // Inside the write side, before `file` is replaced: kFileDone goes on;
  // any other result ends the rewrite with it, writing nothing.
  virtual int before_replace(const std::filesystem::path& /*file*/) { return kFileDone; }
  // Inside the write side, after `file` was replaced (or found as it was).
  virtual void replaced(const std::filesystem::path& /*file*/) {}
};

// A file's bytes as the reader takes them. `lead_size` is the size of the
// general record between the head and the records (0: none); a file that
// ends inside it holds no general record and no records.
struct ParsedSettings {
  std::string version_text;  // the head up to its first NUL
  bool version_matches = false;
  bool lead_complete = true;
  std::string_view lead;     // the general record, when complete
  std::string_view records;  // whole records only
  std::size_t record_count = 0;
};
ParsedSettings parse_settings(std::string_view bytes, std::size_t record_size,
                              std::size_t lead_size = 0);

// The new file: the current head, the records (the general record first,
// where the file has one), and whatever of `old_bytes` lies behind them.
std::string compose_settings(std::string_view records, std::string_view old_bytes);

struct ReadBytes {
  int result = kFileFailed;
  std::string version_text;
  std::string lead;     // the general record (lead_size bytes) when read
  std::string records;  // record_count × record size bytes
  std::size_t record_count = 0;
};

// `procedure` names the caller in LastErrorText. A file that ends inside
// its general record is a failed read (-1).
ReadBytes read_settings_bytes(const std::filesystem::path& file, std::size_t record_size,
                              EditorMessages& messages, std::string_view procedure,
                              FileGuard* guard = nullptr, std::size_t lead_size = 0);
int rewrite_settings_bytes(const std::filesystem::path& file, std::string_view records,
                           EditorMessages& messages, std::string_view procedure,
                           FileGuard* guard = nullptr);

// The same over records of one type.
template <typename Record>
class SettingsFile {
  static_assert(std::is_trivially_copyable_v<Record>);

 public:
  struct Read {
    int result = kFileFailed;
    std::string version_text;
    std::vector<Record> records;
  };

  SettingsFile(std::filesystem::path file, EditorMessages& messages, FileGuard* guard = nullptr)
      : file_(std::move(file)), messages_(messages), guard_(guard) {}

  Read read(std::string_view procedure) const {
    ReadBytes bytes = read_settings_bytes(file_, sizeof(Record), messages_, procedure, guard_);
    Read out{bytes.result, std::move(bytes.version_text), std::vector<Record>(bytes.record_count)};
    if (!out.records.empty())
      std::memcpy(out.records.data(), bytes.records.data(), bytes.records.size());
    return out;
  }

  int rewrite(std::span<const Record> records, std::string_view procedure) const {
    const std::string_view bytes(reinterpret_cast<const char*>(records.data()),
                                 records.size_bytes());
    return rewrite_settings_bytes(file_, bytes, messages_, procedure, guard_);
  }

  const std::filesystem::path& path() const { return file_; }

 private:
  std::filesystem::path file_;
  EditorMessages& messages_;
  FileGuard* guard_;
};

}  // namespace editorshared
