// The language folder, as the core library gives it.
#pragma once

#include <filesystem>
#include <optional>

namespace plcresources {

// The communication layer's language folder for a language and tool code;
// nullopt when no resource folder is installed.
std::optional<std::filesystem::path> installed_language_folder(int language, int tool_code);

}  // namespace plcresources
