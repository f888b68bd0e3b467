// The folders the suite works in. Each root can be moved by an environment
// variable, so that tests run in a private tree:
//   PLCSUITE_ROOT            puts every folder below under <root>/<name>
//   PLCSUITE_INSTALL_DIR     install folder (default: the folder the suite's libraries
//                            were loaded from, where its programs lie too)
//   PLCSUITE_WINDOWS_DIR     stand-in for the Windows folder (default: $XDG_CONFIG_HOME/plcsuite/windows)
//   PLCSUITE_APPDATA_DIR     common application-data folder ($XDG_CONFIG_HOME/plcsuite/appdata)
//   PLCSUITE_USER_APPDATA_DIR per-user application-data folder ($XDG_DATA_HOME/plcsuite)
//   PLCSUITE_CONFIG_DIR      our own configuration: registry file, COM port map ($XDG_CONFIG_HOME/plcsuite)
//   PLCSUITE_TEMP_DIR        temporary folder ($TMPDIR or /tmp)
// The defaults below $HOME take the home folder from the password database
// when HOME is not set. A folder that does not exist is created (owner-only)
// by ensure_dir, never silently replaced by another one.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/export.h"
#include "platform/result.h"

namespace platform {

namespace fs = std::filesystem;

PLATFORM_API fs::path install_dir();
PLATFORM_API fs::path windows_dir();
PLATFORM_API fs::path common_appdata_dir();
PLATFORM_API fs::path user_appdata_dir();
PLATFORM_API fs::path config_dir();
PLATFORM_API fs::path temp_dir();

// Path of the running executable.
PLATFORM_API fs::path executable_path();
// Path of the shared library (or the executable) whose code or data holds
// `address`; empty when no loaded file holds it. A library finds the files
// shipped beside it through this.
PLATFORM_API fs::path module_path(const void* address);

// Creates the folder and its parents when missing (mode 0700 for new ones).
// Refuses (EACCES) a folder that another user owns (root aside).
PLATFORM_API Status ensure_dir(const fs::path& dir);

// For the folders whose files steer the suite (registry file, COM port map,
// Windows folder, application data): ensure_dir, and refuses (EACCES) a
// folder that others can write to, where anyone could plant settings. A
// group may write only when it is the user's own group.
PLATFORM_API Status ensure_config_dir(const fs::path& dir);
// The same check for readers: a missing folder passes (nothing to read).
PLATFORM_API Status check_config_dir(const fs::path& dir);

// Creates `file` empty, readable and writable by the owner only, when it
// does not exist yet (an existing file is left as it is; a link is not
// followed). For files that hold what other users must not read.
PLATFORM_API Status create_private_file(const fs::path& file);

// Finds `name` in `dir` ignoring ASCII case; nullopt when absent.
PLATFORM_API std::optional<fs::path> find_file_ci(const fs::path& dir, std::string_view name);

// The path to use for `name` in `dir`: an existing file of any case, else
// dir / name spelled as given (so new files get the caller's spelling).
PLATFORM_API fs::path resolve_file_ci(const fs::path& dir, std::string_view name);

// True when a file can be created in `dir` (the folder choice of the
// settings file needs this).
PLATFORM_API bool dir_writable(const fs::path& dir);

}  // namespace platform
