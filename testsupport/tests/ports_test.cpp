// A server started on a port another test's server took meanwhile must not
// be taken for up: the port answers, but not through a socket of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/process.h"
#include "platform/socket.h"
#include "testsupport/ports.h"

namespace {

TEST(Ports, ListensOnTellsTheProcessThatHoldsTheListeningSocket) {
  auto listener = platform::TcpListener::listen("127.0.0.1", 0);
  ASSERT_TRUE(listener);
  const std::uint16_t port = listener->port();
  auto other = platform::Process::start("/bin/sleep", {"60"}, {});
  ASSERT_TRUE(other);

  EXPECT_TRUE(testsupport::listens_on(::getpid(), port));
  EXPECT_FALSE(testsupport::listens_on(other->pid(), port)) << "the port answers, but not through this process";
  EXPECT_FALSE(testsupport::listens_on(::getpid(), testsupport::free_port()));
  other->kill();
}

}  // namespace
