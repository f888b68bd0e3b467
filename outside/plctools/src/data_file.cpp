/*
 * Reads the data file's link settings: the link register count from one key and the
 * model-to-link-type pairs from one section. link_type_of then answers lookups from those pairs.
 */
#include "data_file.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/profile.h"
#include "plctools/records.h"

namespace plctools {

namespace {

// Strips only spaces and tabs at both ends.
std::string trim(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return text.substr(start);
}

// Accepts 1 to 4 characters that strtol parses completely as a non-negative number; "1F" in base
// 16 gives 31. Trailing text or an empty string gives nullopt.
std::optional<int> number(const std::string& text, int base) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, base);
  if (end != text.c_str() + text.size() || value < 0) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::vector<std::pair<int, int>> parse_link_types(const std::vector<std::string>& lines) {
  std::vector<std::pair<int, int>> types;
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const auto model = number(trim(line.substr(0, equals)), 16);
    const auto type = number(trim(line.substr(equals + 1)), 10);
    if (!model || *model > 0xFF || !type) continue;
    if (*type != kLinkTypeStandard && *type != kLinkTypeUnsigned) continue;
    types.emplace_back(*model, *type);
  }
  return types;
}

std::optional<DataFileSettings> read_data_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const auto lines = platform::profile::read_section(path, kLinkTypeSection);
  if (!lines) return std::nullopt;
  DataFileSettings settings;
  // A missing key gives 0; values outside 0..kLinkRegisters are clamped, so -3 becomes 0.
  settings.link_registers = std::clamp(
      platform::profile::get_int(path, kLinkAreaSection, kRegistersKey, 0), 0, kLinkRegisters);
  settings.link_types = parse_link_types(lines.value());
  return settings;
}

int link_type_of(const DataFileSettings& settings, int model_code) {
  // If a model appears twice, its first pair wins; no match gives the standard type.
  for (const auto& [model, type] : settings.link_types) {
    if (model == model_code) return type;
  }
  return kLinkTypeStandard;
}

}  // namespace plctools
