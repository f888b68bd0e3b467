// Stand-in for the registry: keys with string and 32-bit values, kept in a
// file in the configuration folder ("registry.ini"), written atomically.
// Key paths are written as on Windows, e.g.
//   "HKEY_CURRENT_USER\\SOFTWARE\\KELM\\commmonitor\\LogFile"
// and compare without regard to case; empty parts ("A\\\\B\\") are ignored.
// A key exists while it or a subkey has been written and not deleted.
// Reads report no failures: a value that is missing, of the other type or
// unreadable is nullopt. Value names must not be empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/result.h"

namespace platform::registry {

PLATFORM_API std::optional<std::string> get_string(std::string_view key, std::string_view name);
PLATFORM_API std::optional<std::uint32_t> get_dword(std::string_view key, std::string_view name);
PLATFORM_API bool key_exists(std::string_view key);
PLATFORM_API std::vector<std::string> value_names(std::string_view key);
PLATFORM_API std::vector<std::string> subkey_names(std::string_view key);

PLATFORM_API Status set_string(std::string_view key, std::string_view name, std::string_view value);
PLATFORM_API Status set_dword(std::string_view key, std::string_view name, std::uint32_t value);
PLATFORM_API Status delete_value(std::string_view key, std::string_view name);
PLATFORM_API Status delete_key(std::string_view key);  // with its subkeys

}  // namespace platform::registry
