/*
 * Turns entry fields into relay texts by building a word-and-bit text and passing it through
 * commonlib's device parser and formatter, which validates and normalises it in one go. The same
 * range and notation functions serve the shown rows and the whole-set check, so a set passes only
 * when every row would show as valid.
 */
#include "relays/relay_texts.h"

#include <cstdio>

#include "commonlib/device_address.h"

namespace netsetup {
namespace {

constexpr int kNotationColumns = 8;

// A relay text validated and written as commonlib writes it; nullopt when
// it is no device.
bool normalise(const std::string& text, std::string& out) {
  std::int16_t kind = 0;
  std::int32_t number = 0;
  if (commonlib_K_Get_Device(text.c_str(), &kind, &number) != 0) return false;
  char formatted[32] = {};
  if (commonlib_K_Put_Device(formatted, kind, number) != 0) return false;
  out = formatted;
  return true;
}

// The word goes in decimal, followed by the bit character: relay("R", 10, '0') is "R100".
std::string relay(const char* letter, int word, char bit) {
  return std::string(letter) + std::to_string(word) + bit;
}

std::string padded(std::string text) {
  // Texts of eight or more characters are kept whole.
  if (text.size() < kNotationColumns) text.resize(kNotationColumns, ' ');
  return text;
}

}  // namespace

int shown_node(const RelayEntry& entry) {
  // Negative stored values show as node 0, area WR and one word.
  return entry.node < 0 ? 0 : entry.node;
}
int shown_area(const RelayEntry& entry) {
  return entry.area < 0 ? settingsfiles::kRelayAreaWR : entry.area;
}
int shown_word_count(const RelayEntry& entry) {
  return entry.word_count < 1 ? 1 : entry.word_count;
}

RangeTexts link_range(int node, int area, int first_word, int word_count) {
  // Every area other than WL reads as R. Example: first word 10 with two words gives R100 to R11F
  // before normalising.
  const char* letter = area == settingsfiles::kRelayAreaWL ? "L" : "R";
  std::string from, to;
  if (!normalise(relay(letter, first_word, '0'), from) ||
      !normalise(relay(letter, first_word + word_count - 1, 'F'), to)) {
    // Returning {} leaves both texts empty and valid false.
    return {};
  }
  char unit[16] = {};
  commonlib_K_Put_Unit(unit, static_cast<std::int16_t>(node));
  return {unit + from, unit + to, true};
}

RangeTexts notation(int volka_number, int running_word, int word_count) {
  std::string from, to;
  if (!normalise(relay("M", running_word, '0'), from) ||
      !normalise(relay("M", running_word + word_count - 1, 'F'), to)) {
    return {};
  }
  // The VOLKA number is prefixed with no separator; VOLKA 5 at running word 0 gives "5" followed
  // by the normalised M00.
  const std::string volka = std::to_string(volka_number);
  return {padded(volka + from), padded(volka + to), true};
}

int running_word_before(std::span<const RelayEntry> entries, int first) {
  int words = 0;
  // Only indexes before first-1 count, capped at the number of entries; first 1 gives 0.
  for (int e = 0; e < first - 1 && e < static_cast<int>(entries.size()); ++e) {
    if (entries[static_cast<std::size_t>(e)].execute == 1)
      words += shown_word_count(entries[static_cast<std::size_t>(e)]);
  }
  return words;
}

int check_set(std::span<const RelayEntry> entries, int volka_number) {
  int running = 0;
  for (const RelayEntry& entry : entries) {
    const int count = shown_word_count(entry);
    // Every entry's range is checked, read or not. Only read entries get a notation and move the
    // running word, and the first failure decides the result.
    if (!link_range(shown_node(entry), shown_area(entry), entry.first_word, count).valid) {
      return kRangeInvalid;
    }
    if (entry.execute == 1) {
      if (!notation(volka_number, running, count).valid) return kNotationInvalid;
      running += count;
    }
  }
  return kSetValid;
}

std::string check_text(int result) {
  if (result == kNotationInvalid) return kNotationText;
  if (result == kRangeInvalid) return kRangeText;
  return {};
}

}  // namespace netsetup
