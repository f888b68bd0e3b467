// The file system image that formats a memory card: a FAT12 volume of
// 512-byte sectors, one sector a cluster, one FAT, built from the card's
// size and the files to put on it. A pure function: the files' sizes,
// attributes and modification times (local time) come in as values, the
// system area (boot sector, FAT, root directory) and the place of every
// file's data go out, or the reason the files cannot make a volume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace plccmd {

inline constexpr int kCardSectorBytes = 512;
inline constexpr int kCardDirEntryBytes = 32;
inline constexpr int kCardSmallestKb = 1;
inline constexpr int kCardLargestKb = 2048;
inline constexpr int kCardFirstCluster = 2;
// FAT12 marks: the last cluster of a chain, the first numbers that are no
// cluster.
inline constexpr std::uint16_t kFatChainEnd = 0xFFF;
inline constexpr int kFatClusterLimit = 0xFF0;
// Attribute bits of a directory entry.
inline constexpr std::uint8_t kDirAttrReadOnly = 0x01;
inline constexpr std::uint8_t kDirAttrArchive = 0x20;
// Lengths of an 8.3 name's parts.
inline constexpr std::size_t kShortBaseChars = 8;
inline constexpr std::size_t kShortExtChars = 3;

struct CardGeometry {
  int card_kb = 0;
  int root_entries = 0;
  int fat_sectors = 0;
  int total_sectors = 0;  // 2 per KB

  int fat_address() const { return kCardSectorBytes; }
  int fat_bytes() const { return fat_sectors * kCardSectorBytes; }
  int root_address() const { return fat_address() + fat_bytes(); }
  int root_bytes() const { return root_entries * kCardDirEntryBytes; }
  int data_address() const { return root_address() + root_bytes(); }
  int card_bytes() const { return total_sectors * kCardSectorBytes; }
  // Clusters the data area holds (0 when the system area fills the card).
  int data_clusters() const;
};

// The geometry of a card of `card_kb` KB; nullopt outside 1 to 2048 KB.
std::optional<CardGeometry> card_geometry(int card_kb);

struct CardImageFile {
  std::string base;  // the card file's base name
  std::string ext;   // its extension, without the point
  int size = 0;      // bytes of data (0 or more)
  std::uint8_t attribute = kDirAttrArchive;
  platform::LocalTime modified{};
};

// Where a file's data go.
struct CardFilePlace {
  int address = 0;        // byte address of its first cluster
  int padded_size = 0;    // its size rounded up to even: the bytes written
  int first_cluster = 0;  // 0 never: an empty file names the next free one
  int clusters = 0;
};

struct CardImage {
  CardGeometry geometry;
  std::vector<std::uint8_t> boot;  // 512 bytes
  std::vector<std::uint8_t> fat;   // fat_bytes()
  std::vector<std::uint8_t> root;  // root_bytes()
  std::vector<CardFilePlace> places;
};

enum class CardImageFault {
  kNone,
  kCardSize,       // outside 1 to 2048 KB
  kName,           // a name that is no 8.3 name (file: the first such)
  kDuplicateName,  // a name that an earlier file has (file: the later one)
  kSize,           // a negative size (file)
  kTooManyFiles,   // more files than root directory entries
  kCardFull,       // more clusters than the data area holds
};

struct CardImageBuild {
  CardImageFault fault = CardImageFault::kNone;
  std::size_t file = 0;  // the file a fault of one file names
  CardImage image;
};

CardImageBuild build_card_image(int card_kb, std::span<const CardImageFile> files);

// Whether `part` can be the base name (`max_chars` 8, not empty) or the
// extension (3, may be empty) of an 8.3 name: no control character, space or
// character that a short name cannot hold; a double-byte character
// (Japanese code page) counts as two and is taken whole.
bool is_short_name_part(std::string_view part, std::size_t max_chars, bool may_be_empty);

// A directory entry's time and date of a local time.
std::uint16_t dos_time(const platform::LocalTime& time);
std::uint16_t dos_date(const platform::LocalTime& time);

// FAT12 entry `cluster` of a packed table.
std::uint16_t fat12_entry(std::span<const std::uint8_t> fat, int cluster);

}  // namespace plccmd
