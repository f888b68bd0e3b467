// Endpoints are Unix stream sockets in the per-user namespace folder.
//
// Every id (endpoint or liveness token) owns a small file "epid.<id>" on
// which its process holds an exclusive flock for as long as the id lives.
// The kernel drops the lock when the process dies, however it dies, so
// "alive" is simply "a shared lock attempt fails", which also works while
// the owner is busy. Ids are reserved by taking that lock; a file whose lock
// is free belongs to a dead process and is taken over.
//
// An endpoint adds its socket "epsk.<id>" (named by id, so that the path
// stays short whatever the endpoint's name) and, when it has a name, a file
// "ep.<name>" holding its id and class, locked the same way by the
// publisher (and by no one else, so that a search never makes a publish
// fail). Files are only ever removed by a process that holds their lock, and
// whoever takes a lock checks that the file is still the one the name points
// to, so a removal never races with a take-over. What a killed process
// leaves is removed by the next process that opens the namespace.
//
// Endpoint names, like the window titles they stand for, are found without
// regard to ASCII case; the bytes of two-byte characters count as they are.
#include "platform/endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "endpoint_wire.h"
#include "stale_files.h"
#include "platform/names.h"
#include "platform/text.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Owns one descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

constexpr const char* kIdKind = "epid";
constexpr const char* kSocketKind = "epsk";
constexpr const char* kNameKind = "ep";
// A post goes into the endpoint's socket at once or not at all, as a full
// message queue refuses a post: a loop that posts never stalls on a peer
// that takes nothing in. Only the turn among this process's own posters to
// that endpoint is waited for, and none of them blocks while it has it.
constexpr std::uint32_t kPostTurnLimitMs = 5000;
constexpr std::size_t kReadChunk = 64 * 1024;

std::string hex_id(EndpointId id) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", id);
  return text;
}

std::string describe(EndpointId id) { return "endpoint " + hex_id(id); }

Result<fs::path> object_path(std::string_view kind, std::string_view name) {
  auto dir = namespace_dir();
  if (!dir) return dir.error();
  return *dir / object_file_name(kind, name);
}

Result<fs::path> id_path(EndpointId id) { return object_path(kIdKind, hex_id(id)); }
Result<fs::path> name_path(std::string_view name) { return object_path(kNameKind, to_lower_ascii_cp932(name)); }
Result<fs::path> socket_path(EndpointId id) { return object_path(kSocketKind, hex_id(id)); }

Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof addr.sun_path) {
    return make_error("socket path too long (the namespace folder is too deep): " + path.string(),
                      ENAMETOOLONG);
  }
  std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
  return addr;
}

bool same_file(int fd, const fs::path& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Takes the owner lock of `path`. nullopt when a live owner holds it (or,
// with create == false, when there is no file).
Result<std::optional<Fd>> claim(const fs::path& path, bool create) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600));
    if (!fd) {
      if (!create && errno == ENOENT) return std::optional<Fd>();
      return system_error("cannot open " + path.string(), errno);
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return std::optional<Fd>();
      return system_error("cannot lock " + path.string(), errno);
    }
    // The previous owner may have removed the file between our open and our
    // lock; a lock on a removed file guards nothing.
    if (same_file(fd.get(), path)) return std::optional<Fd>(std::move(fd));
    if (!create) return std::optional<Fd>();
  }
  return make_error("cannot take " + path.string() + ": it keeps being replaced", EAGAIN);
}

// Takes `path` for removal when no owner holds it. The lock taken is a shared
// one: an owner lock (exclusive) cannot be taken while it is held, so no new
// owner moves in before the files are gone, and a liveness check (a shared
// probe) made meanwhile still finds the file unowned, as it is.
Result<std::optional<Fd>> claim_unowned(const fs::path& path, bool create) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600));
    if (!fd) {
      if (!create && errno == ENOENT) return std::optional<Fd>();
      return system_error("cannot open " + path.string(), errno);
    }
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return std::optional<Fd>();
      return system_error("cannot lock " + path.string(), errno);
    }
    if (same_file(fd.get(), path)) return std::optional<Fd>(std::move(fd));
    if (!create) return std::optional<Fd>();
  }
  return make_error("cannot take " + path.string() + ": it keeps being replaced", EAGAIN);
}

// True while some process holds the owner lock of `path`.
bool held_by_owner(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return false;
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return false;
  return errno == EWOULDBLOCK;
}

Status write_content(int fd, const std::string& content) {
  if (::ftruncate(fd, 0) != 0) return system_error("cannot write an endpoint file", errno);
  if (::pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size())) {
    return system_error("cannot write an endpoint file", errno);
  }
  return {};
}

std::string read_content(int fd) {
  char buffer[1024];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

EndpointId random_id() {
  for (;;) {
    std::uint32_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
      // No entropy source: time and pid still make collisions unlikely, and
      // a collision only costs another try.
      value = static_cast<std::uint32_t>(Clock::now().time_since_epoch().count()) ^
              (static_cast<std::uint32_t>(::getpid()) << 16);
    }
    value &= 0x7FFFFFFFu;
    if (value != 0) return value;
  }
}

// An id with its owner lock held.
struct ReservedId {
  EndpointId id = 0;
  fs::path path;
  Fd fd;

  ReservedId() = default;
  ReservedId(ReservedId&&) = default;
  ReservedId& operator=(ReservedId&&) = default;
  ~ReservedId() {
    if (fd) ::unlink(path.c_str());  // removed while still locked
  }
};

Result<ReservedId> reserve_id(std::string_view kind) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    ReservedId reserved;
    reserved.id = random_id();
    auto path = id_path(reserved.id);
    if (!path) return path.error();
    auto claimed = claim(*path, true);
    if (!claimed) return claimed.error();
    if (!*claimed) continue;  // a live id: pick another
    reserved.path = *path;
    reserved.fd = std::move(**claimed);
    auto written = write_content(reserved.fd.get(), std::to_string(::getpid()) + " " + std::string(kind) + "\n");
    if (!written) return written.error();
    return reserved;
  }
  return make_error("no free endpoint id found", EAGAIN);
}

// Removes what a dead id left behind; nothing happens while it lives.
void remove_if_dead(EndpointId id) {
  auto path = id_path(id);
  if (!path) return;
  auto claimed = claim_unowned(*path, false);
  if (!claimed || !*claimed) return;
  if (auto sock = socket_path(id)) ::unlink(sock->c_str());
  ::unlink(path->c_str());
}

// Endpoint files of ended processes: an id file whose owner lock nobody
// holds, with its socket, and a socket whose id nobody holds. Each id is
// taken first with a shared lock that no owner holds and that keeps new
// owners out, so nothing in use is touched and nothing being removed looks
// alive to a liveness check. Name files are left to the next publisher of the name, which
// takes them over: holding one even for a moment would make a publisher of
// that name think it taken.
void sweep_dead(const fs::path& dir, const std::vector<std::string>& files) {
  const std::string id_prefix = std::string(kIdKind) + ".";
  const std::string socket_prefix = std::string(kSocketKind) + ".";
  auto remove_id = [&](const std::string& rest, bool create) {
    const fs::path id_file = dir / (id_prefix + rest);
    auto claimed = claim_unowned(id_file, create);
    if (!claimed || !*claimed) return;
    ::unlink((dir / (socket_prefix + rest)).c_str());
    ::unlink(id_file.c_str());
  };
  for (const std::string& file : files) {
    if (file.rfind(id_prefix, 0) == 0) {
      remove_id(file.substr(id_prefix.size()), false);
    } else if (file.rfind(socket_prefix, 0) == 0) {
      const std::string rest = file.substr(socket_prefix.size());
      std::error_code ec;
      if (!fs::exists(dir / (id_prefix + rest), ec)) remove_id(rest, true);
    }
  }
}

// The name file: "<id in hex>\n<class>\n".
struct NameRecord {
  EndpointId id = 0;
  std::string class_name;
};

std::optional<NameRecord> parse_name_record(const std::string& text) {
  const std::size_t end = text.find('\n');
  if (end != 8) return std::nullopt;
  NameRecord record;
  for (std::size_t i = 0; i < 8; ++i) {
    const char c = text[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    record.id = record.id << 4 | static_cast<EndpointId>(digit);
  }
  const std::size_t class_end = text.find('\n', end + 1);
  if (record.id == 0 || class_end == std::string::npos) return std::nullopt;
  record.class_name = text.substr(end + 1, class_end - end - 1);
  return record;
}

// ---------------------------------------------------------------- process-wide state

// One cached connection to an endpoint; its lock keeps one request at a
// time on it.
struct Channel {
  std::timed_mutex mutex;
  Fd fd;
};

struct ProcessState {
  // Endpoints of this process and the loop serving each: a request from the
  // thread that runs that loop would wait for itself.
  std::mutex local_mutex;
  std::unordered_map<EndpointId, EventLoop*> local_endpoints;
  // Connections of this process, one for requests and one for posts per
  // endpoint, so that a post never waits behind a long request.
  std::mutex cache_mutex;
  std::map<std::pair<EndpointId, bool>, std::shared_ptr<Channel>> channels;
};

ProcessState& state() {
  static ProcessState* instance = [] {
    auto* s = new ProcessState;
    // A forked child must neither share its parent's connections (both
    // would write into the same streams) nor take the parent's endpoints
    // for its own. It starts with none; the parent's channels are left
    // alone there, as their locks may be held by threads that do not exist
    // in the child.
    ::pthread_atfork(
        [] {
          state().local_mutex.lock();
          state().cache_mutex.lock();
        },
        [] {
          state().cache_mutex.unlock();
          state().local_mutex.unlock();
        },
        [] {
          static std::vector<std::shared_ptr<Channel>> left_behind;
          ProcessState& st = state();
          for (auto& [key, channel] : st.channels) {
            ::close(channel->fd.release());
            left_behind.push_back(std::move(channel));
          }
          st.channels.clear();
          st.local_endpoints.clear();
          st.cache_mutex.unlock();
          st.local_mutex.unlock();
        });
    return s;
  }();
  return *instance;
}

void register_local(EndpointId id, EventLoop* loop) {
  ProcessState& st = state();
  std::lock_guard lock(st.local_mutex);
  if (loop != nullptr) {
    st.local_endpoints[id] = loop;
  } else {
    st.local_endpoints.erase(id);
  }
}

bool served_by_calling_thread(EndpointId id) {
  ProcessState& st = state();
  std::lock_guard lock(st.local_mutex);
  auto it = st.local_endpoints.find(id);
  return it != st.local_endpoints.end() && it->second->is_loop_thread();
}

// ---------------------------------------------------------------- serving

struct Connection {
  Fd fd;
  EventLoop::WatchId watch = 0;
  std::uint32_t pid = 0;
  std::vector<std::byte> buffer = std::vector<std::byte>(kReadChunk);
  std::size_t have = 0;
};

struct Server : std::enable_shared_from_this<Server> {
  Server(EventLoop& l, Endpoint::Handler h) : loop(l), handler(std::move(h)) {}

  EventLoop& loop;
  Endpoint::Handler handler;
  Fd listener;
  EventLoop::WatchId listen_watch = 0;
  std::mutex mutex;  // the endpoint may be closed from another thread
  std::unordered_map<int, std::shared_ptr<Connection>> connections;
  bool closed = false;

  void start() {
    std::weak_ptr<Server> weak = weak_from_this();
    listen_watch = loop.watch_fd(listener.get(), [weak] {
      if (auto self = weak.lock()) self->accept_all();
    });
  }

  void close() {
    std::unordered_map<int, std::shared_ptr<Connection>> doomed;
    {
      std::lock_guard lock(mutex);
      closed = true;
      doomed.swap(connections);
    }
    loop.unwatch(listen_watch);
    for (auto& [fd, connection] : doomed) loop.unwatch(connection->watch);
    // The listening socket closes with the last reference to the server,
    // which a callback running in the loop thread may still hold; closing
    // it under that callback's feet could hand its number to another file.
  }

  void drop(const std::shared_ptr<Connection>& connection) {
    {
      std::lock_guard lock(mutex);
      if (connections.erase(connection->fd.get()) == 0) return;
    }
    loop.unwatch(connection->watch);
    // The descriptor closes when the last reference (maybe a running
    // callback's) goes.
  }

  void accept_all() {
    for (;;) {
      Fd fd(::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (!fd) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      ucred peer{};
      socklen_t size = sizeof peer;
      if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        continue;  // another user's process: closed unanswered
      }
      auto connection = std::make_shared<Connection>();
      connection->fd = std::move(fd);
      connection->pid = static_cast<std::uint32_t>(peer.pid);
      std::weak_ptr<Server> weak = weak_from_this();
      std::weak_ptr<Connection> weak_connection = connection;
      {
        std::lock_guard lock(mutex);
        if (closed) return;
        connections.emplace(connection->fd.get(), connection);
      }
      connection->watch = loop.watch_fd(connection->fd.get(), [weak, weak_connection] {
        auto self = weak.lock();
        auto c = weak_connection.lock();
        if (self && c) self->serve(c);
      });
      if (connection->watch == 0) drop(connection);
    }
  }

  bool is_open(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex);
    auto it = connections.find(connection->fd.get());
    return !closed && it != connections.end() && it->second == connection;
  }

  // Reads what has arrived and serves every complete request in it. The
  // loop never re-enters this for the same connection, even when a handler
  // dispatches the loop again.
  void serve(const std::shared_ptr<Connection>& c) {
    if (c->buffer.size() - c->have < kReadChunk / 4) c->buffer.resize(c->have + kReadChunk);
    const ssize_t n = ::recv(c->fd.get(), c->buffer.data() + c->have, c->buffer.size() - c->have, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      drop(c);  // the client has gone
      return;
    }
    if (n < 0) return;
    c->have += static_cast<std::size_t>(n);

    std::size_t offset = 0;
    while (c->have - offset >= sizeof(wire::RequestHeader)) {
      wire::RequestHeader header;
      std::memcpy(&header, c->buffer.data() + offset, sizeof header);
      if (header.magic != wire::kRequestMagic || (header.flags & ~wire::kKnownFlags) != 0 ||
          header.data_size > wire::kMaxData) {
        drop(c);  // not one of ours, or out of step: nothing more can be trusted
        return;
      }
      const std::size_t total = sizeof header + header.data_size;
      if (c->have - offset < total) break;

      IncomingMessage message;
      message.message = header.message;
      message.wparam = header.wparam;
      message.lparam = header.lparam;
      message.has_data = (header.flags & wire::kFlagHasData) != 0;
      message.data_kind = header.data_kind;
      message.data = std::span<const std::byte>(c->buffer.data() + offset + sizeof header, header.data_size);
      message.posted = (header.flags & wire::kFlagPosted) != 0;
      message.sender_pid = c->pid;

      wire::Answer answer = 0;
      if (message.posted && message.message == kMsgQuit) {
        loop.quit(static_cast<int>(message.wparam));
        offset += total;
        continue;
      }
      try {
        answer = handler(message);
      } catch (...) {
        drop(c);  // the sender gets an error instead of waiting for ever
        throw;
      }
      offset += total;
      if (!message.posted) {
        const ssize_t w = ::send(c->fd.get(), &answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w != static_cast<ssize_t>(sizeof answer)) {
          drop(c);
          return;
        }
      }
      if (!is_open(c)) return;  // closed by the handler
    }
    if (offset > 0) {
      std::memmove(c->buffer.data(), c->buffer.data() + offset, c->have - offset);
      c->have -= offset;
      if (c->have == 0 && c->buffer.size() > 4 * kReadChunk) {
        c->buffer.resize(kReadChunk);  // after an unusually large block
        c->buffer.shrink_to_fit();
      }
    }
    if (c->have >= sizeof(wire::RequestHeader)) {
      wire::RequestHeader header;
      std::memcpy(&header, c->buffer.data(), sizeof header);
      const std::size_t total = sizeof header + header.data_size;
      if (c->buffer.size() < total) c->buffer.resize(total);
    }
  }
};

// ---------------------------------------------------------------- sending

class Deadline {
 public:
  explicit Deadline(std::uint32_t timeout_ms)
      : infinite_(timeout_ms == kInfinite), at_(Clock::now() + std::chrono::milliseconds(timeout_ms)) {}
  bool infinite() const { return infinite_; }
  Clock::time_point at() const { return at_; }
  int poll_ms() const {
    if (infinite_) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at_ - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
  }

 private:
  bool infinite_;
  Clock::time_point at_;
};

// False when the deadline passed first.
bool wait_for(int fd, short events, const Deadline& deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, deadline.poll_ms());
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return true;  // let the following call report it
  }
}

std::shared_ptr<Channel> channel_for(EndpointId id, bool posted) {
  ProcessState& st = state();
  std::lock_guard lock(st.cache_mutex);
  auto& slot = st.channels[{id, posted}];
  if (!slot) slot = std::make_shared<Channel>();
  return slot;
}

// Drops the cache entry of an endpoint that cannot be reached.
void forget_channel(EndpointId id, bool posted, const std::shared_ptr<Channel>& channel) {
  ProcessState& st = state();
  std::lock_guard lock(st.cache_mutex);
  auto it = st.channels.find({id, posted});
  if (it != st.channels.end() && it->second == channel) st.channels.erase(it);
}

Result<Fd> connect_to(EndpointId id, const Deadline& deadline) {
  auto path = socket_path(id);
  if (!path) return path.error();
  auto address = socket_address(*path);
  if (!address) return address.error();
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return system_error("cannot create a socket", errno);
  for (;;) {
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) break;
    const int e = errno;
    if (e == EINTR) continue;
    if (e == EAGAIN) {
      // The endpoint's queue of new connections is full: it is alive but busy.
      if (!deadline.infinite() && Clock::now() >= deadline.at()) {
        return make_error(describe(id) + " does not accept connections", ETIMEDOUT);
      }
      ::usleep(1000);
      continue;
    }
    if (e == ENOENT || e == ECONNREFUSED) return make_error(describe(id) + " is not running", e);
    return system_error("cannot connect to " + describe(id), e);
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    return system_error("cannot check the owner of " + describe(id), errno);
  }
  if (peer.uid != ::geteuid()) return make_error(describe(id) + " belongs to another user", EACCES);
  return fd;
}

struct SendOutcome {
  std::size_t sent = 0;
  std::optional<Error> error;
};

SendOutcome send_request(int fd, const wire::RequestHeader& header, std::span<const std::byte> data,
                         const Deadline& deadline, EndpointId id) {
  iovec parts[2];
  parts[0].iov_base = const_cast<wire::RequestHeader*>(&header);
  parts[0].iov_len = sizeof header;
  parts[1].iov_base = const_cast<std::byte*>(data.data());
  parts[1].iov_len = data.size();
  const std::size_t total = sizeof header + data.size();
  SendOutcome outcome;
  while (outcome.sent < total) {
    msghdr msg{};
    iovec rest[2];
    std::size_t skip = outcome.sent;
    int count = 0;
    for (const iovec& part : parts) {
      if (skip >= part.iov_len) {
        skip -= part.iov_len;
        continue;
      }
      rest[count].iov_base = static_cast<char*>(part.iov_base) + skip;
      rest[count].iov_len = part.iov_len - skip;
      skip = 0;
      ++count;
    }
    msg.msg_iov = rest;
    msg.msg_iovlen = static_cast<std::size_t>(count);
    const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n > 0) {
      outcome.sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(fd, POLLOUT, deadline)) {
        outcome.error = make_error(describe(id) + " takes no more messages", ETIMEDOUT);
        return outcome;
      }
      continue;
    }
    const int e = n < 0 ? errno : EPIPE;
    outcome.error = (e == EPIPE || e == ECONNRESET) ? make_error(describe(id) + " is not running", e)
                                                    : system_error("cannot send to " + describe(id), e);
    return outcome;
  }
  return outcome;
}

Result<wire::Answer> read_answer(int fd, const Deadline& deadline, EndpointId id, std::uint32_t timeout_ms) {
  wire::Answer answer = 0;
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&answer);
  // The answer follows the handler's work: each read waits first, rather
  // than finding nothing and then waiting.
  while (got < sizeof answer) {
    if (!wait_for(fd, POLLIN, deadline)) {
      return make_error("no answer from " + describe(id) + " within " + std::to_string(timeout_ms) + " ms",
                        ETIMEDOUT);
    }
    const ssize_t n = ::recv(fd, bytes + got, sizeof answer - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return make_error(describe(id) + " ended before answering", ECONNRESET);
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    if (errno == ECONNRESET) return make_error(describe(id) + " ended before answering", ECONNRESET);
    return system_error("cannot read the answer of " + describe(id), errno);
  }
  return answer;
}

Result<std::int32_t> transact(EndpointId to, const wire::RequestHeader& header, std::span<const std::byte> data,
                              std::uint32_t timeout_ms) {
  const bool posted = (header.flags & wire::kFlagPosted) != 0;
  if (to == 0) return make_error("no endpoint given", EINVAL);
  if (data.size() > wire::kMaxData) {
    return make_error("data block of " + std::to_string(data.size()) + " bytes is too large", EMSGSIZE);
  }
  if (!posted && served_by_calling_thread(to)) {
    return make_error(describe(to) + " is served by the calling thread, which cannot answer while it waits",
                      EDEADLK);
  }
  const Deadline deadline(posted ? 0 : timeout_ms);
  const Deadline turn(posted ? kPostTurnLimitMs : timeout_ms);
  auto channel = channel_for(to, posted);
  std::unique_lock lock(channel->mutex, std::defer_lock);
  if (turn.infinite()) {
    lock.lock();
  } else if (!lock.try_lock_until(turn.at())) {
    return make_error(describe(to) + " stayed busy for " + std::to_string(timeout_ms) + " ms", ETIMEDOUT);
  }

  for (int attempt = 0;; ++attempt) {
    const bool fresh = !channel->fd;
    if (fresh) {
      auto connected = connect_to(to, deadline);
      if (!connected) {
        forget_channel(to, posted, channel);
        if (posted && connected.error().code == ETIMEDOUT) {
          return make_error(describe(to) + " takes no more connections now", EAGAIN);
        }
        return connected.error();
      }
      channel->fd = std::move(*connected);
    }
    SendOutcome outcome = send_request(channel->fd.get(), header, data, deadline, to);
    if (outcome.error && posted && outcome.error->code == ETIMEDOUT) {
      outcome.error = make_error(describe(to) + " takes no more messages now", EAGAIN);
    }
    if (outcome.error) {
      // An endpoint that took nothing in keeps its connection: the stream
      // is intact, and the next message must queue behind the same full
      // one, not get round it on a new connection. A message that went out
      // in part closes the connection, and the endpoint drops that part.
      const bool full = outcome.error->code == ETIMEDOUT || outcome.error->code == EAGAIN;
      if (full && outcome.sent == 0) return *outcome.error;
      channel->fd.reset();
      // A cached connection may have been closed by the other side since it
      // was last used; as long as nothing went out, a new one may try again.
      if (!full && !fresh && outcome.sent == 0 && attempt == 0) continue;
      return *outcome.error;
    }
    break;
  }
  if (posted) return 0;
  auto answer = read_answer(channel->fd.get(), deadline, to, timeout_ms);
  // After a time-out the answer may still come; it must not be taken for
  // the answer of the next request.
  if (!answer) channel->fd.reset();
  return answer;
}

wire::RequestHeader make_header(std::uint32_t flags, std::uint32_t message, std::uint32_t wparam,
                                std::uint32_t lparam, std::uint32_t data_kind, std::size_t data_size) {
  wire::RequestHeader header{};
  header.magic = wire::kRequestMagic;
  header.flags = flags;
  header.message = message;
  header.wparam = wparam;
  header.lparam = lparam;
  header.data_kind = data_kind;
  header.data_size = static_cast<std::uint32_t>(data_size);
  return header;
}

}  // namespace

void detail::sweep_dead_endpoints(const fs::path& dir, const std::vector<std::string>& files) {
  sweep_dead(dir, files);
}

// ---------------------------------------------------------------- Endpoint

struct Endpoint::Impl {
  std::string name;
  ReservedId id;
  fs::path socket_file;
  fs::path name_file;
  Fd name_lock;
  std::shared_ptr<Server> server;

  ~Impl() {
    register_local(id.id, nullptr);
    // Unfindable first, then unreachable; waiting senders get an error.
    if (name_lock) ::unlink(name_file.c_str());
    name_lock.reset();
    if (server) server->close();
    if (!socket_file.empty()) ::unlink(socket_file.c_str());
  }
};

Endpoint::Endpoint(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Endpoint::~Endpoint() = default;

EndpointId Endpoint::id() const { return impl_->id.id; }
const std::string& Endpoint::name() const { return impl_->name; }

Result<std::unique_ptr<Endpoint>> Endpoint::publish(std::string_view name, std::string_view class_name,
                                                    EventLoop& loop, Handler handler) {
  if (!handler) return make_error("an endpoint needs a handler", EINVAL);
  if (class_name.find('\n') != std::string_view::npos) return make_error("invalid endpoint class name", EINVAL);
  auto impl = std::make_unique<Impl>();
  impl->name = std::string(name);

  // Holding the name from the start keeps two publishers of one name apart.
  std::optional<NameRecord> previous;
  if (!name.empty()) {
    auto path = name_path(name);
    if (!path) return path.error();
    auto claimed = claim(*path, true);
    if (!claimed) return claimed.error();
    if (!*claimed) return make_error("an endpoint named \"" + std::string(name) + "\" is running already", EEXIST);
    impl->name_file = *path;
    impl->name_lock = std::move(**claimed);
    previous = parse_name_record(read_content(impl->name_lock.get()));
  }
  if (previous) remove_if_dead(previous->id);  // left by a crashed publisher

  auto reserved = reserve_id("endpoint");
  if (!reserved) return reserved.error();
  impl->id = std::move(*reserved);

  auto sock = socket_path(impl->id.id);
  if (!sock) return sock.error();
  auto address = socket_address(*sock);
  if (!address) return address.error();
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener) return system_error("cannot create a socket", errno);
  ::unlink(sock->c_str());  // a crashed owner's, since we hold the id now
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return system_error("cannot create " + sock->string(), errno);
  }
  impl->socket_file = *sock;
  if (::chmod(sock->c_str(), 0600) != 0 || ::listen(listener.get(), SOMAXCONN) != 0) {
    return system_error("cannot listen on " + sock->string(), errno);
  }

  impl->server = std::make_shared<Server>(loop, std::move(handler));
  impl->server->listener = std::move(listener);
  impl->server->start();
  if (impl->server->listen_watch == 0) return make_error("the event loop cannot watch the endpoint", EBADF);

  if (impl->name_lock) {
    auto written = write_content(impl->name_lock.get(), hex_id(impl->id.id) + "\n" + std::string(class_name) + "\n");
    if (!written) return written.error();
  }
  register_local(impl->id.id, &loop);
  return std::make_unique<Endpoint>(std::move(impl));
}

// ---------------------------------------------------------------- tokens

Result<std::unique_ptr<LivenessToken>> LivenessToken::create() {
  auto reserved = reserve_id("token");
  if (!reserved) return reserved.error();
  const EndpointId id = reserved->id;
  const int fd = reserved->fd.release();
  return std::unique_ptr<LivenessToken>(new LivenessToken(id, fd));
}

LivenessToken::~LivenessToken() {
  if (auto path = id_path(id_)) ::unlink(path->c_str());  // still locked here
  if (fd_ >= 0) ::close(fd_);
}

// ---------------------------------------------------------------- lookups

EndpointId find_endpoint(std::string_view name, std::string_view class_name) {
  if (name.empty()) return 0;
  auto path = name_path(name);
  if (!path) return 0;
  // Only publishers lock name files, so that a search never makes a
  // concurrent publish of the same name look taken. A file left by a dead
  // publisher names a dead id.
  Fd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return 0;
  auto record = parse_name_record(read_content(fd.get()));
  if (!record) return 0;  // being published at this moment
  if (!class_name.empty() && !iequals_cp932(record->class_name, class_name)) return 0;
  return endpoint_alive(record->id) ? record->id : 0;
}

bool endpoint_alive(EndpointId id) {
  if (id == 0) return false;
  auto path = id_path(id);
  return path && held_by_owner(*path);
}

Result<std::int32_t> send_message(EndpointId to, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam,
                                  std::uint32_t timeout_ms) {
  return transact(to, make_header(0, message, wparam, lparam, 0, 0), {}, timeout_ms);
}

Result<std::int32_t> send_copy_data(EndpointId to, EndpointId sender, std::uint32_t data_kind,
                                    std::span<const std::byte> data, std::uint32_t timeout_ms) {
  return transact(to, make_header(wire::kFlagHasData, kMsgCopyData, sender, 0, data_kind, data.size()), data,
                  timeout_ms);
}

Status post_message(EndpointId to, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam) {
  auto sent = transact(to, make_header(wire::kFlagPosted, message, wparam, lparam, 0, 0), {}, kPostTurnLimitMs);
  if (!sent) return sent.error();
  return {};
}

Status post_copy_data(EndpointId to, EndpointId sender, std::uint32_t data_kind,
                      std::span<const std::byte> data) {
  auto sent = transact(to,
                       make_header(wire::kFlagPosted | wire::kFlagHasData, kMsgCopyData, sender, 0,
                                   data_kind, data.size()),
                       data, kPostTurnLimitMs);
  if (!sent) return sent.error();
  return {};
}

}  // namespace platform
