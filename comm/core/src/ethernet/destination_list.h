// The Ethernet destination list files: one text line per station,
// "station,unit port,computer port,unit flag,address" and CR LF. Stations up
// to 64 live in the first file, the stations above 64 in the second.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plclink/destination_entry.h"

namespace plclink {

inline constexpr const char* kDestinationFile = "KELM_QorMultiEther.dat";
inline constexpr const char* kDestinationFile65 = "KELM_QorMultiEther65.dat";

inline constexpr int kFirstFileLastStation = 64;
inline constexpr int kShortListSize = 64;
inline constexpr int kLongListSize = 254;

// The line of an entry, with CR LF; content longer than 47 characters is cut.
std::string destination_line(const DestinationEntry& entry);

// An entry from the kept characters of a line (five comma-separated
// fields); the address keeps at most 15 characters and loses any CR.
DestinationEntry parse_destination(std::string_view kept);

bool is_end_of_list(const DestinationEntry& entry);

// The line of `station` in a file; nullopt when the file has none or cannot
// be read.
std::optional<DestinationEntry> find_destination(const std::filesystem::path& file, int station);
std::optional<DestinationEntry> find_destination(std::istream& in, int station);

// Every line of a file as an entry (an empty line gives an all-zero entry
// with unit flag 2), at most `limit` of them.
std::vector<DestinationEntry> read_destinations(const std::filesystem::path& file,
                                                std::size_t limit);
std::vector<DestinationEntry> read_destinations(std::istream& in, std::size_t limit);

struct DestinationFiles {
  std::filesystem::path first;
  std::optional<std::filesystem::path> second;  // long lists only
};

// How entries are spread over the files.
enum class StationFiles {
  by_station,  // each entry into the file of its station (a station above
               // 64 ends the writing when there is no second file)
  first_only,  // every entry into the first file
};

// Rewrites the files (both, when there are two) from the entries, in order,
// until every entry is written or an all-zero entry is met; each file is
// replaced whole, so a failed write leaves it as it was. The number of
// lines written, or nullopt when a file cannot be created or written.
std::optional<int> write_destinations(const DestinationFiles& files,
                                      std::span<const DestinationEntry> entries,
                                      StationFiles spread);

// Index of the first entry whose `field` (0 station, 1 unit port, 2 computer
// port, 3 unit flag, 4 address bytes, -1 the whole entry) equals the probe's
// byte for byte; -1 when none or for an unknown field.
int search_destinations(std::span<const DestinationEntry> entries, const DestinationEntry& probe,
                        int field);

}  // namespace plclink
