// A PC side for the front-end tests: sends frames over a serial port or a
// TCP socket and reads replies up to their CR.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "pc_side.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/socket.h"

namespace plcsim_test {

template <typename Line>
class LineClient {
 public:
  explicit LineClient(Line line) : line_(std::move(line)) {}
  Line& line() { return line_; }

  void send_raw(std::string_view bytes) {
    if constexpr (std::is_same_v<Line, platform::TcpSocket>) {
      ASSERT_TRUE(line_.send_all(bytes, 2000).ok());
    } else {
      ASSERT_TRUE(line_.write(bytes).ok());
    }
  }
  void send(std::string_view text) { send_raw(pc_frame(text)); }

  // Bytes up to and including the first CR; nullopt when nothing complete
  // came within `timeout_ms`. Bytes after the CR stay for the next call.
  std::optional<std::string> reply(std::uint32_t timeout_ms = 2000) {
    std::uint32_t began = platform::tick_count();
    for (;;) {
      std::size_t cr = pending_.find('\r');
      if (cr != std::string::npos) {
        std::string r = pending_.substr(0, cr + 1);
        pending_.erase(0, cr + 1);
        return r;
      }
      std::uint32_t spent = platform::ticks_since(began);
      if (spent >= timeout_ms || !read_more(timeout_ms - spent)) return std::nullopt;
    }
  }

  // Waits until at least `count` bytes have come, false when they did not
  // within `timeout_ms`; they stay for reply() and leftover().
  bool at_least(std::size_t count, std::uint32_t timeout_ms = 2000) {
    std::uint32_t began = platform::tick_count();
    while (pending_.size() < count) {
      std::uint32_t spent = platform::ticks_since(began);
      if (spent >= timeout_ms || !read_more(timeout_ms - spent)) return false;
    }
    return true;
  }

  std::optional<std::string> ask(std::string_view text, std::uint32_t timeout_ms = 2000) {
    send(text);
    return reply(timeout_ms);
  }

  // Whatever arrived and was not taken by reply().
  std::string leftover() const { return pending_; }
  bool closed() const { return closed_; }

 private:
  // One read of what has come within `timeout_ms` into pending_; false once
  // the line has failed or closed.
  bool read_more(std::uint32_t timeout_ms) {
    char buffer[4096];
    auto span = std::as_writable_bytes(std::span(buffer));
    platform::Result<platform::IoResult> got = [&] {
      if constexpr (std::is_same_v<Line, platform::TcpSocket>) {
        return line_.receive(span, timeout_ms);
      } else {
        return line_.read(span, timeout_ms);
      }
    }();
    if (!got || got->closed) {
      closed_ = true;
      return false;
    }
    pending_.append(buffer, got->bytes);
    return true;
  }

  Line line_;
  std::string pending_;
  bool closed_ = false;
};

inline platform::SerialPort open_serial(const std::filesystem::path& path, std::uint32_t baud = 9600) {
  auto port = platform::SerialPort::open_path(path);
  EXPECT_TRUE(port.ok()) << (port.ok() ? "" : port.error().message);
  if (!port.ok()) return {};
  platform::SerialSettings settings;
  settings.baud = baud;
  settings.parity = platform::Parity::odd;
  EXPECT_TRUE(port->configure(settings).ok());
  return std::move(*port);
}

inline platform::TcpSocket connect_tcp(std::uint16_t port) {
  auto socket = platform::TcpSocket::connect("127.0.0.1", port, 2000);
  EXPECT_TRUE(socket.ok()) << (socket.ok() ? "" : socket.error().message);
  return socket.ok() ? std::move(*socket) : platform::TcpSocket();
}

}  // namespace plcsim_test
