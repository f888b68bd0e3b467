/*
 * Tests the TCP wrappers TcpListener and TcpSocket over the loopback address, and the lookups
 * host_name and first_ipv4_address. Listeners bind port 0 so the system picks a port, read back
 * through port(), and clients connect to it with a time-out in milliseconds. Results and Statuses
 * convert to bool and carry an errno-style code, which the tests use to tell a time-out
 * (ETIMEDOUT) from a refusal (ECONNREFUSED). The LineSocket tests build a socket step by step with
 * create, bind, set_non_blocking, set_abortive_close and repeated connect_step, and the Listener
 * test polls try_accept.
 */
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "testsupport/ports.h"
#include "testsupport/wait.h"

using namespace platform;
using testsupport::free_port;

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// Gathers up to want bytes over repeated receives and stops early when a receive fails or reports
// zero bytes, so a short result means the data did not all arrive in time.
std::string receive_text(TcpSocket& socket, std::size_t want, std::uint32_t timeout_ms = 2000) {
  std::string got;
  std::byte buffer[4096];
  while (got.size() < want) {
    auto r = socket.receive(buffer, timeout_ms);
    if (!r || r->bytes == 0) break;
    got.append(reinterpret_cast<const char*>(buffer), r->bytes);
  }
  return got;
}

TEST(Socket, ConnectAcceptAndTalkBothWays) {
  auto listener = TcpListener::listen(kLoopback, 0);
  ASSERT_TRUE(listener) << listener.error().message;
  ASSERT_NE(listener->port(), 0);

  auto client = TcpSocket::connect(kLoopback, listener->port(), 2000);
  ASSERT_TRUE(client) << client.error().message;
  auto server = listener->accept(2000);
  ASSERT_TRUE(server) << server.error().message;

  EXPECT_EQ(server->peer_address(), kLoopback);
  // Both ends must agree on one connection: the server's peer port is the client's local port, and
  // the client's peer port is the listener's port.
  EXPECT_EQ(server->peer_port(), client->local_port());
  EXPECT_EQ(client->peer_port(), listener->port());

  ASSERT_TRUE(client->send_all("%01#RCSX0000**\r", 2000));
  EXPECT_EQ(receive_text(*server, 15), "%01#RCSX0000**\r");

  // More than the socket buffers hold at once, answered from another process.
  const std::string big(1 << 20, 'x');
  // The child reads through its copy of the accepted socket while the parent's send_all runs, and
  // exits 0 only if all 1048576 bytes match.
  testsupport::Child reader([&] { return receive_text(*server, big.size()) == big ? 0 : 1; });
  ASSERT_TRUE(client->send_all(big, 5000));
  EXPECT_EQ(reader.wait(10000), 0);
}

TEST(Socket, TimeOutsAreToldApartFromAClosedPeer) {
  auto listener = TcpListener::listen(kLoopback, 0);
  ASSERT_TRUE(listener);

  // With nobody connecting, accept gives up after 20 ms with ETIMEDOUT instead of blocking.
  auto none = listener->accept(20);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, ETIMEDOUT);

  auto client = TcpSocket::connect(kLoopback, listener->port(), 2000);
  ASSERT_TRUE(client);
  auto server = listener->accept(2000);
  ASSERT_TRUE(server);

  std::byte buffer[16];
  // A silent peer gives a successful receive flagged timed_out and not closed, so callers can tell
  // waiting apart from an ended connection.
  auto quiet = server->receive(buffer, 20);
  ASSERT_TRUE(quiet);
  EXPECT_TRUE(quiet->timed_out);
  EXPECT_FALSE(quiet->closed);

  ASSERT_TRUE(client->send_all("last", 1000));
  client->close();
  EXPECT_EQ(receive_text(*server, 4), "last");
  // Once the data sent before the close has been read, the next receive reports closed, not
  // timed_out.
  auto closed = server->receive(buffer, 2000);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->closed);
  EXPECT_FALSE(closed->timed_out);

  // Sending to a peer that is gone fails; it never kills the process.
  Status sent;
  // A default Status counts as success, so the loop starts; the first sends after the peer closed
  // may still succeed, so up to 50 are tried, stopping at the first failure.
  for (int i = 0; i < 50 && sent; ++i) sent = server->send_all("are you there?", 1000);
  EXPECT_FALSE(sent);
}

TEST(Socket, ConnectFailuresAreClear) {
  // free_port gives a port nobody listens on, so the connect must be refused with ECONNREFUSED.
  auto refused = TcpSocket::connect(kLoopback, free_port(), 2000);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, ECONNREFUSED);

  EXPECT_FALSE(TcpSocket::connect("", 80, 100));

  // A listener whose queue is full answers no more connections: the
  // connect runs into its time-out.
  auto listener = TcpListener::listen(kLoopback, 0, 0);
  ASSERT_TRUE(listener);
  std::vector<TcpSocket> queued;
  Error last;
  for (int i = 0; i < 8; ++i) {
    auto c = TcpSocket::connect(kLoopback, listener->port(), 100);
    if (!c) {
      last = c.error();
      break;
    }
    // Each accepted connect is kept open in queued so that it goes on taking its place in the
    // queue.
    queued.push_back(std::move(c).value());
  }
  EXPECT_EQ(last.code, ETIMEDOUT) << last.message;
}

TEST(Socket, ChosenLocalPortIsUsed) {
  auto listener = TcpListener::listen(kLoopback, 0);
  ASSERT_TRUE(listener);
  const std::uint16_t local = free_port();
  ASSERT_NE(local, 0);
  // The fourth argument makes the client connect from the chosen local port, which the server then
  // sees as the peer port.
  auto client = TcpSocket::connect(kLoopback, listener->port(), 2000, local);
  ASSERT_TRUE(client) << client.error().message;
  EXPECT_EQ(client->local_port(), local);
  auto server = listener->accept(2000);
  ASSERT_TRUE(server);
  EXPECT_EQ(server->peer_port(), local);

  // The same local port twice at once is refused with a clear error.
  auto second = TcpSocket::connect(kLoopback, listener->port(), 2000, local);
  EXPECT_FALSE(second);
}

// A line's socket, made step by step: bound to its own port, connected in
// short steps, closed with a reset that leaves its own port free at once.
TEST(LineSocket, BoundConnectedInStepsAndClosedAbortively) {
  auto listener = TcpListener::listen(kLoopback, 0);
  ASSERT_TRUE(listener);
  const std::uint16_t own = free_port();
  ASSERT_NE(own, 0);
  // Both rounds bind the same own port, so the second round's bind succeeds only if the first
  // round's abortive close left the port free at once.
  for (int round = 0; round < 2; ++round) {
    auto socket = TcpSocket::create();
    ASSERT_TRUE(socket) << socket.error().message;
    ASSERT_TRUE(socket->bind(kLoopback, own)) << round;
    ASSERT_TRUE(socket->set_non_blocking());
    ASSERT_TRUE(socket->set_abortive_close());
    bool connected = false;
    // connect_step gives true once connected and false while still under way, each step waiting up
    // to 100 ms; 100 steps bound the whole attempt.
    for (int step = 0; step < 100 && !connected; ++step) {
      auto r = socket->connect_step(kLoopback, listener->port(), 100);
      ASSERT_TRUE(r) << r.error().message;
      connected = *r;
    }
    ASSERT_TRUE(connected);
    auto server = listener->accept(2000);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->peer_port(), own);
    // The unit sees a reset, not an orderly end after which it could
    // still send; the own port is free for the next round at once.
    socket->close();
    std::byte buffer[16];
    auto r = server->receive(buffer, 2000);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->closed);
    // After the reset the server side can no longer send.
    EXPECT_FALSE(server->send_all("late", 1000));
  }
}

TEST(LineSocket, EachStepFailsClearly) {
  auto socket = TcpSocket::create();
  ASSERT_TRUE(socket);
  EXPECT_FALSE(socket->bind("Default", 0));
  EXPECT_FALSE(socket->bind("192.0.2.1", 0));  // not an address of this computer
  // Of the three binds, only the empty address with port 0 is accepted.
  ASSERT_TRUE(socket->bind("", 0));
  ASSERT_TRUE(socket->set_non_blocking());
  // Nobody listens: the attempt fails, at once or at the next step.
  Result<bool> r = false;
  // The loop goes on while steps succeed without connecting; it ends on the first error, which
  // must be ECONNREFUSED, or after 100 steps.
  for (int step = 0; step < 100 && r && !*r; ++step) {
    r = socket->connect_step(kLoopback, free_port(), 100);
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, ECONNREFUSED);

  // A default-constructed socket holds nothing, so bind and connect_step on it both fail.
  TcpSocket closed;
  EXPECT_FALSE(closed.bind("", 0));
  EXPECT_FALSE(closed.connect_step(kLoopback, 80, 0));
}

TEST(LineSocket, ConnectToAFullQueueStaysUnderWay) {
  auto listener = TcpListener::listen(kLoopback, 0, 0);
  ASSERT_TRUE(listener);
  std::vector<TcpSocket> queued;
  for (int i = 0; i < 8; ++i) {
    auto c = TcpSocket::connect(kLoopback, listener->port(), 100);
    if (!c) break;
    queued.push_back(std::move(c).value());
  }
  auto socket = TcpSocket::create();
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->set_non_blocking());
  // With the queue filled by up to 8 connects, every 20 ms step reports false, still under way,
  // and never an error.
  for (int step = 0; step < 3; ++step) {
    auto r = socket->connect_step(kLoopback, listener->port(), 20);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_FALSE(*r) << step;
  }
}

TEST(Listener, TakesWaitingConnectionsWithoutWaiting) {
  auto listener = TcpListener::listen(kLoopback, 0);
  ASSERT_TRUE(listener);
  // An empty queue is a success holding an empty optional; an error is kept for failure, as on the
  // default-constructed listener below.
  auto none = listener->try_accept();
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  auto client = TcpSocket::connect(kLoopback, listener->port(), 2000);
  ASSERT_TRUE(client);
  std::optional<TcpSocket> taken;
  // The connection may not be waiting yet right after connect returns, so try_accept is polled
  // until it yields a socket.
  ASSERT_TRUE(testsupport::eventually([&] {
    auto r = listener->try_accept();
    if (r && r->has_value()) taken = std::move(**r);
    return taken.has_value();
  }));
  EXPECT_EQ(taken->peer_port(), client->local_port());

  TcpListener closed;
  EXPECT_FALSE(closed.try_accept());
}

TEST(Socket, OwnAddressOfAHostName) {
  auto name = host_name();
  ASSERT_TRUE(name);
  EXPECT_FALSE(name->empty());
  // A dotted address comes back unchanged, and an empty name yields no address.
  EXPECT_EQ(first_ipv4_address("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(first_ipv4_address(""), std::nullopt);
}

}  // namespace
