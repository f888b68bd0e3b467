/*
 * Collects the folder's file names once and passes that same list to both sweepers; a read error
 * stops the listing early.
 */
#include "stale_files.h"

#include <system_error>

namespace platform::detail {

void sweep_stale_files(const std::filesystem::path& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    files.push_back(it->path().filename().string());
  }
  sweep_unheld_objects(dir, files);
  sweep_dead_endpoints(dir, files);
}

}  // namespace platform::detail
