/*
 * Reads and rewrites a settings file made of a fixed-size version head, an optional lead record of
 * a given size, and a run of equal-size records. read_settings_bytes enters the optional guard for
 * reading and reads the whole file, then parse_settings splits the bytes and compares the version
 * text. rewrite_settings_bytes enters the guard for writing and lets the guard stop the replace.
 * It then updates the file atomically with bytes built by compose_settings. GuardScope ties
 * leaving the guard to scope exit, so every early return releases it, and fail records a message
 * and maps the error to a result code.
 */
#include "editorshared/settings_file.h"

#include <cerrno>

#include "editorshared/version.h"
#include "platform/atomic_file.h"
#include "settingsfiles/plc_file_header.h"

namespace editorshared {
namespace {

// A refusal of the system or a lock another program holds.
int failure_code(const platform::Error& error) {
  // Permission, read-only filesystem and timeout errors become kFileAccessDenied; every other
  // code, including the EIO made for a file that ends inside its lead, becomes kFileFailed.
  switch (error.code) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETIMEDOUT:
      return kFileAccessDenied;
    default:
      return kFileFailed;
  }
}

// The message is composed before the code is returned, so callers can return this result directly.
int fail(EditorMessages& messages, std::string_view procedure, const platform::Error& error) {
  messages.compose_error(procedure, error);
  return failure_code(error);
}

// Leaves the guard's side on every way out.
class GuardScope {
 public:
  GuardScope(FileGuard* guard, bool write) : guard_(guard), write_(write) {}
  platform::Status enter() {
    // A null guard counts as entered, but entered_ stays false, so the destructor calls nothing.
    if (guard_ == nullptr) return {};
    platform::Status entered = write_ ? guard_->enter_write() : guard_->enter_read();
    // Only a successful enter is left again; a failed enter must never be followed by a leave
    // call.
    entered_ = entered.ok();
    return entered;
  }
  ~GuardScope() {
    if (!entered_) return;
    if (write_) {
      guard_->leave_write();
    } else {
      guard_->leave_read();
    }
  }
  GuardScope(const GuardScope&) = delete;
  GuardScope& operator=(const GuardScope&) = delete;

 private:
  FileGuard* guard_;
  bool write_;
  bool entered_ = false;
};

}  // namespace

// With lead size 10, record size 20 and a file of kHeadBytes + 10 + 45 bytes, record_count is 2
// and the last 5 bytes are left out of records.
ParsedSettings parse_settings(std::string_view bytes, std::size_t record_size,
                              std::size_t lead_size) {
  ParsedSettings parsed;
  // A file shorter than the head still gives version text from the bytes that are there.
  const std::span<const char> head(bytes.data(), std::min(bytes.size(), kHeadBytes));
  parsed.version_text = settingsfiles::head_text(head);
  // Only the first kVersionChars characters are compared, so the rest of the head may differ
  // without counting as another version.
  parsed.version_matches = parsed.version_text.substr(0, settingsfiles::kVersionChars) ==
                           file_version_text().substr(0, settingsfiles::kVersionChars);
  const std::size_t first = kHeadBytes + lead_size;
  // When the bytes stop before the lead ends, lead_complete is set true only if no lead is
  // expected, and no records are taken.
  if (bytes.size() < first) {
    parsed.lead_complete = lead_size == 0;
    return parsed;
  }
  parsed.lead = bytes.substr(kHeadBytes, lead_size);
  // A zero record size would divide by zero below, so records stay empty.
  if (record_size == 0) return parsed;
  parsed.record_count = (bytes.size() - first) / record_size;
  parsed.records = bytes.substr(first, parsed.record_count * record_size);
  return parsed;
}

// The result is the current head followed by the records. When the old file was longer, its bytes
// past the new length are kept: an old file of 100 bytes and new bytes of 80 gives old bytes 80 to
// 99 appended.
std::string compose_settings(std::string_view records, std::string_view old_bytes) {
  const settingsfiles::PlcFileHeader head = settingsfiles::current_header();
  std::string bytes(head.version, sizeof head.version);
  bytes.append(records);
  if (old_bytes.size() > bytes.size()) bytes.append(old_bytes.substr(bytes.size()));
  return bytes;
}

ReadBytes read_settings_bytes(const std::filesystem::path& file, std::size_t record_size,
                              EditorMessages& messages, std::string_view procedure,
                              FileGuard* guard, std::size_t lead_size) {
  ReadBytes out;
  GuardScope scope(guard, false);
  if (platform::Status entered = scope.enter(); !entered) {
    out.result = fail(messages, procedure, entered.error());
    return out;
  }
  // The guard's read hook runs only after the guard is entered and before the file is read.
  if (guard != nullptr) guard->before_read(file);
  platform::Result<std::optional<std::string>> bytes = platform::atomic_file::read(file);
  if (!bytes) {
    out.result = fail(messages, procedure, bytes.error());
    return out;
  }
  // The read succeeded but found no file, so the result is kFileMissing and no message is
  // composed.
  if (!bytes->has_value()) {
    out.result = kFileMissing;
    return out;
  }
  const ParsedSettings parsed = parse_settings(**bytes, record_size, lead_size);
  out.version_text = parsed.version_text;
  // The version is tested before the lead, and version_text is already set so the caller can show
  // which version the file has.
  if (!parsed.version_matches) {
    out.result = kFileOtherVersion;
    return out;
  }
  if (!parsed.lead_complete) {
    out.result = fail(
        messages, procedure,
        platform::make_error(file.filename().string() + " ends inside its general record", EIO));
    return out;
  }
  out.lead.assign(parsed.lead);
  out.records.assign(parsed.records);
  out.record_count = parsed.record_count;
  out.result = kFileDone;
  return out;
}

int rewrite_settings_bytes(const std::filesystem::path& file, std::string_view records,
                           EditorMessages& messages, std::string_view procedure, FileGuard* guard) {
  GuardScope scope(guard, true);
  if (platform::Status entered = scope.enter(); !entered)
    return fail(messages, procedure, entered.error());
  if (guard != nullptr) {
    // Any answer from before_replace other than kFileDone stops the rewrite and is returned
    // unchanged.
    if (const int go_on = guard->before_replace(file); go_on != kFileDone) return go_on;
  }
  const platform::Status replaced = platform::atomic_file::update(
      file,
      [&](const std::optional<std::string>& old) -> platform::Result<std::optional<std::string>> {
        // A missing file gives empty old content, so no tail is carried over.
        std::string bytes = compose_settings(records, old.value_or(std::string()));
        if (old && *old == bytes) return std::optional<std::string>();  // nothing to write
        return std::optional<std::string>(std::move(bytes));
      });
  if (!replaced) return fail(messages, procedure, replaced.error());
  // The guard hears of the replace only after the update succeeded.
  if (guard != nullptr) guard->replaced(file);
  return kFileDone;
}

}  // namespace editorshared
