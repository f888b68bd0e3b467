// The widths of the destination list's three columns, kept for both modem
// programs under one registry key; each program has its own defaults.
#pragma once

#include <array>

namespace modem {

using ColumnWidths = std::array<int, 3>;

inline constexpr ColumnWidths kManagerColumnWidths = {248, 192, 86};
inline constexpr ColumnWidths kLibraryColumnWidths = {245, 125, 86};

// Each width that cannot be read keeps its default.
ColumnWidths read_column_widths(const ColumnWidths& defaults);
// False when a width could not be stored.
bool write_column_widths(const ColumnWidths& widths);

}  // namespace modem
