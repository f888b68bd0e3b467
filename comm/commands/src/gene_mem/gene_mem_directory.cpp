/*
 * Handles a general-memory store's directory as a plain struct. It builds a fresh one with a BCD
 * build time and a XOR check word, checks it, converts it to and from raw bytes, and measures
 * named items. An item lies in one or more entries, each an inclusive first..last span of the data
 * area, found by its name field. plan_gene_mem_store decides where a new copy of an item goes:
 * beside the old copy when the free space allows, else in the room that freeing the old copy
 * makes. allocate_gene_mem fills the gaps between used entries in address order. The functions
 * change only the directory they are given or return; writing it to the unit is the caller's part.
 */
#include "gene_mem/gene_mem_directory.h"

#include <algorithm>
#include <cstring>

#include "plccmd/file_codes.h"
#include "plclink/codes.h"

namespace plccmd {
namespace {

// Only the last two decimal digits are kept: 2024 gives 24, stored as 0x24.
std::uint8_t bcd(int value) {
  const int two = value % 100;
  return static_cast<std::uint8_t>((two / 10) << 4 | (two % 10));
}

// The check word covers the directory's bytes except the last two.
constexpr std::size_t kCheckedWords = (kGeneMemDirectorySize - 2) / 2;

}  // namespace

std::optional<GeneMemName> gene_mem_name(std::string_view name) {
  // Names run from 1 to kGeneMemNameChars characters; shorter ones are zero-padded by the
  // value-initialized field.
  if (name.empty() || name.size() > kGeneMemNameChars) return std::nullopt;
  GeneMemName field{};
  std::copy(name.begin(), name.end(), field.begin());
  return field;
}

GeneMemDirectory build_gene_mem_directory(const GeneMemFacts& facts,
                                          const platform::LocalTime& now) {
  GeneMemDirectory directory{};
  directory.state = kGeneMemValid;
  directory.model_code = facts.model_code;
  directory.layout = kGeneMemLayout;
  directory.area_size = facts.area_size;
  directory.ext_byte2 = facts.ext_byte2;
  const int fields[6] = {now.year, now.month, now.day, now.hour, now.minute, now.second};
  for (std::size_t i = 0; i < 6; ++i) directory.built[i] = bcd(fields[i]);
  // Sealing comes last, after every field it covers is set.
  seal_gene_mem_directory(directory);
  return directory;
}

std::uint16_t gene_mem_check_word(const GeneMemDirectory& directory) {
  const auto bytes = gene_mem_bytes(directory);
  std::uint16_t check = 0;
  for (std::size_t i = 0; i < kCheckedWords; ++i) {
    // Byte 2i is the low half and byte 2i+1 the high half of each word.
    check ^= static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return check;
}

void seal_gene_mem_directory(GeneMemDirectory& directory) {
  directory.check = gene_mem_check_word(directory);
}

int check_gene_mem_directory(const GeneMemDirectory& directory) {
  // A wrong state and a check word that does not match give the same kErrStoreDirectory.
  if (directory.state != kGeneMemValid) return kErrStoreDirectory;
  if (directory.check != gene_mem_check_word(directory)) return kErrStoreDirectory;
  return plclink::kOk;
}

GeneMemDirectory gene_mem_directory_from(
    std::span<const std::uint8_t, kGeneMemDirectorySize> bytes) {
  GeneMemDirectory directory;
  std::memcpy(&directory, bytes.data(), kGeneMemDirectorySize);
  return directory;
}

std::array<std::uint8_t, kGeneMemDirectorySize> gene_mem_bytes(const GeneMemDirectory& directory) {
  std::array<std::uint8_t, kGeneMemDirectorySize> bytes;
  std::memcpy(bytes.data(), &directory, kGeneMemDirectorySize);
  return bytes;
}

// An entry is free when its first name byte is 0, which an entry reset to GeneMemEntry{} has.
bool entry_used(const GeneMemEntry& entry) { return entry.name[0] != 0; }

bool entry_named(const GeneMemEntry& entry, const GeneMemName& name) {
  // The whole field width is compared, so the zero padding must match too.
  return entry_used(entry) && std::memcmp(entry.name, name.data(), kGeneMemNameChars) == 0;
}

std::int64_t entry_size(const GeneMemEntry& entry) {
  // Bounds are inclusive: first 100 and last 199 give 100 bytes.
  return static_cast<std::int64_t>(entry.last) - entry.first + 1;
}

std::int64_t gene_mem_item_size(const GeneMemDirectory& directory, const GeneMemName* name) {
  std::int64_t size = 0;
  for (const GeneMemEntry& entry : directory.entries) {
    // A null name sums every used entry.
    if (name != nullptr ? entry_named(entry, *name) : entry_used(entry)) size += entry_size(entry);
  }
  return size;
}

std::vector<int> gene_mem_item_entries(const GeneMemDirectory& directory,
                                       const GeneMemName& name) {
  std::vector<int> indices;
  for (std::size_t i = 0; i < kGeneMemEntries; ++i) {
    if (entry_named(directory.entries[i], name)) indices.push_back(static_cast<int>(i));
  }
  return indices;
}

void free_gene_mem_entries(GeneMemDirectory& directory, const std::vector<int>& indices) {
  for (const int index : indices) directory.entries[index] = GeneMemEntry{};
}

std::int64_t gene_mem_free_bytes(const GeneMemDirectory& directory) {
  // This counts all gaps together, so an item that fits this total can still fail to get a free
  // entry.
  return static_cast<std::int64_t>(directory.area_size) - kGeneMemDataStart -
         gene_mem_item_size(directory, nullptr);
}

GeneMemPlacement allocate_gene_mem(GeneMemDirectory& directory, const GeneMemName& name,
                                   std::int64_t size) {
  // The allocation works on a copy; the caller's directory changes only on success.
  GeneMemDirectory placed = directory;
  std::vector<int> used;
  for (std::size_t i = 0; i < kGeneMemEntries; ++i) {
    if (entry_used(placed.entries[i])) used.push_back(static_cast<int>(i));
  }
  // Used entries are ordered by their first byte so the gaps are visited in address order.
  std::stable_sort(used.begin(), used.end(), [&](int a, int b) {
    return placed.entries[a].first < placed.entries[b].first;
  });

  GeneMemPlacement placement;
  std::int64_t start = kGeneMemDataStart;
  std::int64_t remaining = size;
  // Fills the gap start..end (inclusive); false when no entry is free.
  const auto fill = [&](std::int64_t end) {
    // An empty gap succeeds without using an entry.
    if (end < start) return true;
    const auto free = std::find_if(std::begin(placed.entries), std::end(placed.entries),
                                   [](const GeneMemEntry& e) { return !entry_used(e); });
    if (free == std::end(placed.entries)) return false;
    // A gap takes at most what remains: start 10, 5 remaining and end 100 give last 14.
    const std::int64_t last = std::min(end, start + remaining - 1);
    std::copy(name.begin(), name.end(), free->name);
    free->first = static_cast<std::int32_t>(start);
    free->last = static_cast<std::int32_t>(last);
    placement.entries.push_back(static_cast<int>(free - std::begin(placed.entries)));
    remaining -= last - start + 1;
    return true;
  };
  const auto done = [&] { return !placement.entries.empty() && remaining <= 0; };
  for (const int index : used) {
    if (!fill(static_cast<std::int64_t>(placed.entries[index].first) - 1)) {
      return {kErrStoreNoEntry, {}};
    }
    if (done()) break;
    // start only moves forward, past each used entry's last byte.
    start = std::max(start, static_cast<std::int64_t>(placed.entries[index].last) + 1);
  }
  // What is still left goes into the gap up to the area's end.
  if (!done() && !fill(static_cast<std::int64_t>(placed.area_size) - 1)) {
    return {kErrStoreNoEntry, {}};
  }
  // Gaps ran out before the size was placed.
  if (remaining > 0) return {kErrStoreFull, {}};
  directory = placed;
  return placement;
}

GeneMemStorePlan plan_gene_mem_store(const GeneMemDirectory& directory, const GeneMemName& name,
                                     std::int64_t size) {
  GeneMemStorePlan plan;
  plan.old_entries = gene_mem_item_entries(directory, name);
  // The new copy goes beside the old one only when it fits in the free space with the old entries
  // still counted, so the old copy stays in place.
  if (!plan.old_entries.empty() && size <= gene_mem_free_bytes(directory)) {
    plan.directory = directory;
    GeneMemPlacement beside = allocate_gene_mem(plan.directory, name, size);
    if (beside.result == plclink::kOk) {
      plan.new_entries = std::move(beside.entries);
      std::sort(plan.new_entries.begin(), plan.new_entries.end());
      return plan;
    }
  }
  plan.directory = directory;
  // In the fallback the old entries are freed within the plan, and old_entries is emptied.
  free_gene_mem_entries(plan.directory, plan.old_entries);
  plan.old_entries.clear();
  if (size > gene_mem_free_bytes(plan.directory)) {
    plan.result = kErrStoreFull;
    return plan;
  }
  GeneMemPlacement placement = allocate_gene_mem(plan.directory, name, size);
  plan.result = placement.result;
  plan.new_entries = std::move(placement.entries);
  std::sort(plan.new_entries.begin(), plan.new_entries.end());
  return plan;
}

std::int32_t gene_mem_area_end(const GeneMemDirectory& directory) {
  // The end is one past the highest used byte, or the data start when no entry is used.
  std::int64_t end = kGeneMemDataStart;
  for (const GeneMemEntry& entry : directory.entries) {
    if (entry_used(entry)) end = std::max(end, static_cast<std::int64_t>(entry.last) + 1);
  }
  return static_cast<std::int32_t>(end);
}

}  // namespace plccmd
