/*
 * Decides key by key what an edit box accepts, returning the key to let through (letters
 * upper-cased in hex boxes) or nullopt to drop it. Length checks compare the box length with a
 * maximum but let a key through whenever text is selected, because typing then replaces the
 * selection. Other helpers pull the digits out of a text, turn them into a time of day, and check
 * time ranges.
 */
#include "editorshared/key_rules.h"

namespace editorshared {
namespace {

bool is_digit(int key) {
  return key >= '0' && key <= '9';
}
bool is_hex_letter(int key) {
  return key >= 'A' && key <= 'F';
}
bool is_clipboard_key(int key) {
  return key == key::kCtrlX || key == key::kCtrlC || key == key::kCtrlV;
}
int upper(int key) {
  return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

std::optional<int> number_key(std::size_t text_chars, std::size_t selected_chars, int key,
                              std::size_t max_chars, bool clipboard_keys_pass, bool hex) {
  // Backspace and, when allowed, Ctrl+X, Ctrl+C and Ctrl+V pass before the length check, so they
  // work in a full box.
  if (key == key::kBackspace || (clipboard_keys_pass && is_clipboard_key(key))) return key;
  // In a hex box 'a' comes back as 'A'; in a decimal box an upper-cased letter is still refused.
  const int typed = upper(key);
  // With max 4 and 4 characters, a key is dropped when nothing is selected and accepted when 1
  // character is selected.
  if (text_chars >= max_chars && selected_chars == 0) return std::nullopt;
  if (is_digit(typed) || (hex && is_hex_letter(typed))) return typed;
  return std::nullopt;
}

}  // namespace

// Counts bytes: 8 bytes of text with 3 selected and 2 typed gives 5 + 2 = 7, which passes a
// maximum of 8.
bool free_text_key_passes(std::string_view text, std::size_t selected_bytes, std::string_view typed,
                          std::size_t max_bytes) {
  if (typed.size() == 1 && typed[0] == key::kBackspace) return true;
  // The selection is clamped to the text size so kept can never wrap below zero.
  const std::size_t kept = text.size() - std::min(selected_bytes, text.size());
  return kept + typed.size() <= max_bytes;
}

std::optional<int> device_number_key(std::size_t text_chars, std::size_t selected_chars, int key,
                                     std::size_t max_chars, bool clipboard_keys_pass) {
  return number_key(text_chars, selected_chars, key, max_chars, clipboard_keys_pass, true);
}

std::optional<int> station_number_key(std::size_t text_chars, std::size_t selected_chars, int key,
                                      std::size_t max_chars, bool clipboard_keys_pass) {
  return number_key(text_chars, selected_chars, key, max_chars, clipboard_keys_pass, false);
}

std::optional<int> telephone_key(std::size_t text_chars, std::size_t selected_chars, int key,
                                 std::size_t max_chars) {
  // '.' and Backspace pass even in a full box; digits, '-' and ',' need room.
  if (key == '.' || key == key::kBackspace) return key;
  const bool room = text_chars < max_chars || selected_chars > 0;
  if (room && (is_digit(key) || key == '-' || key == ',')) return key;
  return std::nullopt;
}

std::optional<int> timer_device_key(std::size_t text_chars, std::size_t selected_chars, int key,
                                    std::size_t max_chars) {
  // '.' passes before the number rules; Backspace still passes through number_key, but clipboard
  // keys do not.
  if (key == '.') return key;
  return number_key(text_chars, selected_chars, key, max_chars, false, true);
}

std::optional<int> time_key(std::size_t text_chars, std::size_t selected_chars, int key) {
  if (key == '.' || key == key::kBackspace) return key;
  // Digits are limited to kTimeDigits unless a selection will be replaced.
  if (is_digit(key) && (text_chars < kTimeDigits || selected_chars > 0)) return key;
  return std::nullopt;
}

std::string digits_of(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    // The cast keeps bytes above 127 from turning negative before the digit test.
    if (is_digit(static_cast<unsigned char>(c))) digits += c;
  }
  return digits;
}

TimeOfDay time_of_digits(std::string_view text) {
  // The four zeros make sure s holds at least four digits: "9" becomes "90000", giving hour 90,
  // minute 0 and text "90:00". Digits after the fourth are ignored, and ranges are left to
  // check_time.
  const std::string s = digits_of(text) + "0000";
  TimeOfDay time;
  time.hour = (s[0] - '0') * 10 + (s[1] - '0');
  time.minute = (s[2] - '0') * 10 + (s[3] - '0');
  time.text = s.substr(0, 2) + ":" + s.substr(2, 2);
  return time;
}

// Returns 0, or -1, -2 or -3 for the first of hour, minute and second that is out of range.
int check_time(int hour, int minute, int second) {
  if (hour < 0 || hour > 23) return -1;
  if (minute < 0 || minute > 59) return -2;
  if (second < 0 || second > 59) return -3;
  return 0;
}

int check_num_key(int key) {
  // Zero means the key is refused.
  return is_digit(key) || key == key::kBackspace ? key : 0;
}

int check_hex_key(int key) {
  const int typed = upper(key);
  return is_digit(typed) || is_hex_letter(typed) || typed == key::kBackspace ? typed : 0;
}

// True only when the box has just reached its maximum length, differs from its kept value, and no
// action is busy.
bool focus_moves_on(std::size_t length, std::size_t max_length, bool differs_from_kept, bool busy) {
  return length == max_length && differs_from_kept && !busy;
}

}  // namespace editorshared
