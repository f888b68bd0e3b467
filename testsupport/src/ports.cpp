/*
 * Finds free loopback ports and checks which process listens on a port, using the kernel's /proc
 * tables. listens_on matches the inodes of sockets listening on the port against the socket links
 * under /proc/<pid>/fd.
 */
#include "testsupport/ports.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/socket.h"

namespace testsupport {

std::uint16_t free_port() {
  // Port 0 lets the kernel choose; the listener closes on return, so the port is free only at that
  // moment, and 0 means the listen failed.
  auto listener = platform::TcpListener::listen("127.0.0.1", 0);
  return listener ? listener->port() : 0;
}

namespace {

// The inodes of the sockets listening on `port` (any address), from the
// kernel's TCP table.
std::set<std::string> listening_inodes(std::uint16_t port) {
  std::set<std::string> inodes;
  char wanted[8];
  // The tables show ports as four upper-case hex digits after ':', e.g. port 8080 as ":1F90";
  // matching the end of the local address covers both IPv4 and IPv6.
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      words >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      // 0A is the kernel's code for the TCP LISTEN state.
      constexpr const char* kListen = "0A";
      if (state == kListen && local.ends_with(wanted)) inodes.insert(inode);
    }
  }
  return inodes;
}

}  // namespace

bool listens_on(int pid, std::uint16_t port) {
  const std::set<std::string> inodes = listening_inodes(port);
  if (inodes.empty()) return false;
  std::error_code ec;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (std::filesystem::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string target = std::filesystem::read_symlink(it->path(), ec).string();
    if (ec) continue;
    // Socket links read "socket:[12345]"; cutting 8 leading characters and 1 trailing one leaves
    // the inode.
    if (target.starts_with("socket:[") && inodes.contains(target.substr(8, target.size() - 9))) return true;
  }
  return false;
}

}  // namespace testsupport
