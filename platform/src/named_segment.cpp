#include "named_segment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "own_ids.h"
#include "platform/names.h"
#include "stale_files.h"

namespace platform::detail {
namespace {

int flock_retry(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

std::string quoted(std::string_view what, std::string_view name) {
  std::string out(what);
  out += " '";
  out += name;
  out += '\'';
  return out;
}

// Exclusive hold of a guard file. The lock is dropped explicitly rather
// than by closing: a child forked meanwhile would otherwise keep it alive.
class GuardLock {
 public:
  explicit GuardLock(int fd) : fd_(fd) {}
  GuardLock(GuardLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  GuardLock& operator=(GuardLock&&) = delete;
  ~GuardLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }

 private:
  int fd_;
};

// True when `fd` is the file linked at `path` (not one removed by hand and
// replaced since).
bool still_linked(int fd, const std::string& path) {
  struct stat held {};
  struct stat linked {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &linked) == 0 &&
         held.st_dev == linked.st_dev && held.st_ino == linked.st_ino;
}

enum class Guard { create, existing, existing_if_free };

// Locks the guard file at `path`, creating it when missing if asked to.
// Whoever removes a guard does so while holding it, so a lock taken on a
// file that is no longer the one linked at `path` is worthless: try again.
// An error with code ENOENT (no guard) or EWOULDBLOCK (held, when asked not
// to wait) tells the caller there is nothing to do now.
Result<GuardLock> lock_guard(const std::string& path, Guard mode = Guard::create) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int create = mode == Guard::create ? O_CREAT : 0;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | create, 0600);
    if (fd < 0) return system_error("cannot open " + path, errno);
    GuardLock lock(fd);
    const int wait = mode == Guard::existing_if_free ? LOCK_NB : 0;
    if (flock_retry(fd, LOCK_EX | wait) != 0) return system_error("cannot lock " + path, errno);
    if (still_linked(fd, path)) return lock;
  }
  return make_error("cannot lock " + path + ": it keeps being replaced");
}

// A mapping and descriptor being opened: undone without any holder
// bookkeeping when the open fails half-way.
struct Pending {
  int fd = -1;
  void* data = nullptr;
  std::size_t size = 0;
  Pending() = default;
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  ~Pending() {
    if (data != nullptr) ::munmap(data, size);
    if (fd >= 0) ::close(fd);
  }
  void* release_data() { return std::exchange(data, nullptr); }
};

}  // namespace

Result<std::string> object_path(std::string_view kind, std::string_view name) {
  auto dir = namespace_dir();
  if (!dir) return dir.error();
  return (*dir / object_file_name(kind, name)).string();
}

NamedSegment::NamedSegment(NamedSegment&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      fd_(std::exchange(other.fd_, -1)),
      created_new_(std::exchange(other.created_new_, false)),
      opener_(std::exchange(other.opener_, 0)),
      path_(std::move(other.path_)),
      guard_path_(std::move(other.guard_path_)) {}

NamedSegment& NamedSegment::operator=(NamedSegment&& other) noexcept {
  if (this != &other) {
    close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    fd_ = std::exchange(other.fd_, -1);
    created_new_ = std::exchange(other.created_new_, false);
    opener_ = std::exchange(other.opener_, 0);
    path_ = std::move(other.path_);
    guard_path_ = std::move(other.guard_path_);
  }
  return *this;
}

NamedSegment::~NamedSegment() { close(); }

Result<NamedSegment> NamedSegment::open(const SegmentRequest& request) {
  const std::string label = quoted(request.what, request.name);
  if (request.size == 0) return make_error(label + ": size 0");

  if (request.name.empty()) {
    if (request.mode == OpenMode::open_existing) {
      return make_error(std::string(request.what) + " without a name cannot be opened");
    }
    void* p = ::mmap(nullptr, request.size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                     -1, 0);
    if (p == MAP_FAILED) return system_error(label + ": cannot map", errno);
    Pending pending;
    pending.data = p;
    pending.size = request.size;
    if (request.initialise) {
      if (auto st = request.initialise(p); !st) return make_error(label + ": " + st.error().message);
    }
    NamedSegment segment;
    segment.size_ = request.size;
    segment.data_ = pending.release_data();
    segment.created_new_ = true;
    segment.opener_ = detail::own_process_id();
    return segment;
  }

  auto dir = namespace_dir();
  if (!dir) return make_error(label + ": " + dir.error().message, dir.error().code);
  const std::string base = object_file_name(request.kind, request.name);
  const std::string path = (*dir / base).string();
  const std::string guard_path = (*dir / ("guard." + base)).string();

  auto guard = lock_guard(guard_path);
  if (!guard) return make_error(label + ": " + guard.error().message, guard.error().code);

  // Every way out below leaves the file to its other holders or, when
  // nobody else holds it, removes it together with its guard. `pending` is
  // destroyed before the guard lets go.
  Pending pending;
  bool created_new = false;
  auto remove_files = [&] {
    ::unlink(path.c_str());
    ::unlink(guard_path.c_str());
  };

  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
  if (request.mode == OpenMode::open_or_create) flags |= O_CREAT;
  pending.fd = ::open(path.c_str(), flags, 0600);
  if (pending.fd < 0) {
    const int err = errno;
    if (err == ENOENT) {
      ::unlink(guard_path.c_str());
      return make_error("no " + label, err);
    }
    return system_error(label + ": cannot open " + path, err);
  }
  struct stat st {};
  if (::fstat(pending.fd, &st) != 0) return system_error(label + ": cannot inspect", errno);
  if (!S_ISREG(st.st_mode)) return make_error(label + ": " + path + " is not a file");

  if (flock_retry(pending.fd, LOCK_EX | LOCK_NB) == 0) {
    // Nobody holds it: new, or left over after its last holder died.
    if (request.mode == OpenMode::open_existing) {
      remove_files();
      return make_error("no " + label, ENOENT);
    }
    if (::ftruncate(pending.fd, 0) != 0 ||
        ::ftruncate(pending.fd, static_cast<off_t>(request.size)) != 0) {
      const int err = errno;
      remove_files();
      return system_error(label + ": cannot size", err);
    }
    // Reserve the pages now: on a full tmpfs a sparse mapping would fail
    // later with SIGBUS on first touch instead of here with an error.
    const int err = ::posix_fallocate(pending.fd, 0, static_cast<off_t>(request.size));
    if (err != 0 && err != EOPNOTSUPP && err != EINVAL) {
      remove_files();
      return system_error(label + ": cannot reserve " + std::to_string(request.size) + " bytes",
                          err);
    }
    created_new = true;
  } else if (errno == EWOULDBLOCK) {
    if (flock_retry(pending.fd, LOCK_SH) != 0) return system_error(label + ": cannot lock", errno);
    if (::fstat(pending.fd, &st) != 0) return system_error(label + ": cannot inspect", errno);
    const auto have = static_cast<std::size_t>(st.st_size);
    if (request.exact_size ? have != request.size : have < request.size) {
      return make_error(label + " exists with " + std::to_string(have) + " bytes, not " +
                        std::to_string(request.size));
    }
  } else {
    return system_error(label + ": cannot lock", errno);
  }

  void* p = ::mmap(nullptr, request.size, PROT_READ | PROT_WRITE, MAP_SHARED, pending.fd, 0);
  if (p == MAP_FAILED) {
    const int err = errno;
    if (created_new) remove_files();
    return system_error(label + ": cannot map", err);
  }
  pending.data = p;
  pending.size = request.size;

  if (created_new) {
    // Still under the guard, so no other process can open it before it is
    // initialised; the shared lock is all that marks us a holder.
    if (flock_retry(pending.fd, LOCK_SH) != 0) {
      const int err = errno;
      remove_files();
      return system_error(label + ": cannot lock", err);
    }
    if (request.initialise) {
      if (auto st2 = request.initialise(p); !st2) {
        remove_files();
        return make_error(label + ": " + st2.error().message, st2.error().code);
      }
    }
  } else if (request.check) {
    if (auto st2 = request.check(p); !st2) {
      return make_error(label + ": " + st2.error().message, st2.error().code);
    }
  }

  NamedSegment segment;
  segment.size_ = request.size;
  segment.data_ = pending.release_data();
  segment.fd_ = std::exchange(pending.fd, -1);
  segment.created_new_ = created_new;
  segment.opener_ = detail::own_process_id();
  segment.path_ = path;
  segment.guard_path_ = guard_path;
  return segment;
}

void NamedSegment::close() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  if (fd_ >= 0) {
    if (opener_ == detail::own_process_id() && !path_.empty()) {
      // A failed conversion drops our shared lock too, which is what closing
      // does anyway; a successful one proves that we were the last holder.
      // The guard lives as long as the object has holders; when it is gone,
      // someone has cleared the files away and there is nothing to remove
      // (and no guard to leave behind).
      auto guard = lock_guard(guard_path_, Guard::existing);
      if (guard && flock_retry(fd_, LOCK_EX | LOCK_NB) == 0 && still_linked(fd_, path_)) {
        ::unlink(path_.c_str());
        ::unlink(guard_path_.c_str());
      }
      ::close(fd_);
    } else {
      ::close(fd_);
    }
  }
  fd_ = -1;
  size_ = 0;
  created_new_ = false;
  path_.clear();
  guard_path_.clear();
}

void sweep_unheld_objects(const std::filesystem::path& dir, const std::vector<std::string>& files) {
  constexpr std::string_view kGuardPrefix = "guard.";
  for (const std::string& file : files) {
    if (file.rfind(kGuardPrefix, 0) != 0) continue;
    const std::string guard_path = (dir / file).string();
    const std::string path = (dir / file.substr(kGuardPrefix.size())).string();
    // As the last close decides, under the guard; a guard in use is left to
    // whoever uses it.
    auto guard = lock_guard(guard_path, Guard::existing_if_free);
    if (!guard) continue;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      if (errno == ENOENT) ::unlink(guard_path.c_str());
      continue;
    }
    if (flock_retry(fd, LOCK_EX | LOCK_NB) == 0 && still_linked(fd, path)) {
      ::unlink(path.c_str());
      ::unlink(guard_path.c_str());
    }
    ::close(fd);
  }
}

}  // namespace platform::detail
