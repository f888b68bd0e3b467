/*
 * Reads an INI-style profile file into lookup tables. Keys of the "String" section become string
 * ids. Each "Dialog N" section gives a caption and control texts keyed by the pair (dialog,
 * control). Other sections and keys that are not numbers are skipped, and values are kept as the
 * bytes read. A mutex-guarded shared pointer holds the process's current module, which load_string
 * reads, falling back to the given text.
 */
#include "plcresources/resource_module.h"

#include <charconv>
#include <mutex>
#include <system_error>

#include "platform/profile.h"
#include "platform/text.h"

namespace plcresources {
namespace {

constexpr std::string_view kStringSection = "String";
constexpr std::string_view kDialogSectionPrefix = "Dialog";
constexpr std::string_view kCaptionKey = "Caption";

// After trimming, the whole text must be a decimal int: " 130 " gives 130, while "12a" or a value
// out of int range gives nothing.
std::optional<int> parse_id(std::string_view text) {
  text = platform::trim(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "Dialog 102" (or "Dialog102") gives 102.
std::optional<int> dialog_id(std::string_view section) {
  // The section must be longer than the prefix, so a bare "Dialog" is rejected; the prefix is
  // matched case-insensitively and parse_id trims the space in "Dialog 102".
  if (section.size() <= kDialogSectionPrefix.size() ||
      !platform::iequals(section.substr(0, kDialogSectionPrefix.size()), kDialogSectionPrefix)) {
    return std::nullopt;
  }
  return parse_id(section.substr(kDialogSectionPrefix.size()));
}

std::mutex g_current_mutex;
// Readers get their own shared_ptr copy, so a module they hold stays valid after another one is
// set.
std::shared_ptr<const ResourceModule> g_current;

template <typename Map, typename Key>
std::optional<std::string> find(const Map& map, const Key& key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::shared_ptr<const ResourceModule> ResourceModule::load(const std::filesystem::path& file) {
  std::error_code ec;
  // A missing path or a directory gives null before the profile is read.
  if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
  auto sections = platform::profile::read_section_names(file);
  if (!sections) return nullptr;
  std::shared_ptr<ResourceModule> module(new ResourceModule(file));
  for (const std::string& section : *sections) {
    auto keys = platform::profile::read_keys(file, section);
    // A section whose keys cannot be read fails the whole load, even one that would have been
    // skipped.
    if (!keys) return nullptr;
    const bool strings = platform::iequals(section, kStringSection);
    const std::optional<int> dialog = strings ? std::nullopt : dialog_id(section);
    if (!strings && !dialog) continue;
    for (const std::string& key : *keys) {
      std::string value = platform::profile::get_string(file, section, key, "");
      if (strings) {
        // emplace keeps the first value when a string id repeats; the same holds for captions and
        // controls.
        if (const auto id = parse_id(key)) module->strings_.emplace(*id, std::move(value));
      } else if (platform::iequals(key, kCaptionKey)) {
        module->captions_.emplace(*dialog, std::move(value));
      } else if (const auto control = parse_id(key)) {
        module->controls_.emplace(std::make_pair(*dialog, *control), std::move(value));
      }
    }
  }
  return module;
}

std::optional<std::string> ResourceModule::string(int id) const {
  return find(strings_, id);
}

std::optional<std::string> ResourceModule::dialog_caption(int dialog_id) const {
  return find(captions_, dialog_id);
}

std::optional<std::string> ResourceModule::control_text(int dialog_id, int control_id) const {
  return find(controls_, std::make_pair(dialog_id, control_id));
}

std::shared_ptr<const ResourceModule> current_resources() {
  std::lock_guard lock(g_current_mutex);
  return g_current;
}

void set_current_resources(std::shared_ptr<const ResourceModule> module) {
  std::lock_guard lock(g_current_mutex);
  g_current = std::move(module);
}

std::string load_string(int id, std::string_view fallback) {
  if (const auto module = current_resources()) {
    // The fallback is used both when no module is current and when the id is absent from it.
    if (auto text = module->string(id)) return std::move(*text);
  }
  return std::string(fallback);
}

}  // namespace plcresources
