// What the link service's messages carry, as copied data blocks between the
// server's and the clients' endpoints: a fixed head, a name (service or
// item) and the rest (topic or the item's data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace platform::link_wire {

// Data kinds of the copied blocks.
enum Kind : std::uint32_t {
  kConnect = 1,      // client → server, sent; name = service, rest = topic
  kAdviseStart = 2,  // sent; name = item
  kAdviseStop = 3,   // sent; name = item
  kRequest = 4,      // sent; name = item; the data comes back posted as kRequestData
  kDisconnect = 5,   // posted
  kAdviseData = 16,  // server → client, posted; name = item, rest = data
  kRequestData = 17  // posted; name = item, rest = data
};

// Answers of the sent messages.
inline constexpr std::int32_t kAccepted = 1;
inline constexpr std::int32_t kRefused = 0;
inline constexpr std::int32_t kUnknownConversation = -1;

#pragma pack(push, 1)
struct Head {
  std::uint32_t conversation;
  std::uint32_t format;
  std::uint32_t ticket;     // pairs a request with its data
  std::uint32_t name_size;  // bytes of the name that follows the head
};
#pragma pack(pop)
static_assert(sizeof(Head) == 16);

struct Message {
  Head head{};
  std::string name;
  std::string rest;
};

// Both are exported for the platform's own tests, which send hand-made
// blocks.
PLATFORM_API std::vector<std::byte> encode(const Head& head, std::string_view name,
                                           std::string_view rest);
// nullopt for a block too short for its head or its name.
PLATFORM_API std::optional<Message> decode(std::span<const std::byte> block);

}  // namespace platform::link_wire
