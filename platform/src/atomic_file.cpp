#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include "own_ids.h"
#include "platform/lock_wait.h"
#include "platform/process.h"

namespace platform::atomic_file {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A rename replaces a symbolic link rather than the file it points to, so
// a linked settings file is rewritten where it really lies.
Path real_target(const Path& file) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) return file;
  Path target = std::filesystem::canonical(file, ec);
  return ec ? file : target;
}

// Writers of one settings file take turns on a lock file beside it
// (".<name>.lock" in the same folder). Every path that reaches the file,
// through a linked folder or from another namespace or user, reaches that
// one lock file, because it lies in the folder itself; the settings file
// cannot carry the lock, as every write replaces it. The lock file lives
// only while someone holds or waits for it: the holder removes it before
// letting go, and a waiter that finds its file removed or replaced by the
// time it gets the lock starts over on the current one.
//
// A writer waits at most `wait_ms` for its turn (a holder that stopped
// keeps nobody waiting for ever). A thread with a lock-wait presenter (a
// window's) waits on a thread of its own and may be told to give up.
// What a wait the user gave up ends in.
Error cancelled_wait(const Path& file) {
  return make_error("the wait for " + file.filename().string() + " was cancelled", ECANCELED);
}

// Locks `fd` for this writer, looking again every few milliseconds until
// `deadline` or `stop`.
Status poll_turn(int fd, const Path& file, std::chrono::steady_clock::time_point deadline,
                 const std::atomic<bool>& stop) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
    if (errno != EWOULDBLOCK && errno != EINTR) return system_error("cannot lock " + file.string(), errno);
    if (stop.load()) return cancelled_wait(file);
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return make_error(file.filename().string() + " is held by another program", ETIMEDOUT);
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

// This writer's turn on `fd`: at once when nobody holds it, else after a
// wait shown by the thread's presenter when it has one.
Status take_turn(int fd, const Path& file, std::chrono::steady_clock::time_point deadline) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
  if (errno != EWOULDBLOCK && errno != EINTR) return system_error("cannot lock " + file.string(), errno);
  Status outcome;
  std::unique_ptr<BackgroundLock> kept;
  bool cancelled = false;
  take_presented(
      file.filename().string(),
      [&](const std::atomic<bool>& stop) {
        outcome = poll_turn(fd, file, deadline, stop);
        return outcome.ok();
      },
      {}, kept, cancelled);
  if (cancelled && outcome.ok()) {
    // Had just as the user gave up: the turn goes back.
    ::flock(fd, LOCK_UN);
    return cancelled_wait(file);
  }
  return outcome;
}

class FileLock {
 public:
  static Result<FileLock> acquire(const Path& file, std::uint32_t wait_ms) {
    Path lock_path = file.parent_path() / ("." + file.filename().string() + ".lock");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
      Fd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
      if (fd.get() < 0) {
        if (errno == ENOENT) {
          return make_error("cannot write " + file.string() + ": the folder does not exist", ENOENT);
        }
        return system_error("cannot lock " + file.string(), errno);
      }
      if (auto taken = take_turn(fd.get(), file, deadline); !taken) return taken.error();
      struct stat held {};
      struct stat named {};
      if (::fstat(fd.get(), &held) != 0) return system_error("cannot lock " + file.string(), errno);
      if (::lstat(lock_path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
          named.st_dev == held.st_dev) {
        return FileLock(fd.release(), std::move(lock_path));
      }
    }
  }

  FileLock(FileLock&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);  // closing drops the lock
  }

 private:
  FileLock(int fd, Path path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  Path path_;
};

Status write_all(int fd, std::string_view bytes, const Path& name) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error("cannot write " + name.string(), errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void sync_folder(const Path& dir) {
  Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The rename has happened; a folder that cannot be synced (some file
  // systems refuse) changes nothing that a caller could act on.
  if (fd.get() >= 0) ::fsync(fd.get());
}

// The name replace() writes `name` under before the rename.
std::string temporary_prefix(const Path& target) { return "." + target.filename().string() + ".tmp"; }

// Which names of writers' files a clean-up takes: "<prefix><pid>.<n><suffix>",
// or with `more_stem` "<prefix><more>.<pid>.<n><suffix>" (the stems of
// pending files that start with the prefix).
struct WritersFiles {
  std::string_view prefix;
  std::string_view suffix;
  bool more_stem = false;
};

// The process id in a writer's file name, if it is one.
std::optional<int> writer_of(std::string_view name, const WritersFiles& files) {
  if (!name.starts_with(files.prefix) || !name.ends_with(files.suffix) ||
      name.size() < files.prefix.size() + files.suffix.size()) {
    return std::nullopt;
  }
  const std::string_view rest =
      name.substr(files.prefix.size(), name.size() - files.prefix.size() - files.suffix.size());
  const std::size_t serial_dot = rest.rfind('.');
  if (serial_dot == std::string_view::npos || serial_dot == 0) return std::nullopt;
  std::size_t pid_start = 0;
  if (files.more_stem) {
    const std::size_t stem_end = rest.rfind('.', serial_dot - 1);
    if (stem_end == std::string_view::npos) return std::nullopt;
    pid_start = stem_end + 1;
  }
  const std::string_view pid_text = rest.substr(pid_start, serial_dot - pid_start);
  const std::string_view serial = rest.substr(serial_dot + 1);
  const auto digits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(pid_text) || !digits(serial)) return std::nullopt;
  int pid = 0;
  const auto [end, error] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  if (error != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

// Removes the files of `files` in `dir` whose writer is no longer running:
// what a writer killed before it finished left there. How many went.
int remove_files_of_dead_writers(const Path& dir, const WritersFiles& files) {
  const int own = static_cast<int>(detail::own_process_id());
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir.empty() ? Path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::optional<int> writer = writer_of(name, files);
    if (!writer || *writer == own || process_alive(*writer)) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(it->path().c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
}

void remove_temporaries_of_dead_writers(const Path& target) {
  const std::string prefix = temporary_prefix(target);
  remove_files_of_dead_writers(target.parent_path(), {prefix, ""});
}

}  // namespace

void remove_stale_temporaries(const Path& file) { remove_temporaries_of_dead_writers(real_target(file)); }

Result<std::optional<std::string>> read(const Path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return system_error("cannot read " + file.string(), errno);
  }
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error("cannot read " + file.string(), errno);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(bytes));
}

Status replace(const Path& file, std::string_view bytes) {
  const Path target = real_target(file);
  const Path dir = target.parent_path();
  static std::atomic<unsigned> counter{0};

  // What a writer killed before its rename left would otherwise lie here
  // for good, as large as the file.
  remove_temporaries_of_dead_writers(target);

  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;

  Path temp;
  Fd fd;
  for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
    temp = dir / (temporary_prefix(target) + std::to_string(::getpid()) + "." + std::to_string(counter++));
    fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0 && errno != EEXIST) {
      if (errno == ENOENT)
        return make_error("cannot write " + target.string() + ": the folder does not exist",
                          ENOENT);
      return system_error("cannot write " + target.string(), errno);
    }
  }
  if (fd.get() < 0) return system_error("cannot write " + target.string(), EEXIST);

  auto fail = [&](Error error) -> Status {
    ::unlink(temp.c_str());
    return error;
  };
  if (existed) {
    // Best effort: the owner can only be kept by a privileged writer.
    if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
      // not ours to give away: the file takes this user's ownership
    }
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) {
      return fail(system_error("cannot set the permissions of " + target.string(), errno));
    }
  }
  if (auto w = write_all(fd.get(), bytes, target); !w) return fail(w.error());
  if (::fsync(fd.get()) != 0) return fail(system_error("cannot sync " + target.string(), errno));
  if (::close(fd.release()) != 0)
    return fail(system_error("cannot write " + target.string(), errno));
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    return fail(system_error("cannot replace " + target.string(), errno));
  }
  sync_folder(dir);
  return {};
}

Status update(const Path& file, const Change& change, std::uint32_t wait_ms) {
  const Path target = real_target(file);
  auto lock = FileLock::acquire(target, wait_ms);
  if (!lock) return lock.error();
  auto old = read(target);
  if (!old) return old.error();
  auto next = change(*old);
  if (!next) return next.error();
  if (!next->has_value()) return {};
  return replace(target, **next);
}

int PendingFile::remove_left_by_dead_writers(const Path& dir, std::string_view stem_start) {
  return remove_files_of_dead_writers(dir, {stem_start, ".tmp", true});
}

Result<PendingFile> PendingFile::create(const Path& dir, std::string_view stem) {
  static std::atomic<unsigned> counter{0};
  if (stem.empty() || stem.find('/') != std::string_view::npos ||
      stem.find('\0') != std::string_view::npos) {
    return make_error("\"" + std::string(stem) + "\" is not a file name", EINVAL);
  }
  // A writer killed before it published left its file here for good.
  const std::string prefix = std::string(stem) + ".";
  remove_files_of_dead_writers(dir, {prefix, ".tmp"});
  for (int attempt = 0; attempt < 100; ++attempt) {
    Path temp = dir / (std::string(stem) + "." + std::to_string(::getpid()) + "." +
                       std::to_string(counter++) + ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return PendingFile(fd, std::move(temp));
    if (errno != EEXIST) return system_error("cannot create " + temp.string(), errno);
  }
  return system_error("cannot create a temporary file in " + dir.string(), EEXIST);
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      synced_(other.synced_),
      temporary_(std::exchange(other.temporary_, Path())) {}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

Status PendingFile::write(std::string_view bytes) {
  if (fd_ < 0) return make_error("the file is already published", EBADF);
  return write_all(fd_, bytes, temporary_);
}

Result<bool> PendingFile::publish(std::string_view name) {
  if (fd_ < 0) return make_error("the file is already published", EBADF);
  if (name.empty() || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return make_error("\"" + std::string(name) + "\" is not a file name", EINVAL);
  }
  if (!synced_) {
    if (::fsync(fd_) != 0) return system_error("cannot sync " + temporary_.string(), errno);
    synced_ = true;
  }
  const Path target = temporary_.parent_path() / std::string(name);
  // A rename that refuses to replace; where the file system cannot do that,
  // a hard link, which never replaces either.
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) {
      return system_error("cannot rename " + temporary_.string() + " to " + target.string(), errno);
    }
    if (::link(temporary_.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) return false;
      return system_error("cannot link " + temporary_.string() + " to " + target.string(), errno);
    }
    ::unlink(temporary_.c_str());
  }
  ::close(fd_);
  fd_ = -1;
  temporary_.clear();
  sync_folder(target.parent_path());
  return true;
}

}  // namespace platform::atomic_file
