// Stream sockets named by a path, for peers on this computer. A connected
// one is a TcpSocket: its sends and receives serve any stream socket.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/export.h"
#include "platform/result.h"
#include "platform/socket.h"

namespace platform {

class PLATFORM_API LocalListener {
 public:
  // Listens on `path`; a file left there by an earlier listener is replaced.
  static Result<LocalListener> listen(const std::filesystem::path& path, int backlog = 8);

  LocalListener() = default;
  LocalListener(LocalListener&&) noexcept;
  LocalListener& operator=(LocalListener&&) noexcept;
  ~LocalListener();  // closes and removes the path

  // Times out with an error whose code is ETIMEDOUT.
  Result<TcpSocket> accept(std::uint32_t timeout_ms);
  bool is_open() const { return fd_ >= 0; }
  void close();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// Connects to the listener on `path`; fails at once when none listens.
PLATFORM_API Result<TcpSocket> connect_local(const std::filesystem::path& path);

}  // namespace platform
