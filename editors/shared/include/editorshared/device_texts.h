// The device texts a form shows for the kind and number pairs a record
// holds (V1F, R21, DT100), through commonlib. A pair that names no device
// is put right to the form's default as it is read, so a file spoilt by
// hand shows and saves something valid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settingsfiles/ether_file.h"

namespace editorshared {

// The text of a bit (or word) device; nullopt when the pair names none.
std::optional<std::string> bit_device_text(std::int16_t kind, std::int16_t number);
std::optional<std::string> word_device_text(std::int16_t kind, std::int16_t number);

// A trigger or event: its text, the pair put right to V0 when it names no
// device.
std::string event_text(std::int16_t& kind, std::int16_t& number);
std::string event_text(settingsfiles::SettingTrigger& trigger);
// A notify contact: its text, the pair put right to R0 when it names no
// device or one of the special R relays (never a notify contact).
std::string contact_text(settingsfiles::SettingTrigger& contact);

// The bytes of a record as they stand in the file.
template <typename Record>
std::string record_bytes(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

}  // namespace editorshared
