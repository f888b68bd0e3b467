// What a key does in the text boxes of the input windows, as pure
// functions of the box's text, its selection, the key and the box's
// limits: the key is entered (perhaps upper-cased) or dropped.
//
// Three kinds of box: free text (a byte limit in the code page), device
// numbers (word digits and one hexadecimal bit digit) and station numbers
// (decimal digits).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace editorshared {

namespace key {
inline constexpr int kCtrlC = 3;
inline constexpr int kBackspace = 8;
inline constexpr int kCtrlV = 22;
inline constexpr int kCtrlX = 24;
inline constexpr int kEscape = 27;
}  // namespace key

// A free-text box of `max_bytes` bytes. Backspace always passes; any
// other typed character (its code-page bytes) passes only when the text
// still fits afterwards, the selection being replaced by it.
bool free_text_key_passes(std::string_view text, std::size_t selected_bytes, std::string_view typed,
                          std::size_t max_bytes);

// A device-number box of `max_chars` characters. The clipboard keys
// (Ctrl+X, Ctrl+C, Ctrl+V) pass unchanged when the editor lets them, and
// Backspace always; any other key is upper-cased and passes only when it
// is "0"-"9" or "A"-"F" and the box has room or a selection. nullopt:
// the key is dropped.
std::optional<int> device_number_key(std::size_t text_chars, std::size_t selected_chars, int key,
                                     std::size_t max_chars, bool clipboard_keys_pass);
// The same for station numbers, digits only.
std::optional<int> station_number_key(std::size_t text_chars, std::size_t selected_chars, int key,
                                      std::size_t max_chars, bool clipboard_keys_pass);

// A telephone box of `max_chars` characters: "." and Backspace always
// pass; "0"-"9", "-" and "," pass while the box has room or a selection;
// every other key is dropped.
std::optional<int> telephone_key(std::size_t text_chars, std::size_t selected_chars, int key,
                                 std::size_t max_chars);

// The device-number box of the timer editors: "." and Backspace always
// pass (the check refuses a text with a dot); the clipboard keys are
// dropped; otherwise as device_number_key.
std::optional<int> timer_device_key(std::size_t text_chars, std::size_t selected_chars, int key,
                                    std::size_t max_chars);

// The time box of the timer editors (hour and minute, typed as four
// digits): Backspace and "." always pass; a digit passes while the box
// holds fewer than four characters or has a selection.
inline constexpr std::size_t kTimeDigits = 4;
std::optional<int> time_key(std::size_t text_chars, std::size_t selected_chars, int key);
// fncGetDigits: the digits of a text in their order.
std::string digits_of(std::string_view text);
// A time box's text as hour and minute: its digits followed by "0000",
// the first two the hour, the next two the minute ("1230" is 12:30, "930"
// is 93:00, "" is 00:00).
struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  std::string text;  // "HH:MM"
};
TimeOfDay time_of_digits(std::string_view text);
// fncCheckTime: -1 hour outside 0-23, else -2 minute outside 0-59, else
// -3 second outside 0-59, else 0.
int check_time(int hour, int minute, int second);

// subCheckNumKey: digits and Backspace stay, any other key becomes 0.
int check_num_key(int key);
// subCheckHexKey: upper-cased; "0"-"9", "A"-"F" and Backspace stay,
// anything else becomes 0.
int check_hex_key(int key);

// Whether the focus moves on to the next control after a change: the box
// is just full (`length` in bytes for free text, in characters for the
// number boxes), its text is not the one it held when it got the focus
// (a paste or an Esc that puts that text back moves nothing) and no
// command runs.
bool focus_moves_on(std::size_t length, std::size_t max_length, bool differs_from_kept, bool busy);

}  // namespace editorshared
