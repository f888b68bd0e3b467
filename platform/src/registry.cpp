// The registry stand-in on disk: one file in the configuration folder,
// read whole for every read (see registry_reader.h for its lines) and
// rewritten atomically for every change.
#include "platform/registry.h"

#include <functional>

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "registry_reader.h"

namespace platform::registry {
namespace {

std::filesystem::path registry_file() {
  return config_dir() / "registry.ini";
}

// Registry reads report no failures to their callers: an unreadable file
// reads as an empty registry.
Reader load() {
  // A config folder that fails its check also reads as an empty registry.
  if (!check_config_dir(config_dir())) return Reader();
  auto bytes = atomic_file::read(registry_file());
  // Both a failed read and a read that yields no content leave the reader empty.
  if (!bytes || !bytes->has_value()) return Reader();
  return Reader(**bytes);
}

// Each change is a read-modify-write through atomic_file::update: the old text is parsed whole,
// the callback edits it under the key's section name, and the document is rendered back. The key
// is checked before ensure_config_dir runs, so an empty path fails without touching the disk.
Status modify(std::string_view key,
              const std::function<bool(ini::Document&, const std::string&)>& change) {
  const auto section = section_of(key);
  if (!section) return make_error("empty registry key");
  if (auto made = ensure_config_dir(config_dir()); !made) return made;
  return atomic_file::update(
      registry_file(),
      [&](const std::optional<std::string>& old) -> Result<std::optional<std::string>> {
        ini::Document doc(old.value_or(std::string()));
        // A callback reporting no change hands update an empty optional instead of rendered text.
        if (!change(doc, *section)) return std::optional<std::string>();
        return std::optional<std::string>(doc.render());
      });
}

// The name is escaped once, outside the callback; the data arrives already tagged and escaped by
// the caller.
Status set_data(std::string_view key, std::string_view name, const std::string& data) {
  if (name.empty()) return make_error("empty registry value name");
  const std::string stored_name = escape(name, Part::value_name);
  return modify(key, [&](ini::Document& doc, const std::string& section) {
    return doc.set_value(section, stored_name, data);
  });
}

}  // namespace

std::optional<std::string> get_string(std::string_view key, std::string_view name) {
  return load().get_string(key, name);
}

std::optional<std::uint32_t> get_dword(std::string_view key, std::string_view name) {
  return load().get_dword(key, name);
}

bool key_exists(std::string_view key) {
  return load().key_exists(key);
}

std::vector<std::string> value_names(std::string_view key) {
  return load().value_names(key);
}

std::vector<std::string> subkey_names(std::string_view key) {
  return load().subkey_names(key);
}

Status set_string(std::string_view key, std::string_view name, std::string_view value) {
  // Setting Com1 to 1 stores the line Com1=sz:1.
  return set_data(key, name, std::string(kStringTag) + escape(value, Part::data));
}

Status set_dword(std::string_view key, std::string_view name, std::uint32_t value) {
  // A value of 248 stores dword:248.
  return set_data(key, name, std::string(kDwordTag) + std::to_string(value));
}

Status delete_value(std::string_view key, std::string_view name) {
  if (name.empty()) return make_error("empty registry value name");
  const std::string stored_name = escape(name, Part::value_name);
  return modify(key, [&](ini::Document& doc, const std::string& section) {
    return doc.delete_key(section, stored_name);
  });
}

// A key without a section of its own still loses the sections below it, and changed becomes true
// from any of them.
Status delete_key(std::string_view key) {
  return modify(key, [&](ini::Document& doc, const std::string& section) {
    bool changed = doc.delete_section(section);
    for (const std::string& s : doc.section_names()) {
      // delete_section is called before the ||, so an earlier change never short-circuits a later
      // deletion.
      if (is_below(s, section)) changed = doc.delete_section(s) || changed;
    }
    return changed;
  });
}

}  // namespace platform::registry
