/*
 * Handles Unix-domain stream sockets on a file-system path. A listener binds the path and accepts
 * with a time-out through io::wait_for, and it removes its socket file when it closes or is
 * destroyed. A client side connects without waiting. Both sides hand out connected descriptors
 * wrapped as TcpSocket.
 */
#include "platform/local_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "io_wait.h"

namespace platform {
namespace {

// The path and its terminating NUL must both fit in sun_path, so a path of sizeof sun_path bytes
// or more is refused, and so is an empty one.
Result<sockaddr_un> address_of(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().empty() || path.native().size() >= sizeof address.sun_path) {
    return make_error("unusable socket path: " + path.string(), ENAMETOOLONG);
  }
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  return address;
}

Error socket_error(const std::string& what, int code) {
  return make_error(what + ": " + std::strerror(code), code);
}

}  // namespace

Result<LocalListener> LocalListener::listen(const std::filesystem::path& path, int backlog) {
  auto address = address_of(path);
  if (!address) return address.error();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return socket_error("cannot make a socket", errno);
  ::unlink(path.c_str());
  // Any file left at the path by an earlier listener has just been unlinked, because bind would
  // otherwise fail on the existing path.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(fd, backlog) != 0) {
    // errno is saved before close can change it.
    const int code = errno;
    ::close(fd);
    return socket_error("cannot listen on " + path.string(), code);
  }
  LocalListener listener;
  listener.fd_ = fd;
  listener.path_ = path;
  return listener;
}

LocalListener::LocalListener(LocalListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

LocalListener& LocalListener::operator=(LocalListener&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

LocalListener::~LocalListener() { close(); }

// Polls first, so that the time-out bounds the wait, and accept4 is then called only once a
// connection is pending.
Result<TcpSocket> LocalListener::accept(std::uint32_t timeout_ms) {
  if (fd_ < 0) return make_error("listener is not open", EBADF);
  const int revents = io::wait_for(fd_, POLLIN, timeout_ms);
  if (revents < 0) return socket_error("cannot accept", errno);
  if (revents == 0) return make_error("no connection came", ETIMEDOUT);
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return socket_error("cannot accept", errno);
  return TcpSocket(fd);
}

// Does nothing once fd_ is -1. This way a moved-from listener neither closes the descriptor nor
// unlinks the path that its new owner still uses.
void LocalListener::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(path_.c_str());
}

Result<TcpSocket> connect_local(const std::filesystem::path& path) {
  auto address = address_of(path);
  if (!address) return address.error();
  // Non-blocking, so that the connect completes or fails at once (a full
  // queue is refused with EAGAIN rather than waited on); the socket's sends
  // and receives wait on their own.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return socket_error("cannot make a socket", errno);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    const int code = errno;
    ::close(fd);
    return socket_error("cannot connect to " + path.string(), code);
  }
  return TcpSocket(fd);
}

}  // namespace platform
