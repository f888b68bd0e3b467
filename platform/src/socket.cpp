/*
 * Implements TCP client and server sockets over POSIX calls, reporting each failure as a Result or
 * Status with an errno code. TcpSocket::connect resolves a host, then tries each address with
 * connect_one, which binds an optional local port, starts a non-blocking connect and waits for it
 * against one shared deadline. connect_step is the resumable form: it starts an IPv4 connect once,
 * remembers that in connecting_, and later calls only wait again. TcpListener binds the first
 * resolved address and accepts with or without a wait. Both classes own one descriptor, which
 * becomes -1 after close or a move.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "io_wait.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds the remaining time up to whole milliseconds, so 0.3 ms left gives 1 rather than 0. A
// deadline already passed gives 0 instead of a negative count that the unsigned result could not
// hold.
std::uint32_t ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

// Owns the list that getaddrinfo fills through out() and frees it once on destruction. Copying is
// deleted so that two owners never free the same list.
class AddressList {
 public:
  AddressList() = default;
  AddressList(const AddressList&) = delete;
  AddressList& operator=(const AddressList&) = delete;
  ~AddressList() {
    if (list_ != nullptr) ::freeaddrinfo(list_);
  }
  addrinfo** out() { return &list_; }
  const addrinfo* first() const { return list_; }

 private:
  addrinfo* list_ = nullptr;
};

// AI_NUMERICSERV is always added because the port is passed as decimal text (8080 becomes "8080"),
// so no service lookup is done. An empty host is passed as null. The error code is errno for
// EAI_SYSTEM and EHOSTUNREACH for every other lookup failure.
Result<void> resolve(std::string_view host, std::uint16_t port, int flags, AddressList& list) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  const std::string host_text(host);
  const std::string port_text = std::to_string(port);
  const int r = ::getaddrinfo(host_text.empty() ? nullptr : host_text.c_str(), port_text.c_str(),
                              &hints, list.out());
  if (r != 0) {
    return make_error("cannot resolve " + host_text + ": " + ::gai_strerror(r),
                      r == EAI_SYSTEM ? errno : EHOSTUNREACH);
  }
  return {};
}

// A family other than IPv4 or IPv6 leaves the zeroed buffer untouched, so the result is an empty
// string.
std::string address_text(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
  }
  return text;
}

// Converts from network byte order. Any other family gives 0, the same value the callers return
// when the address cannot be read.
std::uint16_t port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return 0;
}

// Binds to the wildcard address of the target's family with a fixed local port, so the connection
// leaves from that port. The result of SO_REUSEADDR is ignored; only a failed bind is reported.
Status bind_local_port(int fd, int family, std::uint16_t local_port) {
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_storage local{};
  socklen_t length = 0;
  if (family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&local);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_any;
    a->sin6_port = htons(local_port);
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&local);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_ANY);
    a->sin_port = htons(local_port);
    length = sizeof *a;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), length) != 0) {
    return system_error("cannot use local port " + std::to_string(local_port), errno);
  }
  return {};
}

// One connection attempt to one address.
Result<TcpSocket> connect_one(const addrinfo& address, std::uint16_t local_port,
                              Clock::time_point deadline, const std::string& target) {
  // The socket is non-blocking, so connect returns at once and the wait below can keep to the
  // deadline.
  const int fd =
      ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) return system_error("cannot create a socket", errno);
  // guard owns fd from here on, so every early return below closes it, while returning guard hands
  // the descriptor to the caller.
  TcpSocket guard(fd);
  if (local_port != 0) {
    if (auto b = bind_local_port(fd, address.ai_family, local_port); !b) return b.error();
  }
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    // EINPROGRESS is the normal answer of a non-blocking connect. EINTR is handled the same way,
    // because the connect then goes on in the background.
    if (errno != EINPROGRESS && errno != EINTR)
      return system_error("cannot connect to " + target, errno);
    const int revents = io::wait_for(fd, POLLOUT, ms_left(deadline));
    if (revents < 0) return system_error("cannot connect to " + target, errno);
    // This ETIMEDOUT is what makes connect stop trying further addresses.
    if (revents == 0) return make_error("no connection to " + target + " in time", ETIMEDOUT);
    int error = 0;
    socklen_t length = sizeof error;
    // Writability only shows that the attempt ended. SO_ERROR tells whether it succeeded, for
    // example ECONNREFUSED when nothing listens.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) return system_error("cannot connect to " + target, error);
  }
  return guard;
}

}  // namespace

// All addresses share one deadline of timeout_ms from now. With 1000 ms, a first address that
// fails after 700 ms leaves about 300 ms for the next one. A refused or unreachable address moves
// on to the next, but a timeout ends the loop because the time is spent. The error returned is
// that of the last attempt, or EHOSTUNREACH when the list was empty.
Result<TcpSocket> TcpSocket::connect(std::string_view host, std::uint16_t port,
                                     std::uint32_t timeout_ms, std::uint16_t local_port) {
  if (host.empty()) return make_error("no host to connect to", EINVAL);
  if (port == 0) return make_error("no port to connect to", EINVAL);
  const std::string target = std::string(host) + ":" + std::to_string(port);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  AddressList addresses;
  if (auto r = resolve(host, port, 0, addresses); !r) return r.error();
  Error last = make_error("no address for " + std::string(host), EHOSTUNREACH);
  for (const addrinfo* a = addresses.first(); a != nullptr; a = a->ai_next) {
    auto socket = connect_one(*a, local_port, deadline, target);
    if (socket) return std::move(socket).value();
    last = socket.error();
    if (last.code == ETIMEDOUT) break;
  }
  return last;
}

// Leaves the source with fd_ -1, so its destructor closes nothing.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), connecting_(std::exchange(other.connecting_, false)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    // Closes this socket's own descriptor before taking the other's.
    close();
    fd_ = std::exchange(other.fd_, -1);
    connecting_ = std::exchange(other.connecting_, false);
  }
  return *this;
}

// Unlike the sockets from connect_one, this one is blocking and IPv4 only, which matches bind and
// connect_step since both build sockaddr_in addresses.
Result<TcpSocket> TcpSocket::create() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return system_error("cannot create a socket", errno);
  return TcpSocket(fd);
}

Status TcpSocket::bind(std::string_view address, std::uint16_t port) {
  if (fd_ < 0) return make_error("socket is not open", EBADF);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  const std::string text(address);
  if (!text.empty() && ::inet_pton(AF_INET, text.c_str(), &local.sin_addr) != 1) {
    return make_error("not an own address: " + text, EINVAL);
  }
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    return system_error("cannot use " + (text.empty() ? std::string("any address") : text) + ":" +
                            std::to_string(port),
                        errno);
  }
  return {};
}

Status TcpSocket::set_non_blocking() {
  if (fd_ < 0) return make_error("socket is not open", EBADF);
  const int flags = ::fcntl(fd_, F_GETFL);
  // The flags are read first so that O_NONBLOCK is added to them rather than replacing them.
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
    return system_error("cannot make the socket non-blocking", errno);
  }
  return {};
}

Status TcpSocket::set_abortive_close() {
  if (fd_ < 0) return make_error("socket is not open", EBADF);
  // Linger on with a zero time makes close drop unsent data and reset the connection instead of
  // closing it normally.
  const linger abortive{1, 0};
  if (::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive) != 0) {
    return system_error("cannot set the socket's close", errno);
  }
  return {};
}

// Returns true once connected, false when wait_ms passes with the connect still in progress, and
// an error otherwise. The first call resolves host as an IPv4 literal, or else through
// first_ipv4_address, and starts the connect. While connecting_ is set, later calls skip all that
// and only wait again, so their host and port serve only the error text.
Result<bool> TcpSocket::connect_step(std::string_view host, std::uint16_t port,
                                     std::uint32_t wait_ms) {
  if (fd_ < 0) return make_error("socket is not open", EBADF);
  const std::string target = std::string(host) + ":" + std::to_string(port);
  if (!connecting_) {
    sockaddr_in unit{};
    unit.sin_family = AF_INET;
    unit.sin_port = htons(port);
    const std::string text(host);
    if (::inet_pton(AF_INET, text.c_str(), &unit.sin_addr) != 1) {
      const std::optional<std::string> address = first_ipv4_address(text);
      if (!address || ::inet_pton(AF_INET, address->c_str(), &unit.sin_addr) != 1) {
        return make_error("no address for " + text, EHOSTUNREACH);
      }
    }
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&unit), sizeof unit) == 0) return true;
    if (errno != EINPROGRESS && errno != EINTR) {
      return system_error("cannot connect to " + target, errno);
    }
    connecting_ = true;
  }
  const int revents = io::wait_for(fd_, POLLOUT, wait_ms);
  if (revents < 0) return system_error("cannot connect to " + target, errno);
  if (revents == 0) return false;
  // The attempt has ended either way, so connecting_ is cleared before its outcome is read. After
  // a failure, the next call starts a new connect.
  connecting_ = false;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) return system_error("cannot connect to " + target, error);
  return true;
}

TcpSocket::~TcpSocket() {
  close();
}

// Calling it again does nothing, since fd_ is already -1.
void TcpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connecting_ = false;
}

// Sends until every byte is out. Each send is non-blocking, and when the buffer is full (EAGAIN)
// it waits up to timeout_ms for room. The timeout covers each wait, not the whole call, so a peer
// that keeps taking a little at a time can prolong it. MSG_NOSIGNAL turns a closed peer into EPIPE
// instead of SIGPIPE. Empty data succeeds at once.
Status TcpSocket::send_all(std::span<const std::byte> data, std::uint32_t timeout_ms) {
  if (fd_ < 0) return make_error("socket is not open", EBADF);
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n =
        ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE || errno == ECONNRESET)
      return make_error("the peer closed the connection", errno);
    if (errno != EAGAIN) return system_error("cannot send", errno);
    const int revents = io::wait_for(fd_, POLLOUT, timeout_ms);
    if (revents < 0) return system_error("cannot send", errno);
    if (revents == 0) {
      return make_error("the peer took no data for " + std::to_string(timeout_ms) + " ms",
                        ETIMEDOUT);
    }
  }
  return {};
}

Status TcpSocket::send_all(std::string_view text, std::uint32_t timeout_ms) {
  // Views the text as bytes without copying it.
  return send_all(std::as_bytes(std::span<const char>(text.data(), text.size())), timeout_ms);
}

// Waits up to timeout_ms for data, then reads once, up to the buffer's size, so one call may
// return fewer bytes than the buffer holds. An empty buffer returns an empty result without
// touching the socket. Expiry, or EAGAIN after readiness, sets timed_out. End of stream or a reset
// sets closed. Only other failures become errors.
Result<IoResult> TcpSocket::receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) {
  if (fd_ < 0) return make_error("socket is not open", EBADF);
  IoResult result;
  if (buffer.empty()) return result;
  const int revents = io::wait_for(fd_, POLLIN, timeout_ms);
  if (revents < 0) return system_error("cannot receive", errno);
  if (revents == 0) {
    result.timed_out = true;
    return result;
  }
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n > 0) {
      result.bytes = static_cast<std::size_t>(n);
    } else if (n == 0 || errno == ECONNRESET) {
      result.closed = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN) {
      result.timed_out = true;
    } else {
      return system_error("cannot receive", errno);
    }
    return result;
  }
}

// Peeks one byte without removing it, so data waiting for receive stays in place. Pending data, or
// nothing to read yet, means open. End of stream, any other error or a socket that is not open
// means closed.
bool TcpSocket::peer_closed() const {
  if (fd_ < 0) return true;
  std::byte next{};
  for (;;) {
    const ssize_t n = ::recv(fd_, &next, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return false;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    return errno != EAGAIN && errno != EWOULDBLOCK;
  }
}

// Gives an empty string when the socket is not open or has no peer.
std::string TcpSocket::peer_address() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return address_text(address);
}

std::uint16_t TcpSocket::peer_port() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return port_of(address);
}

// Reads the port bound to this end, for example the one the system chose for a connect made
// without local_port.
std::uint16_t TcpSocket::local_port() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return port_of(address);
}

Result<TcpListener> TcpListener::listen(std::string_view host, std::uint16_t port, int backlog) {
  AddressList addresses;
  if (host.empty()) {
    host = "0.0.0.0";
  }
  if (auto r = resolve(host, port, AI_PASSIVE, addresses); !r) return r.error();
  const addrinfo* a = addresses.first();
  if (a == nullptr) return make_error("no address for " + std::string(host), EHOSTUNREACH);
  TcpListener listener;
  listener.fd_ = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
  // From here on, each early return closes the descriptor through the destructor of listener.
  if (listener.fd_ < 0) return system_error("cannot create a socket", errno);
  const int on = 1;
  ::setsockopt(listener.fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const std::string where = std::string(host) + ":" + std::to_string(port);
  if (::bind(listener.fd_, a->ai_addr, a->ai_addrlen) != 0)
    return system_error("cannot listen on " + where, errno);
  if (::listen(listener.fd_, backlog) != 0) return system_error("cannot listen on " + where, errno);
  return listener;
}

// Leaves the source with fd_ -1, so its destructor closes nothing.
TcpListener::TcpListener(TcpListener&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TcpListener::~TcpListener() {
  close();
}

void TcpListener::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Reads back the bound port, which is how a caller learns the port chosen when listen was given
// port 0.
std::uint16_t TcpListener::port() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return port_of(address);
}

// The deadline is fixed once, so each retry after a lost connection only waits for the time that
// is left. An accepted socket is non-blocking and close-on-exec.
Result<TcpSocket> TcpListener::accept(std::uint32_t timeout_ms) {
  if (fd_ < 0) return make_error("not listening", EBADF);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const int revents = io::wait_for(fd_, POLLIN, ms_left(deadline));
    if (revents < 0) return system_error("cannot accept", errno);
    if (revents == 0) {
      return make_error("no connection within " + std::to_string(timeout_ms) + " ms", ETIMEDOUT);
    }
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return TcpSocket(fd);
    // A client that gave up between poll and accept is no reason to stop.
    if (errno != EAGAIN && errno != ECONNABORTED && errno != EINTR) {
      return system_error("cannot accept", errno);
    }
  }
}

// Never waits. An empty optional means nothing was queued, which keeps "no connection yet" apart
// from failure. An aborted or interrupted accept is retried at once.
Result<std::optional<TcpSocket>> TcpListener::try_accept() {
  if (fd_ < 0) return make_error("not listening", EBADF);
  for (;;) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return std::optional<TcpSocket>(TcpSocket(fd));
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<TcpSocket>();
    return system_error("cannot accept", errno);
  }
}

}  // namespace platform

namespace platform {

// Ends both directions of the connection without closing the descriptor, which stays with its
// owner. A negative handle is ignored.
void shut_down_connection(int handle) {
  if (handle >= 0) ::shutdown(handle, SHUT_RDWR);
}

Result<std::string> host_name() {
  char name[256] = {};
  // Passing one byte less than the zeroed buffer keeps the name terminated even if gethostname
  // truncates it.
  if (::gethostname(name, sizeof name - 1) != 0) return system_error("gethostname", errno);
  return std::string(name);
}

// Asks for IPv4 results only and returns the first one as dotted text. An empty host or a failed
// lookup gives nullopt, and connect_step then reports EHOSTUNREACH.
std::optional<std::string> first_ipv4_address(std::string_view host) {
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  AddressList list;
  const std::string host_text(host);
  if (::getaddrinfo(host_text.c_str(), nullptr, &hints, list.out()) != 0) return std::nullopt;
  for (const addrinfo* entry = list.first(); entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) return text;
  }
  return std::nullopt;
}

}  // namespace platform
