// The language folder of a language and tool variant.
#pragma once

#include <filesystem>

namespace plclink {

// Resource folder / language folder name + tool variant, e.g.
// ".../English" or ".../Japanese001".
std::filesystem::path language_folder(int language, int tool);

}  // namespace plclink
