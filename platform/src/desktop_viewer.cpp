/*
 * Opens a file in the desktop's viewer: it searches each PATH folder for the opener program and
 * starts it detached, passing the file's absolute path as its only argument.
 */
#include "platform/desktop_viewer.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/process.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Returns the first PATH entry that is a regular file with the owner-execute bit set. It returns
// nullopt when PATH is unset or nothing matches.
std::optional<fs::path> find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    // When no colon is left, the last folder is taken and rest empties, ending the loop. For
    // example, "/bin:/usr/bin" yields "/bin" and then "/usr/bin".
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;  // never the current folder
    const fs::path candidate = fs::path(dir) / program;
    std::error_code ec;
    // A status error, such as a missing file, skips this folder instead of failing the search.
    const auto status = fs::status(candidate, ec);
    if (!ec && fs::is_regular_file(status) &&
        (status.permissions() & fs::perms::owner_exec) != fs::perms::none) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace

bool open_with_desktop_viewer(const fs::path& file) {
  const auto opener = find_on_path(kDesktopOpener);
  if (!opener) return false;
  // An absolute path can never be taken for an option of the opener.
  std::error_code ec;
  const fs::path absolute = fs::absolute(file, ec);
  if (ec) return false;
  StartOptions options;
  options.detached = true;
  // Returns false if the opener cannot be started; the viewer's own outcome is not waited for.
  return static_cast<bool>(Process::start(*opener, {absolute.string()}, options));
}

}  // namespace platform
