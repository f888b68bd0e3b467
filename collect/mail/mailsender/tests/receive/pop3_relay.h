// A loopback relay between the mail manager and a plain-text POP3 server
// that breaks the conversation where a test wants it: within the answer
// to RETR, right after the answer to DELE, or by holding DELE back (the
// mail manager then waits at the point between its ledger and the
// deletion). Once it has broken one conversation it passes the next ones
// through unchanged. Every wait also ends with the relay.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>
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
    ::pipe2(stop_, O_CLOEXEC);
    thread_ = std::thread([this] { serve(); });
  }
  ~Pop3Relay() {
    (void)!::write(stop_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }

  std::uint16_t port() const { return port_; }
  // True once the break happened (for hold_dele: DELE arrived and is held).
  bool broke() const { return broke_; }

 private:
  // Waits until one of `fds` can be read; false once the relay ends.
  bool wait_readable(std::initializer_list<pollfd*> fds) const {
    pollfd p[3];
    nfds_t n = 0;
    p[n++] = {stop_[0], POLLIN, 0};
    for (pollfd* fd : fds) p[n++] = {fd->fd, POLLIN, 0};
    while (::poll(p, n, -1) < 0) {
      if (errno != EINTR) return false;
    }
    if (p[0].revents != 0) return false;
    n = 1;
    for (pollfd* fd : fds) fd->revents = p[n++].revents;
    return true;
  }

  void serve() {
    pollfd listening{listener_, POLLIN, 0};
    while (wait_readable({&listening})) {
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
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (wait_readable({&p[0], &p[1]})) {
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
            pollfd c{client, POLLIN, 0};
            while (wait_readable({&c}) && ::read(client, buffer, sizeof buffer) > 0) {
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
  int stop_[2] = {-1, -1};  // written once when the relay ends
  std::atomic<bool> broke_{false};
  std::thread thread_;
};

}  // namespace mailsender_test
