// TCP client and server sockets with time-outs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/result.h"
#include "platform/serial.h"  // IoResult

namespace platform {

class PLATFORM_API TcpSocket {
 public:
  // `local_port` 0 lets the system choose the computer's own port.
  static Result<TcpSocket> connect(std::string_view host, std::uint16_t port,
                                   std::uint32_t timeout_ms, std::uint16_t local_port = 0);

  // A line's socket is made step by step, so that the caller can tell which
  // step failed, and connected in steps of a bounded wait, so that it can
  // show progress and be cancelled between them:
  //   create, bind, set_non_blocking, set_abortive_close, connect_step...
  // An IPv4 TCP socket, not connected yet.
  static Result<TcpSocket> create();
  // The computer's own address (dotted text; empty: any) and port (0: any).
  Status bind(std::string_view address, std::uint16_t port);
  Status set_non_blocking();
  // Closing sends a reset instead of the orderly end, and leaves nothing
  // behind that keeps the own port taken, so that a line bound to a fixed
  // port can connect again at once.
  Status set_abortive_close();
  // The first call starts connecting to `host`:`port`; each call waits at
  // most `wait_ms` for the connection: true once it is up, false while it
  // is still under way, an error when it failed.
  Result<bool> connect_step(std::string_view host, std::uint16_t port, std::uint32_t wait_ms);

  TcpSocket() = default;
  explicit TcpSocket(int fd) : fd_(fd) {}
  TcpSocket(TcpSocket&&) noexcept;
  TcpSocket& operator=(TcpSocket&&) noexcept;
  ~TcpSocket();

  bool is_open() const { return fd_ >= 0; }
  // Sends everything or fails (time-out per blocked wait).
  Status send_all(std::span<const std::byte> data, std::uint32_t timeout_ms);
  Status send_all(std::string_view text, std::uint32_t timeout_ms);
  Result<IoResult> receive(std::span<std::byte> buffer, std::uint32_t timeout_ms);
  // True when the peer has closed its end (or reset it) and nothing it sent
  // before is left to read, or the socket is not open; reads nothing and
  // does not wait.
  bool peer_closed() const;
  std::string peer_address() const;
  std::uint16_t peer_port() const;
  std::uint16_t local_port() const;
  int native_handle() const { return fd_; }
  void close();

 private:
  int fd_ = -1;
  bool connecting_ = false;
};

class PLATFORM_API TcpListener {
 public:
  // `port` 0 picks a free port; see port().
  static Result<TcpListener> listen(std::string_view host, std::uint16_t port, int backlog = 8);

  TcpListener() = default;
  TcpListener(TcpListener&&) noexcept;
  TcpListener& operator=(TcpListener&&) noexcept;
  ~TcpListener();

  std::uint16_t port() const;
  // Times out with an error whose code is ETIMEDOUT.
  Result<TcpSocket> accept(std::uint32_t timeout_ms);
  // A connection that waits to be accepted, without waiting for one:
  // nullopt when none waits.
  Result<std::optional<TcpSocket>> try_accept();
  int native_handle() const { return fd_; }
  void close();

 private:
  int fd_ = -1;
};

// Ends a connection that another library owns and keeps open: every later
// read or write on it fails at once (so a goodbye it would wait for an
// answer to goes unanswered at once), and the handle stays for its owner
// to close.
PLATFORM_API void shut_down_connection(int handle);

// This computer's host name; an error when the system cannot give it.
PLATFORM_API Result<std::string> host_name();

// The first IPv4 address that `host` resolves to, written "a.b.c.d";
// nullopt when the name has no IPv4 address.
PLATFORM_API std::optional<std::string> first_ipv4_address(std::string_view host);

}  // namespace platform
