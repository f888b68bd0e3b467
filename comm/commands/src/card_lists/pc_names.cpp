/*
 * Finds the PC file a list names. It tries the exact path first, then a letter-case match in its
 * folder, which is the current folder when the path has none.
 */
#include "card_lists/pc_names.h"

#include <system_error>

#include "platform/folders.h"

namespace plccmd {

std::filesystem::path resolve_pc_file(const std::string& name) {
  const std::filesystem::path path(name);
  std::error_code error;
  if (std::filesystem::exists(path, error) || !path.has_filename()) return path;
  const auto parent = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  return platform::find_file_ci(parent, path.filename().string()).value_or(path);
}

}  // namespace plccmd
