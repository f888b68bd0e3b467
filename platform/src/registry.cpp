// The registry stand-in keeps one INI section per key, named by the full key
// path, and one line per value:
//   [HKEY_CURRENT_USER\SOFTWARE\KELM\commmonitor\LogFile]
//   Com1=sz:1
//   Data0=dword:248
// Characters that would change the meaning of a line are written as %XX.
// Parent keys exist implicitly through their subkeys.
#include "platform/registry.h"

#include <algorithm>
#include <charconv>

#include "platform/atomic_file.h"
#include "ini_document.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace platform::registry {
namespace {

constexpr std::string_view kStringTag = "sz:";
constexpr std::string_view kDwordTag = "dword:";

std::filesystem::path registry_file() {
  return config_dir() / "registry.ini";
}

bool lead_byte(std::string_view text, std::size_t i) {
  return is_cp932_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
}

enum class Part { key_path, value_name, data };

// Escapes '%', control characters and whatever else would change how the
// line reads back for that part of a line.
std::string escape(std::string_view text, Part part) {
  static const char* hex = "0123456789ABCDEF";
  std::size_t last_solid = text.find_last_not_of(" \t");
  std::size_t first_solid = text.find_first_not_of(" \t");
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lead_byte(text, i)) {
      out += text[i];
      out += text[++i];
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool blank = c == ' ' || c == '\t';
    bool special = c < 0x20 || c == 0x7F || c == '%';
    switch (part) {
      case Part::key_path:
        special = special || c == ']' || (blank && (i < first_solid || i > last_solid));
        break;
      case Part::value_name:
        special = special || c == '=' || (blank && (i < first_solid || i > last_solid)) ||
                  (i == 0 && (c == '[' || c == ';'));
        break;
      case Part::data:
        special = special || (blank && (last_solid == std::string_view::npos || i > last_solid));
        break;
    }
    if (special) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
        hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "HKEY_CURRENT_USER\\SOFTWARE\\\\KELM\\" and "HKEY_CURRENT_USER\\SOFTWARE\\KELM"
// name the same key.
std::vector<std::string_view> split_key(std::string_view key) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= key.size(); ++i) {
    if (i < key.size() && lead_byte(key, i)) {
      ++i;
      continue;
    }
    if (i == key.size() || key[i] == '\\') {
      if (i > start) parts.push_back(key.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The section name of a key; nullopt for an empty path.
std::optional<std::string> section_of(std::string_view key) {
  const auto parts = split_key(key);
  if (parts.empty()) return std::nullopt;
  std::string joined;
  for (std::string_view part : parts) {
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  return escape(joined, Part::key_path);
}

// Registry reads report no failures to their callers: an unreadable file
// reads as an empty registry.
ini::Document load() {
  if (!check_config_dir(config_dir())) return ini::Document();
  auto bytes = atomic_file::read(registry_file());
  if (!bytes || !bytes->has_value()) return ini::Document();
  return ini::Document(**bytes);
}

std::optional<std::string> raw_data(std::string_view key, std::string_view name) {
  const auto section = section_of(key);
  if (!section || name.empty()) return std::nullopt;
  const ini::Document doc = load();
  const auto raw = doc.raw_value(*section, escape(name, Part::value_name));
  if (!raw) return std::nullopt;
  return std::string(*raw);
}

bool is_below(std::string_view section, std::string_view parent) {
  return section.size() > parent.size() + 1 && section[parent.size()] == '\\' &&
         ini::names_equal(section.substr(0, parent.size()), parent);
}

Status modify(std::string_view key,
              const std::function<bool(ini::Document&, const std::string&)>& change) {
  const auto section = section_of(key);
  if (!section) return make_error("empty registry key");
  if (auto made = ensure_config_dir(config_dir()); !made) return made;
  return atomic_file::update(
      registry_file(),
      [&](const std::optional<std::string>& old) -> Result<std::optional<std::string>> {
        ini::Document doc(old.value_or(std::string()));
        if (!change(doc, *section)) return std::optional<std::string>();
        return std::optional<std::string>(doc.render());
      });
}

Status set_data(std::string_view key, std::string_view name, const std::string& data) {
  if (name.empty()) return make_error("empty registry value name");
  const std::string stored_name = escape(name, Part::value_name);
  return modify(key, [&](ini::Document& doc, const std::string& section) {
    return doc.set_value(section, stored_name, data);
  });
}

}  // namespace

std::optional<std::string> get_string(std::string_view key, std::string_view name) {
  auto raw = raw_data(key, name);
  if (!raw || !raw->starts_with(kStringTag)) return std::nullopt;
  return unescape(std::string_view(*raw).substr(kStringTag.size()));
}

std::optional<std::uint32_t> get_dword(std::string_view key, std::string_view name) {
  auto raw = raw_data(key, name);
  if (!raw || !raw->starts_with(kDwordTag)) return std::nullopt;
  const std::string_view digits = std::string_view(*raw).substr(kDwordTag.size());
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool key_exists(std::string_view key) {
  const auto section = section_of(key);
  if (!section) return false;
  const ini::Document doc = load();
  if (doc.has_section(*section)) return true;
  const auto names = doc.section_names();
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& s) { return is_below(s, *section); });
}

std::vector<std::string> value_names(std::string_view key) {
  std::vector<std::string> names;
  const auto section = section_of(key);
  if (!section) return names;
  for (const std::string& stored : load().key_names(*section)) names.push_back(unescape(stored));
  return names;
}

std::vector<std::string> subkey_names(std::string_view key) {
  std::vector<std::string> names;
  const auto section = section_of(key);
  if (!section) return names;
  for (const std::string& s : load().section_names()) {
    if (!is_below(s, *section)) continue;
    const auto rest = split_key(std::string_view(s).substr(section->size() + 1));
    if (rest.empty()) continue;
    const std::string child = unescape(rest.front());
    const bool seen = std::any_of(names.begin(), names.end(),
                                  [&](const std::string& n) { return ini::names_equal(n, child); });
    if (!seen) names.push_back(child);
  }
  return names;
}

Status set_string(std::string_view key, std::string_view name, std::string_view value) {
  return set_data(key, name, std::string(kStringTag) + escape(value, Part::data));
}

Status set_dword(std::string_view key, std::string_view name, std::uint32_t value) {
  return set_data(key, name, std::string(kDwordTag) + std::to_string(value));
}

Status delete_value(std::string_view key, std::string_view name) {
  if (name.empty()) return make_error("empty registry value name");
  const std::string stored_name = escape(name, Part::value_name);
  return modify(key, [&](ini::Document& doc, const std::string& section) {
    return doc.delete_key(section, stored_name);
  });
}

Status delete_key(std::string_view key) {
  return modify(key, [&](ini::Document& doc, const std::string& section) {
    bool changed = doc.delete_section(section);
    for (const std::string& s : doc.section_names()) {
      if (is_below(s, section)) changed = doc.delete_section(s) || changed;
    }
    return changed;
  });
}

}  // namespace platform::registry
