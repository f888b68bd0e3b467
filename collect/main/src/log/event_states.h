// W_EVENT.PLC: the 1600 event states between two runs, no head.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settingsfiles/event_state_file.h"

namespace tavro {

using EventStates = std::array<std::uint8_t, settingsfiles::kEventCount>;

inline constexpr int kSaveNoNone = 100;  // SAVENO 100: nothing is restored

// The table to hand to sheetlink at start: events of words `save_no` to 99
// from the file, the rest off; all off for SAVENO 100 (and any SAVENO
// outside 0 to 100). Missing bytes of a short file count as off. nullopt
// when the file is absent (sheetlink's table stays as it is), except for
// SAVENO 100, which always starts every event off.
std::optional<EventStates> restored_event_states(int save_no, const std::optional<std::string>& file);

std::filesystem::path event_state_path(const std::filesystem::path& work_folder);

}  // namespace tavro
