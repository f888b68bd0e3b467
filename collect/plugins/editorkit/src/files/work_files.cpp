/*
 * Implements the settings-file and work-copy access declared in the header. Settings files are
 * read and replaced through platform::atomic_file while a filelock::FileLock of the named lock is
 * held for the call, and a lock not obtained becomes an error naming that lock. Work copies use
 * atomic_file or plain streams and take no lock. WorkCopies records each copy it writes and
 * registers it for removal on termination, and undoes both when it removes them.
 */
#include "editorkit/work_files.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "filelock/file_lock.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/termination.h"

namespace editorkit {
namespace {

// A cancelled wait is told apart from one that ran out of time by its ECANCELED code.
platform::Error lock_failed(std::string_view lock, const filelock::FileLock& held) {
  if (held.cancelled()) {
    return platform::make_error("the wait for the lock " + std::string(lock) + " was cancelled",
                                ECANCELED);
  }
  return platform::make_error("the lock " + std::string(lock) + " was not had in time");
}

}  // namespace

std::string work_copy_name(std::string_view settings_name, std::string_view kind) {
  // Only the last dot counts, so "A.B.PLC" gives "A.B.$P$"; a name without a dot stays whole,
  // since rfind gives npos: "CONFIG" gives "CONFIG.$P$".
  const auto dot = settings_name.rfind('.');
  return std::string(settings_name.substr(0, dot)) + std::string(kind);
}

fs::path WorkFolder::file(std::string_view name) const {
  return platform::resolve_file_ci(dir_, name);
}

Result<std::optional<std::string>> read_locked(const fs::path& file, std::string_view lock) {
  filelock::FileLock held(lock, filelock::Side::read);
  if (!held) return lock_failed(lock, held);
  return platform::atomic_file::read(file);
}

Status replace_locked(const fs::path& file, std::string_view bytes, std::string_view lock) {
  filelock::FileLock held(lock, filelock::Side::write);
  if (!held) return lock_failed(lock, held);
  // Both attempts happen under one hold of the write lock, and the second one's status is what is
  // returned.
  Status done = platform::atomic_file::replace(file, bytes);
  if (!done) done = platform::atomic_file::replace(file, bytes);
  return done;
}

Status create_locked(const fs::path& file, std::string_view bytes, std::string_view lock) {
  filelock::FileLock held(lock, filelock::Side::write);
  if (!held) return lock_failed(lock, held);
  std::error_code ec;
  // Another opener may have made the file while this one waited for the lock, and its content is
  // kept; if the existence check itself fails, the test is false and the file is written.
  if (fs::exists(file, ec)) return {};
  return platform::atomic_file::replace(file, bytes);
}

SettingsFile read_or_create_locked(const fs::path& file, std::string_view lock,
                                   std::string_view fresh) {
  // A save killed before its rename left its temporary beside the file.
  platform::atomic_file::remove_stale_temporaries(file);
  auto read = read_locked(file, lock);
  // Only a read that worked but found no file leads to creation, and a read error falls through to
  // unreadable; after creating, the file is read again, so the bytes returned are those on disk,
  // which may be another opener's.
  if (read && !read->has_value()) {
    if (!create_locked(file, fresh, lock)) return {{}, SettingsFile::Failure::not_created};
    read = read_locked(file, lock);
  }
  if (!read || !read->has_value()) return {{}, SettingsFile::Failure::unreadable};
  return {std::move(**read), SettingsFile::Failure::none};
}

Result<std::string> read_whole(const fs::path& file) {
  auto bytes = platform::atomic_file::read(file);
  if (!bytes) return bytes.error();
  if (!bytes->has_value()) return platform::make_error(file.string() + " does not exist", ENOENT);
  return std::move(**bytes);
}

Status write_whole(const fs::path& file, std::string_view bytes) {
  return platform::atomic_file::replace(file, bytes);
}

Status read_at(const fs::path& file, std::uint64_t offset, void* data, std::size_t size) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return platform::make_error("cannot open " + file.string());
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
  // A read that reaches past the end gets fewer bytes than asked and is an error.
  if (!in || static_cast<std::size_t>(in.gcount()) != size) {
    return platform::make_error("cannot read " + file.string());
  }
  return {};
}

Status write_at(const fs::path& file, std::uint64_t offset, const void* data, std::size_t size) {
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) return platform::make_error("cannot open " + file.string());
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out.flush()) return platform::make_error("cannot write " + file.string());
  return {};
}

Status WorkCopies::make(const fs::path& path, std::string_view bytes) {
  Status done = write_whole(path, bytes);
  if (done) {
    made_.push_back(path);
    // An editor ended by a signal (its host closed with SIGTERM) would
    // otherwise leave its copies, which the CSV export would then read.
    platform::remove_on_termination(path);
  }
  return done;
}

void WorkCopies::remove() {
  // The last made is the settings copy, which goes first.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    std::error_code ec;
    fs::remove(*it, ec);
    platform::keep_on_termination(*it);
  }
  made_.clear();
}

}  // namespace editorkit
