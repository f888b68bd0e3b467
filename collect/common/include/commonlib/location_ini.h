// The location INI W_TAVRO.INI: where it lies and the two folders it names.
// It lives in the common application-data folder; a copy left only in the
// Windows folder (older installations) is taken over once.
//
// Public for the programs and libraries that find their files through it
// (the work folder and its TAVRO.INI), so that the rules live in one place.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "commonlib/export.h"

namespace commonlib {

inline constexpr const char* kLocationIniName = "W_TAVRO.INI";
inline constexpr const char* kLocationSection = "TAVRO English";
inline constexpr const char* kProgramFolderKey = "EXESTART";
inline constexpr const char* kWorkFolderKey = "WORKFILE";
// Room the readers give the folder texts.
inline constexpr std::size_t kShortFolderChars = 80;   // message files and help
inline constexpr std::size_t kLongFolderChars = 270;   // device information, work files

// Copies the INI from the Windows folder when the application-data folder
// lacks it: 0, or -1 when neither folder holds it. A failed copy is not an
// error: readers then find no INI and use their defaults.
COMMONLIB_CXX_API int prepare_location_ini();

// The INI path, after preparing it once per process.
COMMONLIB_CXX_API std::filesystem::path location_ini_path();

// EXESTART and WORKFILE; `fallback` when the key is missing.
COMMONLIB_CXX_API std::string program_folder_setting(std::size_t max_chars,
                                                    const std::string& fallback = {});
COMMONLIB_CXX_API std::string work_folder_setting();

}  // namespace commonlib
