/*
 * Loads and saves the three list column widths as DWORD values Data0 to Data2 under one settings
 * key, starting from the caller's defaults.
 */
#include "registry/column_widths.h"

#include <string>

#include "platform/registry.h"

namespace modem {
namespace {

constexpr const char* kSettingsKey = "HKEY_CURRENT_USER\\SOFTWARE\\KELM\\modemmanager\\Settings";

std::string value_name(std::size_t column) { return "Data" + std::to_string(column); }

}  // namespace

ColumnWidths read_column_widths(const ColumnWidths& defaults) {
  ColumnWidths widths = defaults;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // A width that is missing or unreadable keeps its default.
    if (auto value = platform::registry::get_dword(kSettingsKey, value_name(i))) {
      widths[i] = static_cast<int>(*value);
    }
  }
  return widths;
}

bool write_column_widths(const ColumnWidths& widths) {
  bool stored = true;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // The result is folded in after the call, so every column is written even after one fails;
    // e.g. Data1 failing still writes Data2 and returns false.
    stored = static_cast<bool>(platform::registry::set_dword(
                 kSettingsKey, value_name(i), static_cast<std::uint32_t>(widths[i]))) &&
             stored;
  }
  return stored;
}

}  // namespace modem
