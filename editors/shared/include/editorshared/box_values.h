// What the forms take from their text boxes: the kept device texts
// without their letters, a blank box as "0", a number box rewritten as
// the number it holds, an event or relay text as its kind and number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settingsfiles/ether_file.h"

namespace editorshared {

// The text behind its first `prefix` characters ("V1F" → "1F").
std::string text_after(const std::string& text, std::size_t prefix);
// An empty or blank box becomes "0"; the box's text.
const std::string& zero_when_blank(std::string& box);
// The box's leading number as a 16-bit value (0 when it has none or it is
// out of range); the box is rewritten as that number ("" is 0, "07" 7).
std::int16_t take_number(std::string& box);
// A bit-device text (V1F, R21) through commonlib: false when it names no
// device or its number leaves 16 bits.
bool bit_device(const std::string& text, std::int16_t& kind, std::int16_t& number);
// The device name chosen in a list of them; empty when `index` is outside
// the list.
std::string chosen_device(const std::vector<std::string>& devices, int index);
// A notify contact from its device name ("R") and number box ("21"): false
// when they name no bit device, else `contact` takes their kind and number.
bool contact_device(const std::string& device, const std::string& number,
                    settingsfiles::SettingTrigger& contact);
// A register from its device name ("DT") and decimal number box ("100"):
// false when they name no word device, else `kind` and `number` take them.
bool register_device(const char* device, const std::string& text, std::int16_t& kind,
                     std::int16_t& number);

}  // namespace editorshared
