/*
 * Reads the files of one kind from the work folder as raw bytes. Whether the editor's work copy is
 * open is decided once, from the first file's work-copy name, so every file with a work-copy name
 * comes from the same side. Any missing or unreadable file makes the whole result nullopt.
 */
#include "work_files/sources.h"

#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace csvexport {

std::optional<std::vector<std::string>> read_work_files(const std::filesystem::path& work_folder,
                                                         std::span<const WorkFileName> files) {
  if (work_folder.empty() || files.empty()) return std::nullopt;
  const bool work_copy_open =
      files.front().work_copy != nullptr &&
      platform::find_file_ci(work_folder, files.front().work_copy).has_value();

  std::vector<std::string> contents;
  for (const WorkFileName& file : files) {
    const char* name =
        work_copy_open && file.work_copy != nullptr ? file.work_copy : file.settings;
    const auto path = platform::find_file_ci(work_folder, name);
    if (!path) return std::nullopt;
    auto bytes = platform::atomic_file::read(*path);
    if (!bytes || !bytes->has_value()) return std::nullopt;
    contents.push_back(std::move(**bytes));
  }
  return contents;
}

}  // namespace csvexport
