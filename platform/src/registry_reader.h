// Reading the registry stand-in from the bytes of its file, and the
// names and escapes that its readers and writers share. Not part of the
// public API.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini_document.h"

namespace platform::registry {

enum class Part { key_path, value_name, data };

// Escapes '%', control characters and whatever else would change how the
// line reads back for that part of a line.
std::string escape(std::string_view text, Part part);
std::string unescape(std::string_view text);
// The section name of a key; nullopt for an empty path.
std::optional<std::string> section_of(std::string_view key);
// True for the section of a key below the key of section `parent`.
bool is_below(std::string_view section, std::string_view parent);

inline constexpr std::string_view kStringTag = "sz:";
inline constexpr std::string_view kDwordTag = "dword:";

// The registry as the bytes of its file hold it; whatever the bytes are,
// a read finds a value or nothing.
class Reader {
 public:
  Reader() = default;
  explicit Reader(std::string_view file_bytes) : document_(file_bytes) {}

  std::optional<std::string> get_string(std::string_view key, std::string_view name) const;
  std::optional<std::uint32_t> get_dword(std::string_view key, std::string_view name) const;
  bool key_exists(std::string_view key) const;
  std::vector<std::string> value_names(std::string_view key) const;
  std::vector<std::string> subkey_names(std::string_view key) const;

 private:
  std::optional<std::string> raw_data(std::string_view key, std::string_view name) const;

  ini::Document document_;
};

}  // namespace platform::registry
