// The plug-in editors' readings of what they open and are typed: whatever
// the bytes, an older relay file is completed to exactly its full size
// with 65 sets and its sets kept, a comment file to its 65 comments; a
// message file's numbers stay within its head and its bytes; an error text
// is found or said to be missing; a data file name passes only when it is
// one the main program can make its files of.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "definitions/name_check.h"
#include "formulas/error_texts.h"
#include "fuzz_input.h"
#include "messages/message_file.h"
#include "relays/relay_file.h"
#include "settingsfiles/word_message_file.h"

namespace {

// Completed to one set more than the input reaches (65 at most, as the
// editor completes every file): a small input makes a small file.
void relay_file(std::string bytes) {
  const std::size_t reached = bytes.size() / settingsfiles::kRelaySetSize;
  const int sets = static_cast<int>(std::min<std::size_t>(reached + 1, settingsfiles::kRelaySets));
  const auto completed = netsetup::completed_relay_sets(bytes, sets);
  if (!completed) return;
  settingsfiles::RelayFileHead head{};
  std::memcpy(&head, completed->data(), sizeof head);
  if (completed->size() != settingsfiles::relay_set_offset(sets) || head.set_count != sets) std::abort();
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

void message_head(std::string_view bytes) {
  const msgop::MessagesHead head = msgop::read_head(bytes);
  if (head.count < 0 || head.count > settingsfiles::kMessageNumbers || head.whole < 0 ||
      head.whole > head.count) {
    std::abort();
  }
  if (head.whole > 0 && settingsfiles::word_message_offset(head.whole + 1) > bytes.size())
    std::abort();
}

void error_text(fuzz::Input& input) {
  const int code = input.take<std::int16_t>();
  const std::string text = formulaop::error_text(input.rest(), code);
  if (text.size() > 99) std::abort();
}

void file_name(std::string_view name) {
  const auto check = filemaster::check_name_text(name);
  if (check == filemaster::NameCheck::ok) {
    if (name.size() > filemaster::kNameBytes || name.empty()) std::abort();
    for (unsigned char c : name) {
      if (c < 0x20) std::abort();
    }
  }
  (void)filemaster::same_data_file(name, "DATA", "/work");
  (void)filemaster::without_leading_blanks(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t selector = input.byte();
  switch (selector % 5) {
    case 0: relay_file(std::string(input.rest())); break;
    case 1: relay_comments(std::string(input.rest())); break;
    case 2: message_head(input.rest()); break;
    case 3: error_text(input); break;
    default: file_name(input.rest()); break;
  }
  return 0;
}
