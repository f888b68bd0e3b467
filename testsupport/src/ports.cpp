#include "testsupport/ports.h"

#include "platform/socket.h"

namespace testsupport {

std::uint16_t free_port() {
  auto listener = platform::TcpListener::listen("127.0.0.1", 0);
  return listener ? listener->port() : 0;
}

}  // namespace testsupport
