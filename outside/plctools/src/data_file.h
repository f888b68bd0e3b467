// TAVRO.DAT as plctools reads it:
//   [LINKAREA] REGISTERS=n   link registers m0 .. m(n-1) (0-4096, default 0),
//                            read from LD0 .. of the own station with the link area
//   [LINKTYPE] <model code in hexadecimal>=<link type>
//                            the link type of the stations of that model
//                            (default 1; 2: words unsigned, bit lists of 20)
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plctools/engine.h"

namespace plctools {

inline constexpr const char* kLinkAreaSection = "LINKAREA";
inline constexpr const char* kRegistersKey = "REGISTERS";
inline constexpr const char* kLinkTypeSection = "LINKTYPE";

// The link types of "key=value" lines; lines that are no hexadecimal model
// code (00-FF) with a link type of 1 or 2 are left out.
std::vector<std::pair<int, int>> parse_link_types(const std::vector<std::string>& lines);

// nullopt when the file cannot be read.
std::optional<DataFileSettings> read_data_file(const std::filesystem::path& path);

// The link type of a station whose status read gave `model_code`.
int link_type_of(const DataFileSettings& settings, int model_code);

}  // namespace plctools
