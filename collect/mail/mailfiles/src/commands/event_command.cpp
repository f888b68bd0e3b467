/*
 * Parses a line made of V, decimal word digits, one hexadecimal bit digit, a dash and 0 or 1.
 * Blanks are dropped and letters upper-cased first. The result is event number word times 16 plus
 * bit, with an on/off state; any other shape gives nullopt.
 */
#include "mailfiles/event_command.h"

#include <string>

namespace mailfiles {
namespace {

// "V", two word digits, the bit digit, "-" and the state.
constexpr std::size_t kLongestLine = 6;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<EventCommand> ParseEventCommandLine(std::string_view line) {
  std::string text;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // Gives up at the seventh non-blank character, so an overlong line is refused before it is
    // built.
    if (text.size() == kLongestLine) return std::nullopt;
    text += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (text.size() < 4 || text.front() != 'V') return std::nullopt;
  const std::size_t dash = text.size() - 2;
  if (text[dash] != '-' || (text.back() != '0' && text.back() != '1')) return std::nullopt;
  const std::string_view word = std::string_view(text).substr(1, dash - 2);
  const int bit = hex_value(text[dash - 1]);
  if (bit < 0) return std::nullopt;
  int word_value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    word_value = word_value * 10 + (c - '0');
  }
  // Example: v1a-1 becomes V1A-1, giving word 1 and bit 10, so event 26, on. V0-1 has no word
  // digits and gives event 0.
  return EventCommand{word_value * 16 + bit, text.back() == '1'};
}

}  // namespace mailfiles
