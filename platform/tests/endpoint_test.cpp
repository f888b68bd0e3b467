/*
 * Tests message endpoints that cross process boundaries: publishing and finding them by name,
 * sends that wait for an answer, posts that do not wait, copied data blocks, the liveness of ids,
 * and refused requests. Most tests run a server in a Child process that publishes an endpoint and
 * reports its id to the parent as eight hex digits over a Pipe. The parent then talks to that id
 * with send_message, post_message, send_copy_data or post_copy_data. A server's handler runs from
 * its EventLoop's dispatch, and the handler's return value is the answer the sender gets. Test
 * servers end on kMsgClose, kMsgDieNow or a kill.
 */
#include "platform/endpoint.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../src/endpoint_wire.h"
#include "platform/event_loop.h"
#include "platform/names.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testsupport::Child;
using testsupport::Pipe;

constexpr std::size_t kRecordSize = 9369;  // the request record of the communication layer
// Test-only message numbers above kMsgUser, understood by test_handler.
constexpr std::uint32_t kMsgDieNow = kMsgUser + 1;
constexpr std::uint32_t kMsgSlow = kMsgUser + 2;
constexpr std::uint32_t kMsgEcho = kMsgUser + 3;

// Sends the id as exactly eight lower-case hex digits. snprintf needs the ninth byte for its
// terminating zero, which is not sent; for example, id 0x1a2b goes out as 00001a2b.
void send_id(Pipe& pipe, EndpointId id) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", id);
  for (int i = 0; i < 8; ++i) pipe.send(text[i]);
}

// Waits up to 10 s for each digit, so a server that dies or never publishes gives nullopt instead
// of a hang.
std::optional<EndpointId> receive_id(Pipe& pipe) {
  std::string text;
  for (int i = 0; i < 8; ++i) {
    auto c = pipe.receive(10000);
    if (!c) return std::nullopt;
    text += *c;
  }
  // Parses all eight digits as base 16, so 00001a2b gives 0x1a2b.
  return static_cast<EndpointId>(std::stoul(text, nullptr, 16));
}

// Deterministic bytes that vary with position and seed. i*31 repeats every 256 bytes, and the i>>8
// term shifts each later block by one. With seed 0 the data starts 0, 31, 62.
std::vector<std::byte> pattern(std::size_t size, unsigned seed) {
  std::vector<std::byte> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::byte>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
  return data;
}

// Multiplies by 131 and adds each byte, wrapping modulo 2^32, then clears the top bit so the
// result is a non-negative int32. Byte order matters: {1,2} gives 133, but {2,1} gives 263.
std::int32_t checksum(std::span<const std::byte> data) {
  std::uint32_t sum = 0;
  for (std::byte b : data) sum = sum * 131 + static_cast<std::uint32_t>(b);
  return static_cast<std::int32_t>(sum & 0x7FFFFFFF);
}

// The answer a test server gives to a copied block: depends on every byte,
// the data word and the sender.
std::int32_t expected_answer(std::span<const std::byte> data, std::uint32_t kind, EndpointId sender) {
  // XORs in kind and sender so that a wrong data_kind or wparam shows. Kind 10 and sender 0x1234
  // (4660) give 10*1000 + 660 = 10660.
  return checksum(data) ^ static_cast<std::int32_t>(kind * 1000 + sender % 1000);
}

// The server side used by most tests: answers copied blocks with
// expected_answer, kMsgEcho with lparam, dies on kMsgDieNow and quits on
// kMsgClose. Reports posted messages' lparam as a character through `posted`.
// kMsgSlow reports 's' through `posted` and is answered (with lparam) only
// once the test opens `gate`, so a test knows the request is being served.
Endpoint::Handler test_handler(EventLoop& loop, Pipe* posted = nullptr, Pipe* gate = nullptr) {
  // loop is captured by reference, so the EventLoop must outlive any endpoint that uses this
  // handler.
  return [&loop, posted, gate](const IncomingMessage& m) -> std::int32_t {
    if (m.posted) {
      // A posted message gets no answer back, so its lparam is reported through the pipe as one
      // character instead.
      if (posted != nullptr) posted->send(static_cast<char>(m.lparam));
      return 0;
    }
    switch (m.message) {
      case kMsgCopyData:
        // Each failed check answers its own negative number, -1 to -4, which shows the test which
        // check failed.
        if (!m.has_data) return -1;
        return expected_answer(m.data, m.data_kind, m.wparam);
      case kMsgEcho:
        return static_cast<std::int32_t>(m.lparam);
      case kMsgSlow:
        if (gate == nullptr) return -3;
        if (posted != nullptr) posted->send('s');
        // Blocks the serving thread for up to 30 s until the test sends on gate, so the request
        // stays in progress; if gate never opens it answers -4.
        if (!gate->receive(30000)) return -4;
        return static_cast<std::int32_t>(m.lparam);
      case kMsgDieNow:
        // _exit ends the process without answering or running destructors, so the sender loses the
        // connection in mid-request.
        _exit(0);
      case kMsgClose:
        loop.quit();
        return 1;
      default:
        return -2;
    }
  };
}

// A child process that publishes `name`, reports its id and serves until
// told to close (or killed).
int serve_in_child(const std::string& name, Pipe& ready, Pipe* posted = nullptr,
                   Pipe* gate = nullptr) {
  // Exit code 10 tells the parent that publishing failed. Once it has sent the id, the child
  // serves until kMsgClose quits the loop.
  EventLoop loop;
  auto endpoint = Endpoint::publish(name, "TestClass", loop, test_handler(loop, posted, gate));
  if (!endpoint) return 10;
  send_id(ready, (*endpoint)->id());
  loop.run();
  return 0;
}

TEST(Endpoint, CopiedRecordReachesAnotherProcessIntactAndItsAnswerComesBack) {
  Pipe ready;
  const int parent_pid = ::getpid();
  Child server([&] {
    EventLoop loop;
    // This server also checks that sender_pid is the parent's pid and that the block has exactly
    // kRecordSize bytes. A plain message answers wparam + lparam, so 40 and 2 give 42.
    auto endpoint = Endpoint::publish("copy-server", "TestClass", loop, [&](const IncomingMessage& m) {
      if (m.sender_pid != static_cast<std::uint32_t>(parent_pid)) return -100;
      // kMsgClose quits the loop and then falls through to the plain answer, 0 + 0.
      if (m.message == kMsgClose) loop.quit();
      if (m.message != kMsgCopyData) return static_cast<std::int32_t>(m.wparam + m.lparam);
      if (!m.has_data || m.data.size() != kRecordSize) return -101;
      return expected_answer(m.data, m.data_kind, m.wparam);
    });
    if (!endpoint) return 10;
    send_id(ready, (*endpoint)->id());
    loop.run();
    return 0;
  });
  auto id = receive_id(ready);
  ASSERT_TRUE(id);
  ASSERT_NE(*id, 0u);
  // Finding the endpoint by name gives the same id that the server reported.
  EXPECT_EQ(find_endpoint("copy-server"), *id);

  // Three rounds vary the bytes, the kind and the sender, so an answer left over from an earlier
  // round would not match.
  for (unsigned round = 0; round < 3; ++round) {
    const auto record = pattern(kRecordSize, round);
    const std::uint32_t kind = 10 + round;
    const EndpointId sender = 0x1234 + round;
    auto answer = send_copy_data(*id, sender, kind, record);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(*answer, expected_answer(record, kind, sender)) << "round " << round;
  }
  auto plain = send_message(*id, kMsgUser, 40, 2);
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(*plain, 42);

  ASSERT_TRUE(send_message(*id, kMsgClose, 0, 0));
  // After a clean close the child's exit code is 0.
  EXPECT_EQ(server.wait(10000), 0);
}

TEST(Endpoint, SeveralClientProcessesAreServedOneAtATime) {
  EventLoop loop;
  int served = 0;
  bool overlapped = false;
  bool inside = false;
  // inside is set while the handler runs, so finding it already set means two requests were being
  // handled at once.
  auto endpoint = Endpoint::publish("busy-server", "", loop, [&](const IncomingMessage& m) -> std::int32_t {
    if (inside) overlapped = true;
    inside = true;
    ++served;
    std::int32_t answer = m.has_data ? expected_answer(m.data, m.data_kind, m.wparam) : -1;
    inside = false;
    return answer;
  });
  ASSERT_TRUE(endpoint) << endpoint.error().message;

  // 4 processes × 2 threads × 25 requests gives 200 requests to be answered.
  constexpr int kClients = 4;
  constexpr int kRequests = 25;
  std::vector<std::unique_ptr<Child>> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.push_back(std::make_unique<Child>([c] {
      const EndpointId to = find_endpoint("busy-server");
      if (to == 0) return 20;
      // Two threads per process share the cached connection.
      std::atomic<int> failures{0};
      auto work = [&](int thread) {
        for (int r = 0; r < kRequests; ++r) {
          const auto record = pattern(kRecordSize, static_cast<unsigned>(c * 1000 + thread * 100 + r));
          const std::uint32_t kind = static_cast<std::uint32_t>(c + 1);
          // The sender and kind are the client's index and index + 1, so an answer meant for
          // another client would not match.
          auto answer = send_copy_data(to, static_cast<EndpointId>(c), kind, record, 10000);
          if (!answer || *answer != expected_answer(record, kind, static_cast<EndpointId>(c))) ++failures;
        }
      };
      std::thread other(work, 1);
      work(0);
      other.join();
      // Exit code 21 reports any failed or wrong answer; 20 means the name was not found.
      return failures == 0 ? 0 : 21;
    }));
  }
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (served < kClients * kRequests * 2 && std::chrono::steady_clock::now() < end) loop.dispatch(10);
  EXPECT_EQ(served, kClients * kRequests * 2);
  EXPECT_FALSE(overlapped);
  for (auto& client : clients) EXPECT_EQ(client->wait(10000), 0);
}

TEST(Endpoint, KilledProcessIsFoundDeadAndItsNameCanBePublishedAgain) {
  Pipe ready;
  Child server([&] { return serve_in_child("Victim", ready); });
  auto id = receive_id(ready);
  ASSERT_TRUE(id);

  // Names and classes compare without regard to case.
  EXPECT_EQ(find_endpoint("VICTIM"), *id);
  EXPECT_EQ(find_endpoint("victim", "testclass"), *id);
  EXPECT_EQ(find_endpoint("victim", "OtherClass"), 0u);
  EXPECT_TRUE(endpoint_alive(*id));
  auto echo = send_message(*id, kMsgEcho, 0, 77);  // leaves a cached connection behind
  ASSERT_TRUE(echo) << echo.error().message;
  EXPECT_EQ(*echo, 77);

  EventLoop loop;
  // Publishing a name that is taken, even with different case, fails with EEXIST while its owner
  // lives.
  auto duplicate = Endpoint::publish("victim", "", loop, [](const IncomingMessage&) { return 0; });
  ASSERT_FALSE(duplicate) << "the name is taken while its owner lives";
  EXPECT_EQ(duplicate.error().code, EEXIST);

  server.kill();
  // The test expects wait to report the kill as 128 plus SIGKILL's number, 9.
  EXPECT_EQ(server.wait(10000), 128 + 9);

  EXPECT_FALSE(endpoint_alive(*id));
  EXPECT_EQ(find_endpoint("victim"), 0u);
  // Two attempts: the second checks that requests still fail once the cached connection's first
  // failure has been seen.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto r = send_message(*id, kMsgEcho, 0, 1);
    EXPECT_FALSE(r) << "attempt " << attempt;
    auto c = send_copy_data(*id, 0, 10, pattern(kRecordSize, 1));
    EXPECT_FALSE(c) << "attempt " << attempt;
  }
  EXPECT_FALSE(post_message(*id, kMsgUser, 0, 0));

  // Once its owner is dead, the name can be published by this process.
  auto again = Endpoint::publish("victim", "TestClass", loop, [](const IncomingMessage&) { return 5; });
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_NE((*again)->id(), 0u);
  EXPECT_EQ(find_endpoint("victim"), (*again)->id());
  EXPECT_TRUE(endpoint_alive((*again)->id()));
}

TEST(Endpoint, PeerDyingBeforeAnsweringGivesAnError) {
  Pipe ready;
  Child server([&] { return serve_in_child("dying", ready); });
  auto id = receive_id(ready);
  ASSERT_TRUE(id);
  auto r = send_message(*id, kMsgDieNow, 0, 0);  // no time-out: must not hang
  ASSERT_FALSE(r);
  // The handler's _exit drops the connection before any answer, which the sender reports as
  // ECONNRESET.
  EXPECT_EQ(r.error().code, ECONNRESET) << r.error().message;
  EXPECT_EQ(server.wait(10000), 0);
  EXPECT_FALSE(endpoint_alive(*id));
}

TEST(Endpoint, TimedOutRequestDoesNotMixUpTheNextAnswer) {
  Pipe ready;
  Pipe gate;
  Child server([&] { return serve_in_child("slow", ready, nullptr, &gate); });
  auto id = receive_id(ready);
  ASSERT_TRUE(id);
  // The 20 ms time-out expires while the server waits on gate; the server still answers 111 later.
  auto late = send_message(*id, kMsgSlow, 0, 111, 20);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().code, ETIMEDOUT) << late.error().message;
  // Opening gate lets the stale answer 111 go out; the next request, with lparam 222, must get
  // 222.
  gate.send();
  // The slow answer (111) arrives later; it must not pass for this one.
  auto next = send_message(*id, kMsgEcho, 0, 222, 5000);
  ASSERT_TRUE(next) << next.error().message;
  EXPECT_EQ(*next, 222);
  ASSERT_TRUE(send_message(*id, kMsgClose, 0, 0));
  EXPECT_EQ(server.wait(10000), 0);
}

TEST(Endpoint, PostedMessagesArriveInOrderWithoutWaiting) {
  Pipe ready;
  Pipe posted;
  Pipe gate;
  Child server([&] { return serve_in_child("post-box", ready, &posted, &gate); });
  auto id = receive_id(ready);
  ASSERT_TRUE(id);
  posted.close_write();

  // A post does not wait for a busy endpoint, nor behind another thread's
  // request to it: the slow request is answered only after the posts.
  std::atomic<bool> slow_done{false};
  // The slow request keeps the server's handler busy for another thread. The 's' that comes
  // through posted shows it is being served before any post goes out.
  std::thread slow([&] {
    (void)send_message(*id, kMsgSlow, 0, 0);
    slow_done = true;
  });
  const auto serving = posted.receive(10000);
  bool posts_ok = serving == 's';
  for (char c : std::string("abc")) {
    auto r = post_message(*id, kMsgUser, 0, static_cast<std::uint32_t>(c));
    EXPECT_TRUE(r) << r.error().message;
    posts_ok = posts_ok && r.ok();
  }
  // All three posts returned while the slow request was still blocked, so posting did not wait for
  // the busy handler.
  EXPECT_FALSE(slow_done);
  gate.send();
  slow.join();
  ASSERT_TRUE(posts_ok);
  std::string got;
  // Posts made during the slow request are handled after it, in the order they were sent.
  for (int i = 0; i < 3; ++i) {
    auto c = posted.receive(10000);
    ASSERT_TRUE(c);
    got += *c;
  }
  EXPECT_EQ(got, "abc");
  ASSERT_TRUE(send_message(*id, kMsgClose, 0, 0));
  EXPECT_EQ(server.wait(10000), 0);
}

TEST(Endpoint, PostedQuitEndsTheServingLoop) {
  Pipe ready;
  Child server([&] {
    EventLoop loop;
    int handled = 0;
    // Each handled message answers the running count; only the single send may reach the handler.
    auto endpoint = Endpoint::publish("quitter", "", loop, [&](const IncomingMessage&) { return ++handled; });
    if (!endpoint) return 10;
    send_id(ready, (*endpoint)->id());
    const int code = loop.run();
    // The wparam of the posted kMsgQuit, 7, becomes run's return value, and the quit itself never
    // reaches the handler.
    return code == 7 && handled == 1 ? 0 : 11;
  });
  auto id = receive_id(ready);
  ASSERT_TRUE(id);
  // The send is answered first, so it is the one message the handler counts.
  auto sent = send_message(*id, kMsgUser, 0, 0);
  ASSERT_TRUE(sent) << sent.error().message;
  ASSERT_TRUE(post_message(*id, kMsgQuit, 7, 0));
  EXPECT_EQ(server.wait(10000), 0);
}

// An endpoint whose loop never runs takes nothing in: posts fill its
// connection, and then each post fails at once (EAGAIN, as a full message
// queue refuses a post) instead of waiting for room or going out on a new
// connection.
TEST(Endpoint, PostsToAnEndpointThatTakesNothingInFail) {
  Pipe ready;
  Pipe hold;
  Child server([&] {
    EventLoop loop;
    auto endpoint = Endpoint::publish("stuck", "", loop, [](const IncomingMessage&) { return 0; });
    if (!endpoint) return 10;
    send_id(ready, (*endpoint)->id());
    // The child sits in receive and never dispatches, so nothing sent to its endpoint is read.
    hold.receive(60000);  // never dispatches
    return 0;
  });
  auto id = receive_id(ready);
  ASSERT_TRUE(id);
  int accepted = 0;
  std::optional<Error> refused;
  // Posts until one is refused, bounded at 20000 in case none ever is.
  while (!refused && accepted < 20000) {
    auto r = post_message(*id, kMsgUser, 0, static_cast<std::uint32_t>(accepted));
    if (r) {
      ++accepted;
    } else {
      refused = r.error();
    }
  }
  ASSERT_TRUE(refused) << accepted << " posts went out";
  EXPECT_EQ(refused->code, EAGAIN) << refused->message;
  // Some posts must have gone through before the connection filled up.
  EXPECT_GT(accepted, 0);
  const std::vector<std::byte> block(64);
  // The refusal repeats for both plain and data posts; neither goes out on a fresh connection.
  for (int i = 0; i < 3; ++i) {
    auto again = post_message(*id, kMsgUser, 0, 0);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, EAGAIN) << again.error().message;
    auto data = post_copy_data(*id, 77, 9, block);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().code, EAGAIN) << data.error().message;
  }
  // Releasing hold lets the child return 0.
  hold.send();
  EXPECT_EQ(server.wait(10000), 0);
}

TEST(Endpoint, LivenessTokenIsAliveExactlyAsLongAsItsProcessKeepsIt) {
  // Killed holder.
  Pipe report;
  Pipe hold;
  Child holder([&] {
    auto token = LivenessToken::create();
    if (!token) return 10;
    send_id(report, (*token)->id());
    hold.receive(30000);  // until the parent is done or kills us
    return 0;
  });
  auto id = receive_id(report);
  ASSERT_TRUE(id);
  EXPECT_NE(*id, 0u);
  EXPECT_TRUE(endpoint_alive(*id));
  // Killing the holder makes its id dead even though the token's destructor never runs.
  holder.kill();
  // 137 is 128 + 9, the same code for a kill as above.
  EXPECT_EQ(holder.wait(10000), 137);
  EXPECT_FALSE(endpoint_alive(*id));

  // Token dropped by a process that goes on living.
  Pipe report2;
  Pipe hold2;
  Child dropper([&] {
    // The token is dropped at the end of the inner block, before its id is sent, while the process
    // keeps running.
    EndpointId id = 0;
    {
      auto token = LivenessToken::create();
      if (!token) return 10;
      id = (*token)->id();
    }
    send_id(report2, id);
    hold2.receive(30000);
    return 0;
  });
  auto dropped = receive_id(report2);
  ASSERT_TRUE(dropped);
  EXPECT_FALSE(endpoint_alive(*dropped));
  hold2.send();
  EXPECT_EQ(dropper.wait(10000), 0);

  // Id 0 is never alive.
  EXPECT_FALSE(endpoint_alive(0));
  auto mine = LivenessToken::create();
  ASSERT_TRUE(mine);
  EXPECT_TRUE(endpoint_alive((*mine)->id()));
  // A token serves nothing: sending to it fails at once.
  EXPECT_FALSE(send_message((*mine)->id(), kMsgUser, 0, 0));
}

TEST(Endpoint, OwnEndpointAnswersOtherThreadsButNotItsLoopThread) {
  EventLoop loop;
  std::unique_ptr<Endpoint> endpoint;
  auto published = Endpoint::publish("self", "", loop, [&](const IncomingMessage& m) -> std::int32_t {
    if (m.message == kMsgClose) {
      endpoint.reset();  // a window destroying itself while it answers
      return 5;
    }
    return static_cast<std::int32_t>(m.lparam);
  });
  ASSERT_TRUE(published) << published.error().message;
  endpoint = std::move(*published);
  const EndpointId id = endpoint->id();

  // A send from the loop's own thread could only be served by that thread, which is busy waiting,
  // so it fails with EDEADLK.
  auto from_loop = send_message(id, kMsgUser, 0, 1, 1000);
  ASSERT_FALSE(from_loop);
  EXPECT_EQ(from_loop.error().code, EDEADLK);
  EXPECT_TRUE(post_message(id, kMsgUser, 0, 1)) << "posting waits for no one";

  std::atomic<int> answer{0};
  std::atomic<int> closed_answer{0};
  std::atomic<bool> done{false};
  // Sends from another thread are served by the dispatch loop below on this thread. One of them is
  // the close that destroys the endpoint inside its own handler.
  std::thread sender([&] {
    auto r = send_message(id, kMsgUser, 0, 33, 10000);
    answer = r ? *r : -1;
    auto c = send_message(id, kMsgClose, 0, 0, 10000);
    closed_answer = c ? *c : -1;
    done = true;
  });
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done && std::chrono::steady_clock::now() < end) loop.dispatch(10);
  sender.join();
  EXPECT_EQ(answer, 33);
  EXPECT_EQ(closed_answer, 5);
  // The answer 5 still arrives although the handler reset the endpoint, and afterwards its id is
  // dead and its name is gone.
  EXPECT_EQ(endpoint, nullptr);
  EXPECT_FALSE(endpoint_alive(id));
  EXPECT_EQ(find_endpoint("self"), 0u);
}

TEST(Endpoint, NamesAreUniqueAndEmptyNamesAreAnonymous) {
  EventLoop loop;
  auto handler = [](const IncomingMessage&) { return 0; };
  auto first = Endpoint::publish("unique", "", loop, handler);
  ASSERT_TRUE(first) << first.error().message;
  auto second = Endpoint::publish("UNIQUE", "", loop, handler);
  EXPECT_FALSE(second);
  // Dropping the first endpoint frees the name for the third.
  first->reset();
  auto third = Endpoint::publish("unique", "", loop, handler);
  EXPECT_TRUE(third);

  // Two-byte characters whose second bytes are 'A' and 'a' are different
  // characters: their names do not clash, and each is found as it is.
  auto katakana_a = Endpoint::publish("\x83\x41", "\x83\x41", loop, handler);
  auto katakana_other = Endpoint::publish("\x83\x61", "", loop, handler);
  ASSERT_TRUE(katakana_a && katakana_other);
  EXPECT_EQ(find_endpoint("\x83\x41"), (*katakana_a)->id());
  EXPECT_EQ(find_endpoint("\x83\x61"), (*katakana_other)->id());
  // A matching name with the wrong class finds nothing.
  EXPECT_EQ(find_endpoint("\x83\x41", "\x83\x61"), 0u);

  // An empty name gives an endpoint with its own live id that no name lookup finds.
  auto a = Endpoint::publish("", "", loop, handler);
  auto b = Endpoint::publish("", "", loop, handler);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_NE((*a)->id(), (*b)->id());
  EXPECT_TRUE(endpoint_alive((*a)->id()));
  EXPECT_EQ(find_endpoint(""), 0u);
  EXPECT_EQ(find_endpoint("never-published"), 0u);

  // Publishing without a handler is refused.
  EXPECT_FALSE(Endpoint::publish("no-handler", "", loop, nullptr));
}

TEST(Endpoint, BadRequestsAreRefusedWithoutSending) {
  // Id 0 is refused with EINVAL.
  EXPECT_EQ(send_message(0, kMsgUser, 0, 0).error().code, EINVAL);
  EXPECT_FALSE(post_message(0, kMsgUser, 0, 0));
  EXPECT_FALSE(send_message(0x7654321, kMsgUser, 0, 0)) << "an id no one holds";

  EventLoop loop;
  auto endpoint = Endpoint::publish("", "", loop, [](const IncomingMessage&) { return 0; });
  ASSERT_TRUE(endpoint);
  // A 17 MiB block is refused with EMSGSIZE.
  std::vector<std::byte> huge(17u * 1024 * 1024);
  auto r = send_copy_data((*endpoint)->id(), 0, 10, huge, 1000);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, EMSGSIZE);
}

TEST(Endpoint, ForkedChildDoesNotShareItsParentsConnections) {
  // Parent and child each use "their" cached connection to the same
  // endpoint at the same time; shared streams would mix up the answers.
  EventLoop loop;
  auto endpoint = Endpoint::publish("", "", loop, [](const IncomingMessage& m) {
    return static_cast<std::int32_t>(m.lparam);
  });
  ASSERT_TRUE(endpoint);
  const EndpointId id = (*endpoint)->id();
  std::atomic<bool> running{false};
  std::atomic<bool> stop{false};
  loop.post([&] { running = true; });
  std::thread server([&] {
    while (!stop) loop.dispatch(5);
  });
  // The server thread is the loop thread once it has run the posted call.
  if (!testsupport::eventually([&] { return running.load(); }, 10000)) {
    stop = true;
    server.join();
    FAIL() << "the server thread never dispatched";
  }
  ASSERT_TRUE(send_message(id, kMsgUser, 0, 1, 5000));  // the parent's connection exists now

  std::vector<std::unique_ptr<Child>> children;
  for (int c = 0; c < 3; ++c) {
    // Each child is started after the parent already holds a cached connection. Its answers must
    // echo its own values, which never overlap the parent's 900000 range.
    children.push_back(std::make_unique<Child>([id, c] {
      for (int i = 0; i < 200; ++i) {
        const std::uint32_t value = static_cast<std::uint32_t>(c * 10000 + i);
        auto r = send_message(id, kMsgUser, 0, value, 5000);
        if (!r || *r != static_cast<std::int32_t>(value)) return 30;
      }
      return 0;
    }));
  }
  bool parent_ok = true;
  // The parent sends at the same time as the children.
  for (int i = 0; i < 200; ++i) {
    auto r = send_message(id, kMsgUser, 0, 900000 + static_cast<std::uint32_t>(i), 5000);
    if (!r || *r != 900000 + i) parent_ok = false;
  }
  for (auto& child : children) EXPECT_EQ(child->wait(20000), 0);
  EXPECT_TRUE(parent_ok);
  stop = true;
  server.join();
}

// Another user's process can only be made by root; the namespace folder
// keeps other users out in the first place, so the test opens a side door:
// a link to the socket in a folder anyone may enter.
constexpr uid_t kNobody = 65534;

// setgid comes first: after setuid to a non-root user, the process could no longer change its
// group.
bool become_nobody() { return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; }

// Opens a Unix stream socket at path, then either binds and listens with a backlog of 4 or
// connects. On failure it closes the socket and returns -1. sun_path is copied with room left for
// its terminating zero.
int unix_socket_to(const std::filesystem::path& path, bool listen) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const auto* a = reinterpret_cast<const sockaddr*>(&addr);
  const bool ok = listen ? (::bind(fd, a, sizeof addr) == 0 && ::listen(fd, 4) == 0)
                         : ::connect(fd, a, sizeof addr) == 0;
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(Endpoint, PeersOfAnotherUserAreRefusedAtBothEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run a process as another user";
  auto ns = namespace_dir();
  ASSERT_TRUE(ns);
  namespace fs = std::filesystem;
  // mkdtemp replaces XXXXXX in templ in place, making a fresh folder beside the namespace folder.
  std::string templ = (ns->parent_path() / "plcsuite-peer-XXXXXX").string();
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  const fs::path side_door = templ;
  ::chmod(side_door.c_str(), 0777);
  // Removes the side-door folder on every way out, including a failed ASSERT.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{side_door};

  // Server side: a request from another user is closed unanswered.
  EventLoop loop;
  int handled = 0;
  auto endpoint = Endpoint::publish("", "", loop, [&](const IncomingMessage&) {
    ++handled;
    return 1;
  });
  ASSERT_TRUE(endpoint);
  // The socket's file name is made from epsk and the id as eight hex digits, the same form that
  // send_id uses.
  const fs::path socket_file = *ns / object_file_name("epsk", [&] {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", (*endpoint)->id());
    return std::string(text);
  }());
  ASSERT_TRUE(fs::exists(socket_file)) << socket_file;
  // A hard link gives the other user a second path to the same socket.
  ASSERT_EQ(::link(socket_file.c_str(), (side_door / "server").c_str()), 0);
  ::chmod((side_door / "server").c_str(), 0666);
  Child intruder([&] {
    if (!become_nobody()) return 2;
    const int fd = unix_socket_to(side_door / "server", false);
    if (fd < 0) return 3;
    wire::RequestHeader request{};
    request.magic = wire::kRequestMagic;
    request.message = kMsgUser;
    if (::send(fd, &request, sizeof request, MSG_NOSIGNAL) < 0) return 0;  // already shut out
    char answer[4];
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return 4;
    // Success means the server closed the connection without answering, so recv gives 0 or an
    // error. 4 means nothing happened within 10 s, and 5 means an actual answer came back.
    return ::recv(fd, answer, sizeof answer, 0) <= 0 ? 0 : 5;
  });
  std::optional<int> code;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!(code = intruder.wait(0)) && std::chrono::steady_clock::now() < end) loop.dispatch(5);
  EXPECT_EQ(code, 0);
  // The handler must never have run for the other user's request.
  EXPECT_EQ(handled, 0);

  // Client side: an endpoint socket served by another user is not talked to.
  Pipe ready;
  Child foreign([&] {
    if (!become_nobody()) return 2;
    const int fd = unix_socket_to(side_door / "foreign", true);
    if (fd < 0) return 3;
    ready.send();
    for (;;) {
      // The foreign server answers each connection with 1 after one read, so any answer the client
      // accepted would show up.
      const int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) return 4;
      char buffer[256];
      (void)::recv(c, buffer, sizeof buffer, 0);
      const std::int32_t answer = 1;
      (void)::send(c, &answer, sizeof answer, MSG_NOSIGNAL);
    }
  });
  ASSERT_TRUE(ready.receive(10000));
  const EndpointId fake = 0x7ffffff1;
  // The id is held as a live owner holds it, so that another process opening
  // the shared namespace folder meanwhile does not sweep the socket away.
  const fs::path fake_id = *ns / object_file_name("epid", "7ffffff1");
  const int id_fd = ::open(fake_id.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(id_fd, 0);
  ASSERT_EQ(::flock(id_fd, LOCK_EX), 0);
  const fs::path fake_socket = *ns / object_file_name("epsk", "7ffffff1");
  // The endpoint's socket name becomes a symlink to the other user's listening socket, so the send
  // reaches that socket.
  ASSERT_EQ(::symlink((side_door / "foreign").c_str(), fake_socket.c_str()), 0);
  // The peer belongs to another user, so send_message must refuse it with EACCES.
  auto r = send_message(fake, kMsgUser, 0, 0, 5000);
  ::unlink(fake_socket.c_str());
  ::unlink(fake_id.c_str());
  ::close(id_fd);
  // The checks come after the link and the id file are removed, so a failed ASSERT leaves neither
  // behind in the shared folder.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, EACCES) << r.error().message;
}

TEST(Endpoint, PostedCopiedBlockArrivesIntactWithItsSenderAndWaitsForNoAnswer) {
  Pipe ready;
  Pipe posted;
  const auto data = pattern(3000, 5);
  const std::int32_t sum = checksum(data);
  Child server([&] {
    EventLoop loop;
    auto endpoint = Endpoint::publish("post-data", "TestClass", loop, [&](const IncomingMessage& m) {
      if (m.message == kMsgCopyData) {
        // The block must arrive as a post, with kind 9, sender 77 and the checksum it was sent
        // with.
        const bool intact = m.posted && m.has_data && m.data_kind == 9 && m.wparam == 77 &&
                            checksum(m.data) == sum;
        posted.send(intact ? 'y' : 'n');
        // The first data block ends the loop, so the child exits after it.
        loop.quit();
      }
      return 0;
    });
    if (!endpoint) return 10;
    send_id(ready, (*endpoint)->id());
    loop.run();
    return 0;
  });
  auto id = receive_id(ready);
  ASSERT_TRUE(id);
  ASSERT_TRUE(post_copy_data(*id, 77, 9, data));
  EXPECT_EQ(posted.receive(10000), 'y');
  EXPECT_EQ(server.wait(), 0);
  // The child has exited by now, so a later post fails.
  EXPECT_FALSE(post_copy_data(*id, 77, 9, data)) << "the endpoint has gone";
}

}  // namespace
}  // namespace platform
