// The link service over endpoints (see link_service.h and link_wire.h).
#include "platform/link_service.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "link_wire.h"
#include "platform/text.h"

namespace platform {

namespace link_wire {

// Lays out the packed 16-byte head, then the name, then the rest. name_size is always taken from
// the name given. The guarded copies keep an empty view's data pointer, which may be null, away
// from memcpy.
std::vector<std::byte> encode(const Head& head, std::string_view name, std::string_view rest) {
  Head h = head;
  h.name_size = static_cast<std::uint32_t>(name.size());
  std::vector<std::byte> block(sizeof h + name.size() + rest.size());
  std::memcpy(block.data(), &h, sizeof h);
  if (!name.empty()) std::memcpy(block.data() + sizeof h, name.data(), name.size());
  if (!rest.empty()) std::memcpy(block.data() + sizeof h + name.size(), rest.data(), rest.size());
  return block;
}

// The rest is every byte after the name. For a 20-byte block, name_size 3 gives a 3-byte name and
// a 1-byte rest, while name_size 5 gives nullopt.
std::optional<Message> decode(std::span<const std::byte> block) {
  Message m;
  if (block.size() < sizeof m.head) return std::nullopt;
  std::memcpy(&m.head, block.data(), sizeof m.head);
  const std::size_t left = block.size() - sizeof m.head;
  if (m.head.name_size > left) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(block.data()) + sizeof m.head;
  m.name.assign(text, m.head.name_size);
  m.rest.assign(text + m.head.name_size, left - m.head.name_size);
  return m;
}

}  // namespace link_wire

namespace {

constexpr std::string_view kServiceClass = "LinkService";
// A subscriber whose queue stayed full for this many advises in a row takes
// nothing in any more (it hangs or is stopped): its conversation ends.
constexpr int kFailedAdvisesBeforeDrop = 3;

std::string endpoint_name(std::string_view service) { return "link:" + std::string(service); }

// Both sides apply this check to service, topic and item names, so a client refuses a name before
// sending what the server would refuse.
bool name_fits(std::string_view name) {
  return !name.empty() && name.size() <= kLinkNameMax && name.find('\0') == std::string_view::npos;
}

}  // namespace

// ------------------------------------------------------------------ server

struct LinkServer::Impl {
  // advise_start keeps at most one of these per item name, as iequals compares names, and it holds
  // the latest format.
  struct Subscription {
    std::string item;
    std::uint32_t format;
  };
  // client is where the server posts data. pid is the only process the id answers to.
  // failed_advises runs across post_advise calls.
  struct Conversation {
    EndpointId client = 0;
    std::uint32_t pid = 0;
    std::string topic;
    std::vector<Subscription> subscriptions;
    int failed_advises = 0;  // in a row
  };

  std::string service;
  LinkCallbacks callbacks;
  std::unique_ptr<Endpoint> endpoint;
  std::map<std::uint32_t, Conversation> conversations;
  std::uint32_t next_conversation = 1;

  // Runs at each connect. post_advise prunes in the same way as it walks.
  void drop_dead() {
    std::erase_if(conversations, [](const auto& c) { return !endpoint_alive(c.second.client); });
  }

  // A connect needs no conversation yet. Every other kind needs an id that the sending process
  // owns. An advise stop is accepted whether or not the item was subscribed.
  std::int32_t handle(const IncomingMessage& m) {
    if (!m.has_data) return link_wire::kRefused;
    const auto message = link_wire::decode(m.data);
    if (!message) return link_wire::kRefused;
    if (m.data_kind == link_wire::kConnect) return connect(m, *message);

    const auto found = conversations.find(message->head.conversation);
    // A conversation answers only to the process that opened it.
    if (found == conversations.end() || found->second.pid != m.sender_pid) {
      return link_wire::kUnknownConversation;
    }
    Conversation& c = found->second;
    switch (m.data_kind) {
      case link_wire::kAdviseStart: return advise_start(c, *message);
      case link_wire::kAdviseStop:
        std::erase_if(c.subscriptions, [&](const Subscription& s) { return iequals(s.item, message->name); });
        return link_wire::kAccepted;
      case link_wire::kRequest: return request(found->first, c, *message);
      case link_wire::kDisconnect: conversations.erase(found); return link_wire::kAccepted;
      default: return link_wire::kRefused;
    }
  }

  // A connect must be sent, not posted, so that the new id can come back as its answer. wparam
  // names the client endpoint, which must still be alive.
  std::int32_t connect(const IncomingMessage& m, const link_wire::Message& message) {
    drop_dead();
    const EndpointId client = m.wparam;
    if (m.posted || !name_fits(message.name) || !name_fits(message.rest) || !endpoint_alive(client)) {
      return link_wire::kRefused;
    }
    if (!callbacks.connect || !callbacks.connect(message.name, message.rest)) return link_wire::kRefused;
    // Keeping ids between 1 and 0x7FFFFFFF makes the int32 answer positive, which the client reads
    // as acceptance. Past the top the count starts over at 1.
    std::uint32_t id = next_conversation++;
    if (id > 0x7FFFFFFF) id = next_conversation = 1;  // stays a positive answer
    conversations[id] = Conversation{client, m.sender_pid, message.rest, {}};
    return static_cast<std::int32_t>(id);
  }

  // The callback is asked first. Then any earlier subscription to the item is replaced, so a
  // repeat with another format changes the format instead of adding a copy.
  std::int32_t advise_start(Conversation& c, const link_wire::Message& message) {
    if (!name_fits(message.name)) return link_wire::kRefused;
    if (!callbacks.advise_start || !callbacks.advise_start(c.topic, message.name, message.head.format)) {
      return link_wire::kRefused;
    }
    std::erase_if(c.subscriptions, [&](const Subscription& s) { return iequals(s.item, message.name); });
    c.subscriptions.push_back({message.name, message.head.format});
    return link_wire::kAccepted;
  }

  // The data is posted back under the request's ticket before the sent request is answered. The
  // client finds it by that ticket while it waits.
  std::int32_t request(std::uint32_t id, Conversation& c, const link_wire::Message& message) {
    if (!name_fits(message.name) || !callbacks.request) return link_wire::kRefused;
    const auto data = callbacks.request(c.topic, message.name, message.head.format);
    if (!data) return link_wire::kRefused;
    link_wire::Head head{id, message.head.format, message.head.ticket, 0};
    const auto block = link_wire::encode(head, message.name, *data);
    if (!post_copy_data(c.client, endpoint->id(), link_wire::kRequestData, block)) return link_wire::kRefused;
    return link_wire::kAccepted;
  }

  // Walks each conversation once, and erases dead ones even when their topic differs. Data is
  // fetched again in each subscriber's format. A conversation whose posts already failed twice is
  // dropped on the third failure, and its remaining subscriptions are skipped. Returns the number
  // of blocks posted.
  std::size_t post_advise(std::string_view topic, std::string_view item) {
    std::size_t sent = 0;
    for (auto it = conversations.begin(); it != conversations.end();) {
      Conversation& c = it->second;
      bool gone = !endpoint_alive(c.client);
      if (!gone && iequals(c.topic, topic)) {
        for (const Subscription& s : c.subscriptions) {
          if (!iequals(s.item, item) || !callbacks.request) continue;
          const auto data = callbacks.request(c.topic, s.item, s.format);
          if (!data) continue;
          // Advise blocks carry ticket 0, because the client routes them by kind, not by ticket.
          const auto block = link_wire::encode({it->first, s.format, 0, 0}, s.item, *data);
          if (!post_copy_data(c.client, endpoint->id(), link_wire::kAdviseData, block)) {
            gone = !endpoint_alive(c.client) || ++c.failed_advises >= kFailedAdvisesBeforeDrop;
            if (gone) break;
            continue;
          }
          // A success clears the count, so only failures in a row lead to a drop.
          c.failed_advises = 0;
          ++sent;
        }
      }
      it = gone ? conversations.erase(it) : std::next(it);
    }
    return sent;
  }
};

LinkServer::LinkServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LinkServer::~LinkServer() = default;

// The handler keeps the Impl's address, which stays put because only the owning pointer moves into
// the LinkServer. The name and class published here are the pair LinkClient::connect searches for.
Result<std::unique_ptr<LinkServer>> LinkServer::start(std::string_view service, EventLoop& loop,
                                                      LinkCallbacks callbacks) {
  if (!name_fits(service)) return make_error("no valid service name given", EINVAL);
  auto impl = std::make_unique<Impl>();
  impl->service = std::string(service);
  impl->callbacks = std::move(callbacks);
  Impl* self = impl.get();
  auto endpoint = Endpoint::publish(endpoint_name(service), kServiceClass, loop,
                                    [self](const IncomingMessage& m) { return self->handle(m); });
  if (!endpoint) return endpoint.error();
  impl->endpoint = std::move(*endpoint);
  return std::unique_ptr<LinkServer>(new LinkServer(std::move(impl)));
}

std::size_t LinkServer::post_advise(std::string_view topic, std::string_view item) {
  return impl_->post_advise(topic, item);
}

// This count includes conversations whose client died but which no connect or post_advise has
// pruned yet.
std::size_t LinkServer::conversation_count() const { return impl_->conversations.size(); }

std::size_t LinkServer::subscription_count() const {
  std::size_t n = 0;
  for (const auto& c : impl_->conversations) n += c.second.subscriptions.size();
  return n;
}

// ------------------------------------------------------------------ client

struct LinkClient::Impl {
  // conversation stays 0 until connect stores the server's answer. answered parks request data
  // until request takes it.
  EventLoop* loop = nullptr;
  EndpointId server = 0;
  std::uint32_t conversation = 0;
  DataHandler on_data;
  std::unique_ptr<Endpoint> endpoint;
  std::uint32_t next_ticket = 1;
  std::map<std::uint32_t, std::string> answered;  // request data by ticket

  // Only posted blocks from this conversation's server are taken. Advise data goes to the handler.
  // Request data is parked by ticket, and a repeated ticket overwrites the earlier data.
  std::int32_t handle(const IncomingMessage& m) {
    // Only the server of this conversation delivers data.
    if (!m.posted || !m.has_data || m.wparam != server) return 0;
    const auto message = link_wire::decode(m.data);
    if (!message || message->head.conversation != conversation) return 0;
    if (m.data_kind == link_wire::kAdviseData) {
      if (on_data) on_data(message->name, message->head.format, message->rest);
    } else if (m.data_kind == link_wire::kRequestData) {
      answered[message->head.ticket] = message->rest;
    }
    return 0;
  }

  Result<std::int32_t> send(link_wire::Kind kind, std::uint32_t format, std::uint32_t ticket,
                            std::string_view name, std::string_view rest, std::uint32_t timeout_ms) {
    const auto block = link_wire::encode({conversation, format, ticket, 0}, name, rest);
    return send_copy_data(server, endpoint->id(), kind, block, timeout_ms);
  }
};

LinkClient::LinkClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The disconnect is posted, not sent, so destruction never waits on the server. A failed post is
// ignored.
LinkClient::~LinkClient() {
  const auto block = link_wire::encode({impl_->conversation, 0, 0, 0}, {}, {});
  (void)post_copy_data(impl_->server, impl_->endpoint->id(), link_wire::kDisconnect, block);
}

// The client publishes its own endpoint first, because the server posts to the endpoint a message
// comes from. The connect block carries conversation 0. An answer of 0 or less is a refusal, and a
// positive answer is the conversation id.
Result<std::unique_ptr<LinkClient>> LinkClient::connect(std::string_view service, std::string_view topic,
                                                        EventLoop& loop, DataHandler on_data,
                                                        std::uint32_t timeout_ms) {
  if (!name_fits(service) || !name_fits(topic)) return make_error("no valid service or topic given", EINVAL);
  const EndpointId server = find_endpoint(endpoint_name(service), kServiceClass);
  if (server == 0) return make_error("no program serves the link service " + std::string(service), ENOENT);

  auto impl = std::make_unique<Impl>();
  impl->loop = &loop;
  impl->server = server;
  impl->on_data = std::move(on_data);
  Impl* self = impl.get();
  auto endpoint = Endpoint::publish({}, {}, loop, [self](const IncomingMessage& m) { return self->handle(m); });
  if (!endpoint) return endpoint.error();
  impl->endpoint = std::move(*endpoint);

  const auto answer = impl->send(link_wire::kConnect, 0, 0, service, topic, timeout_ms);
  if (!answer) return answer.error();
  if (*answer <= 0) {
    return make_error("the link service " + std::string(service) + " refused the topic " + std::string(topic),
                      ECONNREFUSED);
  }
  impl->conversation = static_cast<std::uint32_t>(*answer);
  return std::unique_ptr<LinkClient>(new LinkClient(std::move(impl)));
}

Status LinkClient::advise_start(std::string_view item, std::uint32_t format, std::uint32_t timeout_ms) {
  if (!name_fits(item)) return make_error("no valid item given", EINVAL);
  const auto answer = impl_->send(link_wire::kAdviseStart, format, 0, item, {}, timeout_ms);
  if (!answer) return answer.error();
  if (*answer != link_wire::kAccepted) {
    return make_error("the link service refused to keep " + std::string(item) + " fresh", ECONNREFUSED);
  }
  return {};
}

// No name check is made here. Because the server accepts a stop for any item, an answer other than
// kAccepted means the conversation is gone.
Status LinkClient::advise_stop(std::string_view item, std::uint32_t timeout_ms) {
  const auto answer = impl_->send(link_wire::kAdviseStop, 0, 0, item, {}, timeout_ms);
  if (!answer) return answer.error();
  if (*answer != link_wire::kAccepted) return make_error("the conversation has ended", ECONNRESET);
  return {};
}

// The time-out covers the send and the wait together. With 1000 ms and a send that took 300 ms,
// events are dispatched for at most 700 ms more. The parked data is checked before each dispatch,
// and a dispatch that returns false ends the wait.
Result<std::string> LinkClient::request(std::string_view item, std::uint32_t format, std::uint32_t timeout_ms) {
  if (!name_fits(item)) return make_error("no valid item given", EINVAL);
  const auto started = std::chrono::steady_clock::now();
  // A fresh ticket tells this request's data apart from a late answer to an earlier request.
  const std::uint32_t ticket = impl_->next_ticket++;
  const auto answer = impl_->send(link_wire::kRequest, format, ticket, item, {}, timeout_ms);
  if (!answer) return answer.error();
  if (*answer != link_wire::kAccepted) {
    return make_error("the link service refused the item " + std::string(item), ECONNREFUSED);
  }
  for (;;) {
    const auto found = impl_->answered.find(ticket);
    if (found != impl_->answered.end()) {
      std::string data = std::move(found->second);
      impl_->answered.erase(found);
      return data;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
    if (spent >= timeout_ms) break;
    if (!impl_->loop->dispatch(static_cast<std::uint32_t>(timeout_ms - spent))) break;
  }
  return make_error("the data of " + std::string(item) + " did not come", ETIMEDOUT);
}

}  // namespace platform
