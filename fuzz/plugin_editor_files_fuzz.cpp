// The plug-in editors' readings of the files they open: whatever the
// bytes, an older relay file is completed to exactly its full size with 65
// sets and its sets kept, a comment file to its 65 comments.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "relays/relay_file.h"

namespace {

void relay_file(std::string bytes) {
  const auto completed = netsetup::completed_relay_file(bytes);
  if (!completed) return;
  settingsfiles::RelayFileHead head{};
  std::memcpy(&head, completed->data(), sizeof head);
  if (completed->size() != settingsfiles::kRelayFileSize ||
      head.set_count != settingsfiles::kRelaySets)
    std::abort();
  const std::size_t kept = std::min(bytes.size(), completed->size());
  if (kept > sizeof head && completed->compare(sizeof head, kept - sizeof head, bytes, sizeof head,
                                               kept - sizeof head) != 0) {
    std::abort();
  }
}

void relay_comments(std::string bytes) {
  const auto completed = netsetup::completed_comments(bytes);
  if (completed && (completed->size() != settingsfiles::kRelayCommentsSize ||
                    completed->compare(0, bytes.size(), bytes) != 0)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t selector = input.byte();
  const std::string bytes(input.rest());
  switch (selector % 2) {
    case 0:
      relay_file(bytes);
      break;
    default:
      relay_comments(bytes);
      break;
  }
  return 0;
}
