// What travels over an endpoint's socket. A request is this header followed
// by `data_size` bytes of copied data; the answer to a sent (not posted)
// request is one little-endian 32-bit value. Both ends run on this machine,
// but the layout is fixed all the same, so that programs built apart still
// understand each other.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace platform::wire {

static_assert(std::endian::native == std::endian::little, "the wire records are little-endian");

inline constexpr std::uint32_t kRequestMagic = 0x45434C50;  // "PLCE"
inline constexpr std::uint32_t kFlagPosted = 1u << 0;       // no answer is sent
inline constexpr std::uint32_t kFlagHasData = 1u << 1;      // a copied data block follows
inline constexpr std::uint32_t kKnownFlags = kFlagPosted | kFlagHasData;
// Larger blocks are refused before anything is allocated for them.
inline constexpr std::uint32_t kMaxData = 16u * 1024u * 1024u;

#pragma pack(push, 1)
struct RequestHeader {
  std::uint32_t magic;
  std::uint32_t flags;
  std::uint32_t message;
  std::uint32_t wparam;
  std::uint32_t lparam;
  std::uint32_t data_kind;
  std::uint32_t data_size;
};
#pragma pack(pop)

static_assert(sizeof(RequestHeader) == 28);
static_assert(offsetof(RequestHeader, flags) == 4);
static_assert(offsetof(RequestHeader, message) == 8);
static_assert(offsetof(RequestHeader, data_kind) == 20);
static_assert(offsetof(RequestHeader, data_size) == 24);

using Answer = std::int32_t;
static_assert(sizeof(Answer) == 4);

}  // namespace platform::wire
