// The directory of the general-memory file store: the first 512 bytes of
// the PLC's general-purpose memory, little-endian, listing up to 16
// fragments of named items. An item is every used entry that carries its
// name; its data are the fragments in entry order. Everything here is pure:
// the store (gene_mem_store.h) moves the bytes.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace plccmd {

static_assert(std::endian::native == std::endian::little,
              "the directory is read and written as the PLC keeps it, little-endian");

inline constexpr std::size_t kGeneMemDirectorySize = 512;
inline constexpr std::size_t kGeneMemEntries = 16;
inline constexpr std::size_t kGeneMemNameChars = 8;
// Data lie from here to the end of the area.
inline constexpr std::int32_t kGeneMemDataStart = 512;
inline constexpr std::uint16_t kGeneMemValid = 0x55AA;
inline constexpr std::uint16_t kGeneMemUpdating = 1;
inline constexpr std::uint16_t kGeneMemLayout = 256;

#pragma pack(push, 1)

struct GeneMemEntry {
  char name[kGeneMemNameChars];  // NUL-padded; a first byte of 0 marks the entry free
  std::int32_t first;
  std::int32_t last;
};

struct GeneMemDirectory {
  std::uint16_t state;
  std::uint16_t model_code;
  std::uint16_t layout;         // 256
  std::int32_t area_size;       // bytes
  std::uint16_t ext_byte2;
  std::uint8_t reserved1[52];
  std::uint8_t built[6];        // BCD: year (two digits), month, day, hour, minute, second
  std::uint8_t reserved2[10];
  GeneMemEntry entries[kGeneMemEntries];
  std::uint8_t reserved3[174];
  std::uint16_t check;          // XOR of the 255 words before it
};

#pragma pack(pop)

static_assert(sizeof(GeneMemEntry) == 16);
static_assert(sizeof(GeneMemDirectory) == kGeneMemDirectorySize);
static_assert(offsetof(GeneMemDirectory, model_code) == 2);
static_assert(offsetof(GeneMemDirectory, layout) == 4);
static_assert(offsetof(GeneMemDirectory, area_size) == 6);
static_assert(offsetof(GeneMemDirectory, ext_byte2) == 10);
static_assert(offsetof(GeneMemDirectory, built) == 64);
static_assert(offsetof(GeneMemDirectory, entries) == 80);
static_assert(offsetof(GeneMemDirectory, reserved3) == 336);
static_assert(offsetof(GeneMemDirectory, check) == 510);

using GeneMemName = std::array<char, kGeneMemNameChars>;

// What the directory records of the PLC, from its extended status.
struct GeneMemFacts {
  std::uint16_t model_code = 0;
  std::int32_t area_size = 0;  // bytes
  std::uint16_t ext_byte2 = 0;
};

// The padded name field of an item name; nullopt for an empty name or one
// of more than 8 characters, which the field cannot hold as given.
std::optional<GeneMemName> gene_mem_name(std::string_view name);

// A fresh, empty, valid directory built at `now`.
GeneMemDirectory build_gene_mem_directory(const GeneMemFacts& facts,
                                          const platform::LocalTime& now);
// The XOR of the words before the check word.
std::uint16_t gene_mem_check_word(const GeneMemDirectory& directory);
// Sets the check word.
void seal_gene_mem_directory(GeneMemDirectory& directory);
// 0, or -10402 for a state mark other than 0x55AA or a wrong check word.
int check_gene_mem_directory(const GeneMemDirectory& directory);

GeneMemDirectory gene_mem_directory_from(std::span<const std::uint8_t, kGeneMemDirectorySize> bytes);
std::array<std::uint8_t, kGeneMemDirectorySize> gene_mem_bytes(const GeneMemDirectory& directory);

bool entry_used(const GeneMemEntry& entry);
bool entry_named(const GeneMemEntry& entry, const GeneMemName& name);
std::int64_t entry_size(const GeneMemEntry& entry);
// The bytes of an item (all used entries when `name` is null).
std::int64_t gene_mem_item_size(const GeneMemDirectory& directory, const GeneMemName* name);
// The entry indices of an item, in entry order.
std::vector<int> gene_mem_item_entries(const GeneMemDirectory& directory,
                                       const GeneMemName& name);
// Frees the entries of `indices` (all of a name: gene_mem_item_entries).
void free_gene_mem_entries(GeneMemDirectory& directory, const std::vector<int>& indices);
// Bytes of the data space that no used entry holds.
std::int64_t gene_mem_free_bytes(const GeneMemDirectory& directory);

// Places `size` bytes for `name` first-fit from the low addresses, split
// over as many gaps as it takes, each fragment in the lowest free entry
// (every used entry keeps its bytes, an old item of the same name too).
// The indices of the new entries, in address order, or
// -10405 when the entries run out (the directory is left as it was) or
// -10400 when the gaps hold too few bytes. An item of 0 bytes gets one
// entry whose last address is its first - 1.
struct GeneMemPlacement {
  int result = 0;
  std::vector<int> entries;
};
GeneMemPlacement allocate_gene_mem(GeneMemDirectory& directory, const GeneMemName& name,
                                   std::int64_t size);

// Where a store puts an item of `size` bytes: beside the old item of its
// name when both fit (the old entries stay until the store is complete, so
// that a store that fails leaves the old item as it was), else in the room
// the old item leaves. `result`: 0, -10400 (too few free bytes) or -10405
// (too few entries).
struct GeneMemStorePlan {
  int result = 0;
  GeneMemDirectory directory{};  // with the new entries (and the old ones)
  std::vector<int> new_entries;  // in entry order
  std::vector<int> old_entries;  // to drop once the item is complete
};
GeneMemStorePlan plan_gene_mem_store(const GeneMemDirectory& directory, const GeneMemName& name,
                                     std::int64_t size);

// The end of the used area the PLC is told of: the highest used address
// + 1, 512 when nothing is used.
std::int32_t gene_mem_area_end(const GeneMemDirectory& directory);

}  // namespace plccmd
