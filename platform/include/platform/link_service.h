// Link service: a program names a service that other programs of the same
// user connect to under a topic, and keeps their linked items fresh. A
// subscriber asks for an item in a format ("advise"); whenever the server
// has something new it calls post_advise, and every subscriber of that item
// is sent the data the server's callback makes for it at that moment. A
// subscriber can also ask for an item once ("request").
//
// It rests on endpoints: the server publishes one named after the service,
// each client one of its own that receives the fresh data. Every message of
// a conversation is checked against the process that opened it, and a
// subscriber that has gone, or takes nothing in any more, is dropped at an
// advise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/export.h"
#include "platform/result.h"

namespace platform {

// Data formats, numbered as the clipboard formats the linked data carried.
inline constexpr std::uint32_t kLinkFormatText = 1;  // CF_TEXT

// Longest service, topic and item names.
inline constexpr std::size_t kLinkNameMax = 255;

struct LinkCallbacks {
  // A client asks for `topic` of `service`: true accepts the conversation.
  std::function<bool(std::string_view service, std::string_view topic)> connect;
  // A client wants `item` of `topic` in `format` kept fresh: true accepts.
  std::function<bool(std::string_view topic, std::string_view item, std::uint32_t format)>
      advise_start;
  // The data of `item` now, for an advise or a one-time request; nullopt
  // refuses (nothing is sent).
  std::function<std::optional<std::string>(std::string_view topic, std::string_view item,
                                           std::uint32_t format)>
      request;
};

class PLATFORM_API LinkServer {
 public:
  // Names `service` (one server per name and user; a second one is refused
  // with EEXIST) and serves it from `loop`, whose thread runs the callbacks.
  static Result<std::unique_ptr<LinkServer>> start(std::string_view service, EventLoop& loop,
                                                   LinkCallbacks callbacks);
  ~LinkServer();
  LinkServer(const LinkServer&) = delete;
  LinkServer& operator=(const LinkServer&) = delete;

  // Sends every subscriber of `item` of `topic` (names compared without
  // regard to ASCII case) the data the request callback makes for it,
  // without waiting for any of them: data a subscriber cannot take in at
  // once is not sent. Gone subscribers, and those that took nothing in for
  // three advises in a row, are dropped with their conversations. Returns
  // the number of subscribers that were sent data. Call it from the loop's
  // thread.
  std::size_t post_advise(std::string_view topic, std::string_view item);

  // Conversations and advise subscriptions held now.
  std::size_t conversation_count() const;
  std::size_t subscription_count() const;

  struct Impl;
 private:
  explicit LinkServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class PLATFORM_API LinkClient {
 public:
  // Fresh data of an advised item.
  using DataHandler =
      std::function<void(std::string_view item, std::uint32_t format, std::string_view data)>;

  // Opens a conversation on `topic` of `service`. Errors: ENOENT when no
  // server names the service, ECONNREFUSED when its callback refuses, and
  // the endpoint errors (ETIMEDOUT after `timeout_ms`). `on_data` runs in
  // the thread that dispatches `loop`.
  static Result<std::unique_ptr<LinkClient>> connect(std::string_view service,
                                                     std::string_view topic, EventLoop& loop,
                                                     DataHandler on_data,
                                                     std::uint32_t timeout_ms = 5000);
  // Ends the conversation; the server forgets it.
  ~LinkClient();
  LinkClient(const LinkClient&) = delete;
  LinkClient& operator=(const LinkClient&) = delete;

  // Subscribes to `item` in `format`; ECONNREFUSED when the server refuses.
  Status advise_start(std::string_view item, std::uint32_t format,
                      std::uint32_t timeout_ms = 5000);
  Status advise_stop(std::string_view item, std::uint32_t timeout_ms = 5000);

  // Asks for `item` once and waits, dispatching `loop` (so call it from the
  // loop's thread), at most `timeout_ms` for the data. ECONNREFUSED when the
  // server refuses, ETIMEDOUT when the data does not come in time.
  Result<std::string> request(std::string_view item, std::uint32_t format,
                              std::uint32_t timeout_ms = 5000);

  struct Impl;
 private:
  explicit LinkClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
