/*
 * Reads a word-message image's head: the version check, the count clamped to 0 to kMessageNumbers,
 * and how many of those records the following bytes hold whole.
 */
#include "messages/message_file.h"

#include <algorithm>
#include <cstring>

#include "settingsfiles/word_message_file.h"

namespace msgop {

MessagesHead read_head(std::string_view bytes) {
  MessagesHead head;
  head.version_ok = settingsfiles::version_matches({bytes.data(), bytes.size()});
  if (bytes.size() < sizeof(settingsfiles::WordMessageHead)) return head;
  settingsfiles::WordMessageHead record{};
  std::memcpy(&record, bytes.data(), sizeof record);
  head.count = std::clamp<int>(record.count, 0, settingsfiles::kMessageNumbers);
  // E.g. a count of 5 with bytes for 3 whole records after the head gives whole 3.
  const std::size_t records = (bytes.size() - sizeof record) / sizeof(settingsfiles::WordMessage);
  head.whole =
      static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(head.count), records));
  return head;
}

}  // namespace msgop
