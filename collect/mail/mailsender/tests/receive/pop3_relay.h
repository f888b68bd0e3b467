// A loopback relay between the mail manager and a plain-text POP3 server
// that breaks the conversation where a test wants it: within the answer
// to RETR, right after the answer to DELE, or by holding DELE back (the
// mail manager then waits at the point between its ledger and the
// deletion). Once it has broken one conversation it passes the next ones
// through unchanged. Every wait is bounded by short polls and the relay's
// end.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace mailsender_test {

enum class RelayBreak { in_retr, after_dele, hold_dele };

class Pop3Relay {
 public:
  Pop3Relay(std::uint16_t server_port, RelayBreak how) : server_port_(server_port), how_(how) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~Pop3Relay() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  std::uint16_t port() const { return port_; }
  // True once the break happened (for hold_dele: DELE arrived and is held).
  bool broke() const { return broke_; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      relay(client);
      ::close(client);
    }
  }

  void relay(int client) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server_port_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(server);
      return;
    }
    const bool breaking = !broke_;
    std::string commands;   // what the client sent, for the command under way
    bool after = false;     // the command to break at was sent
    std::size_t answered = 0;
    char buffer[4096];
    while (!stop_) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(p, 2, 50) <= 0) continue;
      if (p[0].revents != 0) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        commands.append(buffer, static_cast<std::size_t>(n));
        const std::string verb = how_ == RelayBreak::in_retr ? "RETR " : "DELE ";
        if (breaking && !after && commands.find(verb) != std::string::npos) {
          after = true;
          if (how_ == RelayBreak::hold_dele) {
            broke_ = true;
            // The command never reaches the server; the client waits.
            while (!stop_) {
              pollfd c{client, POLLIN, 0};
              if (::poll(&c, 1, 50) > 0 && ::read(client, buffer, sizeof buffer) <= 0) break;
            }
            break;
          }
        }
        if (commands.size() > 4096) commands.erase(0, commands.size() - 16);
        if (::write(server, buffer, static_cast<std::size_t>(n)) != n) break;
      }
      if (p[1].revents != 0) {
        const ssize_t n = ::read(server, buffer, sizeof buffer);
        if (n <= 0) break;
        std::size_t forward = static_cast<std::size_t>(n);
        bool cut = false;
        if (breaking && after && how_ == RelayBreak::in_retr) {
          // The status line and a little of the message, then nothing.
          forward = std::min<std::size_t>(forward, 40 - std::min<std::size_t>(answered, 40));
          answered += forward;
          cut = answered >= 40;
        } else if (breaking && after && how_ == RelayBreak::after_dele) {
          const std::string_view reply(buffer, forward);
          const std::size_t end = reply.find("\r\n");
          if (end != std::string_view::npos) {
            forward = end + 2;
            cut = true;
          }
        }
        if (forward > 0 && ::write(client, buffer, forward) != static_cast<ssize_t>(forward)) break;
        if (cut) {
          broke_ = true;
          break;
        }
      }
    }
    ::close(server);
  }

  std::uint16_t server_port_;
  RelayBreak how_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> broke_{false};
  std::thread thread_;
};

}  // namespace mailsender_test
