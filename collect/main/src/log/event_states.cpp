/*
 * Builds the event-state table to restore at start from the saved file's bytes, one byte per
 * event, and finds that file in the work folder.
 */
#include "log/event_states.h"

#include <algorithm>

#include "platform/folders.h"
#include "settingsfiles/file_names.h"

namespace tavro {

namespace {
constexpr int kEventsPerWord = 16;
}

std::optional<EventStates> restored_event_states(int save_no, const std::optional<std::string>& file) {
  EventStates table{};
  if (save_no < 0 || save_no >= kSaveNoNone) return table;
  if (!file) return std::nullopt;
  // Each word holds 16 events. For example, SAVENO 10 copies from byte 160 on, and bytes 0 to 159
  // stay 0 (off).
  const std::size_t first = static_cast<std::size_t>(save_no) * kEventsPerWord;
  for (std::size_t i = first; i < table.size() && i < file->size(); ++i) {
    table[i] = static_cast<std::uint8_t>((*file)[i]);
  }
  return table;
}

std::filesystem::path event_state_path(const std::filesystem::path& work_folder) {
  return platform::resolve_file_ci(work_folder, settingsfiles::names::kEventStates);
}

}  // namespace tavro
