// The checks of a data file name as the user types it, on the text alone:
// nothing is created, opened or removed to find out whether a name will
// do. Pure functions.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace filemaster {

inline constexpr std::size_t kNameBytes = 257;

enum class NameCheck { ok, empty, bad_name, settings_file };

// A name the main program can make its data files of: a last component
// that is not empty, ".", ".." or a settings file of the work folder, no
// control bytes, at most 257 bytes.
NameCheck check_name_text(std::string_view name);

// The name without its leading blanks.
std::string without_leading_blanks(std::string_view name);

// Whether `name` names the same data file as `other`, compared without
// regard to case: as written, and with the work folder in front of either.
bool same_data_file(std::string_view name, std::string_view other,
                    const std::filesystem::path& work_folder);

// The nine data files of a definition: "%s.%d", "%s_NEW.%d" and
// "%s_REC.%d" for 1, 2 and 3, in that order; a bare name lies in the work
// folder.
std::vector<std::filesystem::path> data_files(std::string_view name,
                                              const std::filesystem::path& work_folder);

}  // namespace filemaster
