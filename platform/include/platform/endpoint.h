// Message endpoints stand in for the windows through which the suite's
// processes talk: a program publishes an endpoint under a name and class;
// others find it, send it synchronous requests (a message number, two 32-bit
// parameters and optionally a copied data block, as WM_COPYDATA carries) and
// get its 32-bit answer, or post messages without waiting.
//
// An EndpointId is a non-zero 32-bit value that identifies an endpoint (or a
// liveness token) wherever a record stores a window handle; any process of
// the same user can check whether it is still alive. Both ends check that
// the peer runs as the same user and refuse anyone else.
//
// Requests to one endpoint are served one at a time in the thread that
// dispatches its loop. Each process keeps one connection per endpoint for
// requests (shared by its threads, one request at a time) and one for
// posts. Error codes of the calls below (Error::code):
//   ECONNREFUSED / ENOENT  the endpoint is not running (any more)
//   ECONNRESET             it ended (or closed) before answering
//   ETIMEDOUT              no answer within the time-out
//   EAGAIN                 a post that the endpoint cannot take in now
//   EDEADLK                sent from the thread that serves the endpoint
//   EACCES                 it runs as another user
//   EINVAL / EMSGSIZE      id 0, or a data block over 16 MiB
// An endpoint's liveness rests on descriptors that a child made with fork()
// but without exec() shares; such a child keeps the endpoint looking alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/event_loop.h"
#include "platform/export.h"
#include "platform/result.h"
#include "platform/sync.h"

namespace platform {

using EndpointId = std::uint32_t;

// The message number of a copied-data request, as the suite's records know it.
inline constexpr std::uint32_t kMsgCopyData = 0x004A;  // WM_COPYDATA
inline constexpr std::uint32_t kMsgClose = 0x0010;     // WM_CLOSE
// Posted, it ends the serving loop's run() with wparam as the code, without
// reaching the handler, as a posted WM_QUIT ends a message loop.
inline constexpr std::uint32_t kMsgQuit = 0x0012;      // WM_QUIT
inline constexpr std::uint32_t kMsgUser = 0x0400;      // WM_USER

struct IncomingMessage {
  std::uint32_t message = 0;
  std::uint32_t wparam = 0;       // for kMsgCopyData: the sender's endpoint id
  std::uint32_t lparam = 0;
  bool has_data = false;          // a copied data block came with it
  std::uint32_t data_kind = 0;    // the COPYDATA data word
  std::span<const std::byte> data;
  bool posted = false;            // no one waits for the answer
  std::uint32_t sender_pid = 0;
};
// `data` is valid only during the handler call.

class PLATFORM_API Endpoint {
 public:
  // Returns the 32-bit answer of a sent message (ignored for posted ones).
  using Handler = std::function<std::int32_t(const IncomingMessage&)>;

  // Publishes `name` (unique per user and namespace, compared without
  // regard to case: a second live endpoint of the same name is refused with
  // EEXIST; one left by a dead process is taken over) served from `loop`.
  // An empty name publishes an endpoint reachable only through its id.
  // The endpoint must be destroyed before `loop`; it may be destroyed by its
  // own handler (the answer of that call is still delivered). Senders
  // waiting for an answer when it is destroyed get an error.
  static Result<std::unique_ptr<Endpoint>> publish(std::string_view name,
                                                   std::string_view class_name,
                                                   EventLoop& loop, Handler handler);
  ~Endpoint();

  EndpointId id() const;
  const std::string& name() const;

  struct Impl;
  explicit Endpoint(std::unique_ptr<Impl> impl);
 private:
  std::unique_ptr<Impl> impl_;
};

// A 32-bit id that says "this process is alive" without serving messages,
// for a record that stores the window of a program that has none. It dies
// with the object or the process; sending to it fails.
class PLATFORM_API LivenessToken {
 public:
  static Result<std::unique_ptr<LivenessToken>> create();
  ~LivenessToken();
  EndpointId id() const { return id_; }

 private:
  LivenessToken(EndpointId id, int fd) : id_(id), fd_(fd) {}
  EndpointId id_;
  int fd_;
};

// Finds a live endpoint by name (and class, when not empty; both compared
// without regard to ASCII case, two-byte characters exactly); 0 when none.
PLATFORM_API EndpointId find_endpoint(std::string_view name, std::string_view class_name = {});

// True while the endpoint or token `id` exists (its process is alive).
PLATFORM_API bool endpoint_alive(EndpointId id);

// Sends and waits for the answer. A dead or vanished endpoint, or one that
// dies before answering, gives an error; so does the time-out.
PLATFORM_API Result<std::int32_t> send_message(EndpointId to, std::uint32_t message,
                                               std::uint32_t wparam, std::uint32_t lparam,
                                               std::uint32_t timeout_ms = kInfinite);

// WM_COPYDATA: `sender` travels as wparam; `data_kind` and a copy of `data`
// reach the handler.
PLATFORM_API Result<std::int32_t> send_copy_data(EndpointId to, EndpointId sender,
                                                 std::uint32_t data_kind,
                                                 std::span<const std::byte> data,
                                                 std::uint32_t timeout_ms = kInfinite);

// Queues the message without waiting for it to be served, and without
// waiting for room: an endpoint whose queue is full (it takes nothing in)
// makes it fail at once with EAGAIN, as a full message queue refuses a
// post. Allowed from the serving thread itself.
PLATFORM_API Status post_message(EndpointId to, std::uint32_t message, std::uint32_t wparam,
                                 std::uint32_t lparam);

// A copied data block that is posted, not sent: the handler gets it as
// send_copy_data delivers it (posted set), and no one waits for it. For
// notices to peers that must not hold the sender up, such as fresh data for
// a subscriber; fails as post_message does.
PLATFORM_API Status post_copy_data(EndpointId to, EndpointId sender, std::uint32_t data_kind,
                                   std::span<const std::byte> data);

}  // namespace platform
