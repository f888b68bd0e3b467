/*
 * Tests a link service where a server registered under a service name answers clients through
 * three callbacks, given in the order of the braced list in CountingServer: accept a service and
 * topic, accept an item and format, and make data. Most tests put the server or the clients in
 * child processes and coordinate with them through Pipe bytes. The process that hosts the server
 * must keep dispatching its loop, or no message is handled. The tests cover case-blind names, the
 * error code of each refusal, fresh data per subscriber on each post_advise, dropping gone or
 * stalled subscribers, foreign conversation numbers, and the link_wire block.
 */
#include "platform/link_service.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../src/link_wire.h"
#include "platform/event_loop.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace platform {
namespace {

using testsupport::Child;
using testsupport::Pipe;

// Any format other than kLinkFormatText will do here, since the server refuses all of them.
constexpr std::uint32_t kOtherFormat = 13;

// The callbacks of a server that links one item of one topic as text and
// answers each advise with the next number of a counter.
struct CountingServer {
  // One counter serves every data call, so each call, for any subscriber, gets the next number.
  int counter = 0;
  LinkCallbacks callbacks() {
    return {
        [](std::string_view service, std::string_view topic) {
          // iequals ignores case, so lower-case service and topic names are accepted as well.
          return iequals(service, "SHEETS") && iequals(topic, "LinkTopic");
        },
        [](std::string_view topic, std::string_view item, std::uint32_t format) {
          return iequals(topic, "LinkTopic") && iequals(item, "Item1") && format == kLinkFormatText;
        },
        [this](std::string_view topic, std::string_view item,
               std::uint32_t format) -> std::optional<std::string> {
          if (!iequals(topic, "LinkTopic") || !iequals(item, "Item1") || format != kLinkFormatText) {
            return std::nullopt;
          }
          // Pre-increment makes the first answer "1".
          return std::to_string(++counter);
        }};
  }
};

// Serves until a byte comes on `stop` (checked between dispatches).
int serve_in_child(Pipe& ready, Pipe& stop) {
  // The parent is told ready only after start succeeds, so it never connects before the service
  // exists; exit code 10 means start failed.
  EventLoop loop;
  CountingServer counting;
  auto server = LinkServer::start("SHEETS", loop, counting.callbacks());
  if (!server) return 10;
  ready.send();
  while (!stop.receive(0)) loop.dispatch(20);
  return 0;
}

TEST(LinkService, RefusesAWrongServiceTopicItemOrFormat) {
  Pipe ready;
  Pipe stop;
  Child child([&] { return serve_in_child(ready, stop); });
  ASSERT_TRUE(ready.receive(10000));
  // The parent's own loop serves only the client side; the server runs in the child.
  EventLoop loop;

  struct Case {
    const char* service;
    const char* topic;
    const char* item;
    std::uint32_t format;
    int connect_error;  // 0: the conversation opens
    bool advise_accepted;
  };
  // An unknown service fails with ENOENT, a wrong topic with ECONNREFUSED from the connect
  // callback, and a wrong item or format still connects but the advise is refused.
  const Case cases[] = {
      {"SHEETS", "LinkTopic", "Item1", kLinkFormatText, 0, true},
      {"sheets", "linktopic", "ITEM1", kLinkFormatText, 0, true},  // names ignore case
      {"OTHER", "LinkTopic", "Item1", kLinkFormatText, ENOENT, false},
      {"SHEETS", "OtherTopic", "Item1", kLinkFormatText, ECONNREFUSED, false},
      {"SHEETS", "LinkTopic", "Item2", kLinkFormatText, 0, false},
      {"SHEETS", "LinkTopic", "Item1", kOtherFormat, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.service) + "/" + c.topic + "/" + c.item + "/" + std::to_string(c.format));
    // A null data callback gives a client that takes no advised data.
    auto client = LinkClient::connect(c.service, c.topic, loop, nullptr);
    if (c.connect_error != 0) {
      ASSERT_FALSE(client);
      EXPECT_EQ(client.error().code, c.connect_error) << client.error().message;
      continue;
    }
    ASSERT_TRUE(client) << client.error().message;
    const Status advised = (*client)->advise_start(c.item, c.format);
    EXPECT_EQ(advised.ok(), c.advise_accepted);
    if (!advised) {
      EXPECT_EQ(advised.error().code, ECONNREFUSED);
    }
    // Request goes through the same item and format checks, so it succeeds exactly where the
    // advise did.
    auto data = (*client)->request(c.item, c.format);
    EXPECT_EQ(data.ok(), c.advise_accepted) << "a request is refused where an advise is";
  }
  stop.send();
  EXPECT_EQ(child.wait(), 0);
}

TEST(LinkService, EveryAdviseSendsEachSubscriberFreshDataAndAGoneSubscriberIsDropped) {
  EventLoop loop;
  CountingServer counting;
  auto server = LinkServer::start("SHEETS", loop, counting.callbacks());
  ASSERT_TRUE(server) << server.error().message;
  // The second start differs only in case, so service names also clash without regard to case.
  EXPECT_FALSE(LinkServer::start("sheets", loop, counting.callbacks())) << "one server per service";

  // Each subscriber reports every piece of data it gets, and ends after
  // `wanted` of them; the second one never ends by itself.
  auto subscriber = [](Pipe& out, int wanted) {
    EventLoop child_loop;
    int got = 0;
    auto client = LinkClient::connect("SHEETS", "LinkTopic", child_loop,
                                      [&](std::string_view item, std::uint32_t format, std::string_view data) {
                                        if (item != "Item1" || format != kLinkFormatText) return;
                                        // The data is followed by ';' as a terminator, so the
                                        // parent can split texts that arrive on one pipe.
                                        for (char ch : data) out.send(ch);
                                        out.send(';');
                                        ++got;
                                      });
    // Exit code 10 marks a failed connect or advise; '+' then tells the parent the subscription is
    // in place.
    if (!client || !(*client)->advise_start("Item1", kLinkFormatText)) return 10;
    out.send('+');
    while (wanted == 0 || got < wanted) child_loop.dispatch(1000);
    return 0;
  };
  Pipe first_out;
  Pipe second_out;
  Child first([&] { return subscriber(first_out, 2); });
  Child second([&] { return subscriber(second_out, 0); });
  // The server runs in this loop, so the loop is dispatched on every retry, or the subscribers'
  // messages would never be handled.
  auto dispatch_until = [&](auto condition) {
    return testsupport::eventually([&] {
      loop.dispatch(10);
      return condition();
    });
  };
  // Returns the text gathered so far when no byte comes in time.
  auto next_text = [](Pipe& pipe) {
    std::string text;
    for (;;) {
      auto c = pipe.receive(10000);
      if (!c || *c == ';') return text;
      text += *c;
    }
  };
  ASSERT_TRUE(dispatch_until([&] { return (*server)->subscription_count() == 2; }));
  EXPECT_EQ(first_out.receive(10000), '+');
  EXPECT_EQ(second_out.receive(10000), '+');

  // Each advise makes data anew for each subscriber: the counter's numbers
  // are handed out one by one.
  EXPECT_EQ((*server)->post_advise("linktopic", "item1"), 2u);
  // A set is used because the order in which the two children are served is not fixed; starting
  // from 0, two data calls give 1 and 2.
  const std::set<std::string> once = {next_text(first_out), next_text(second_out)};
  EXPECT_EQ(once, (std::set<std::string>{"1", "2"}));
  EXPECT_EQ((*server)->post_advise("LinkTopic", "Item1"), 2u);
  const std::set<std::string> twice = {next_text(first_out), next_text(second_out)};
  // 3 and 4, not the same number twice, show that data is made once per subscriber on each advise.
  EXPECT_EQ(twice, (std::set<std::string>{"3", "4"}));
  EXPECT_EQ((*server)->post_advise("LinkTopic", "Item2"), 0u) << "no one subscribed to that item";

  // The first subscriber ends its conversation by leaving; the second is killed.
  ASSERT_EQ(first.wait(), 0);
  second.kill();
  second.wait();
  // The killed subscriber may still be counted here; the advise below finds no live subscriber,
  // and both counts are zero after it.
  ASSERT_TRUE(dispatch_until([&] { return (*server)->conversation_count() <= 1; }));
  EXPECT_EQ((*server)->post_advise("LinkTopic", "Item1"), 0u);
  EXPECT_EQ((*server)->conversation_count(), 0u);
  EXPECT_EQ((*server)->subscription_count(), 0u);
}

TEST(LinkService, ASubscriberThatTakesNothingInIsDroppedWithoutHoldingTheServerUp) {
  EventLoop loop;
  CountingServer counting;
  auto server = LinkServer::start("SHEETS", loop, counting.callbacks());
  ASSERT_TRUE(server);
  // Subscribes, then never dispatches again: alive, but it takes nothing in
  // (a stopped or hanging subscriber).
  Pipe subscribed;
  Pipe stop;
  Child stuck([&] {
    EventLoop child_loop;
    auto client = LinkClient::connect("SHEETS", "LinkTopic", child_loop, nullptr);
    if (!client || !(*client)->advise_start("Item1", kLinkFormatText)) return 10;
    subscribed.send();
    // This very long wait keeps the child alive but idle, so it never reads what the server sends.
    stop.receive(600000);  // killed with the test when it does not come
    return 0;
  });
  ASSERT_TRUE(testsupport::eventually([&] {
    loop.dispatch(10);
    return (*server)->subscription_count() == 1;
  }));
  ASSERT_TRUE(subscribed.receive(10000));

  // Its queue fills; from then on each advise fails at once, and after a
  // few in a row the subscriber is dropped with its conversation.
  int advises = 0;
  // The bound of 100000 ends the loop even when the server never drops the subscriber, so the test
  // fails instead of hanging.
  while ((*server)->conversation_count() == 1 && advises < 100000) {
    (*server)->post_advise("LinkTopic", "Item1");
    ++advises;
  }
  EXPECT_EQ((*server)->conversation_count(), 0u) << advises << " advises";
  EXPECT_EQ((*server)->subscription_count(), 0u);
  // More than three advises show that the drop comes only after the queue fills and several
  // failures follow in a row, not on the first one.
  EXPECT_GT(advises, 3);
  stop.send();
  EXPECT_EQ(stuck.wait(), 0);
}

TEST(LinkService, MessagesOfAConversationFromAnotherProcessAreRefused) {
  EventLoop loop;
  CountingServer counting;
  auto server = LinkServer::start("SHEETS", loop, counting.callbacks());
  ASSERT_TRUE(server);

  // Another process opens a conversation; this one then tries to use it
  // with the conversation numbers the server hands out.
  Pipe ready;
  Pipe stop;
  Child owner([&] {
    EventLoop child_loop;
    auto c = LinkClient::connect("SHEETS", "LinkTopic", child_loop, nullptr);
    if (!c) return 10;
    ready.send();
    while (!stop.receive(0)) child_loop.dispatch(20);
    return 0;
  });
  ASSERT_TRUE(testsupport::eventually([&] {
    loop.dispatch(10);
    return (*server)->conversation_count() == 1;
  }));
  ASSERT_TRUE(ready.receive(10000));

  // The intruder gets its own endpoint to send from, so the server sees a sender other than the
  // owner of the conversation.
  Child intruder([&] {
    auto sink = LivenessToken::create();
    if (!sink) return 10;
    const EndpointId server_id = find_endpoint("link:SHEETS", "LinkService");
    // The head aims at conversation 1, the owner's, with the text format and a zero ticket.
    const auto block = link_wire::encode({1, kLinkFormatText, 0, 0}, "Item1", {});
    auto r = send_copy_data(server_id, (*sink)->id(), link_wire::kAdviseStart, block, 10000);
    // The server must answer kUnknownConversation, because the conversation does not belong to
    // this sender.
    return r && *r == link_wire::kUnknownConversation ? 0 : 11;
  });
  while (!intruder.wait(0)) loop.dispatch(10);
  EXPECT_EQ(intruder.wait(), 0);
  EXPECT_EQ((*server)->subscription_count(), 0u);
  stop.send();
  EXPECT_EQ(owner.wait(), 0);
}

TEST(LinkWire, DecodesWhatItEncodesAndRefusesShortBlocks) {
  // The head's first field is the conversation, 7 here, and its third is the ticket, 3 here.
  const auto block = link_wire::encode({7, kLinkFormatText, 3, 0}, "Item1", "data");
  const auto m = link_wire::decode(block);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->head.conversation, 7u);
  EXPECT_EQ(m->head.ticket, 3u);
  EXPECT_EQ(m->name, "Item1");
  EXPECT_EQ(m->rest, "data");
  // A block one byte shorter than the head is refused; a block two bytes past the head cannot hold
  // the five-byte name the head announces.
  EXPECT_FALSE(link_wire::decode(std::span(block).first(sizeof(link_wire::Head) - 1)));
  EXPECT_FALSE(link_wire::decode(std::span(block).first(sizeof(link_wire::Head) + 2)))
      << "the name runs past the block";
}

}  // namespace
}  // namespace platform
