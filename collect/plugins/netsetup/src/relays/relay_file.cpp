/*
 * Builds and completes the relays and comments files as byte strings; a relays file is a head
 * followed by sets of 600 equal-sized entries. New files fill every set with node-1 entries.
 * Completion appends node-0 entries from wherever a short file stops, then writes the set count
 * into the head.
 */
#include "relays/relay_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace netsetup {
namespace {

using settingsfiles::RelayEntry;
using settingsfiles::RelayFileHead;

constexpr std::size_t kEntrySize = sizeof(RelayEntry);
constexpr std::size_t kHeadSize = sizeof(RelayFileHead);

// A set of 600 new entries as a byte run.
std::string set_bytes(std::int16_t node) {
  const RelayEntry entry = new_entry(node);
  std::string bytes(settingsfiles::kRelaySetSize, '\0');
  for (int e = 0; e < settingsfiles::kRelayEntries; ++e)
    std::memcpy(&bytes[e * kEntrySize], &entry, kEntrySize);
  return bytes;
}

// A file shorter than the head is read with its missing bytes as zero, giving a count of 0 when
// none of it is present.
std::int16_t set_count(const std::string& bytes) {
  RelayFileHead head{};
  std::memcpy(&head, bytes.data(), std::min(bytes.size(), sizeof head));
  return head.set_count;
}

}  // namespace

RelayEntry new_entry(std::int16_t node) {
  RelayEntry entry{};
  entry.node = node;
  entry.word_count = 1;
  return entry;
}

std::string new_relay_file() {
  RelayFileHead head{settingsfiles::current_header(), settingsfiles::kRelaySets};
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  const std::string set = set_bytes(1);
  for (int s = 0; s < settingsfiles::kRelaySets; ++s) bytes += set;
  return bytes;
}

std::optional<std::string> completed_relay_file(std::string bytes) {
  return completed_relay_sets(std::move(bytes), settingsfiles::kRelaySets);
}

std::optional<std::string> completed_relay_sets(std::string bytes, int sets) {
  const std::size_t full_size = settingsfiles::relay_set_offset(sets);
  // A file counts as whole only when both its count and its length reach `sets`; a longer file is
  // left as it is.
  if (set_count(bytes) >= sets && bytes.size() >= full_size) return std::nullopt;
  // A file too short to hold the head is padded with zeros, so the count can be written at its
  // offset.
  if (bytes.size() < kHeadSize) bytes.resize(kHeadSize, '\0');
  const std::string added = set_bytes(0);
  while (bytes.size() < full_size) {
    const std::size_t missing = full_size - bytes.size();
    // into_set is how far the last partial set got, so appending resumes at the same point in the
    // entry pattern. A file ending 10 bytes into a set first gets the set's bytes from byte 10 on,
    // then whole sets.
    const std::size_t into_set = (bytes.size() - kHeadSize) % settingsfiles::kRelaySetSize;
    bytes.append(added, into_set, std::min(missing, added.size() - into_set));
  }
  const auto count = static_cast<std::int16_t>(sets);
  // The count is written even when only the count was short and no bytes were added.
  std::memcpy(&bytes[offsetof(RelayFileHead, set_count)], &count, sizeof count);
  return bytes;
}

std::optional<std::string> completed_comments(std::string bytes) {
  // Longer comment files are left as they are.
  if (bytes.size() >= settingsfiles::kRelayCommentsSize) return std::nullopt;
  bytes.resize(settingsfiles::kRelayCommentsSize, '\0');
  return bytes;
}

}  // namespace netsetup
