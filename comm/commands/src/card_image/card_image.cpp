/*
 * Builds a memory card's FAT12 system area from the card's size and a list of files. card_geometry
 * picks the root directory and FAT sizes from a band of the size table. build_card_image refuses
 * the list on the first fault it finds. Otherwise it lays the files out one after another from
 * cluster 2 upward, chaining their clusters in the FAT and writing one root entry each.
 * boot_sector fills the parameter block from the same geometry. Nothing here reads a file or a
 * clock: sizes, attributes and times come in with the list.
 */
#include "card_image/card_image.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace plccmd {
namespace {

// A size band: cards up to up_to_kb KB get root_entries directory entries and fat_sectors sectors
// of FAT.
struct GeometryRow {
  int up_to_kb;
  int root_entries;
  int fat_sectors;
};
// Rows rise in up_to_kb, and card_geometry takes the first row that reaches the card's size, so a
// 700 KB card lands in the 1024 row.
constexpr std::array<GeometryRow, 5> kGeometryRows = {{
    {256, 128, 2},
    {512, 128, 3},
    {682, 128, 6},
    {1024, 192, 6},
    {2048, 256, 12},
}};

constexpr std::array<std::uint8_t, 3> kBootJump = {0xEB, 0x3E, 0x90};
constexpr char kOemName[] = "QOR 1.00";
constexpr std::uint8_t kMediaDescriptor = 0xF8;
// The two bytes after the parameter block.
constexpr std::uint8_t kBootCode[] = {0xFA, 0xF4};
constexpr std::size_t kBootCodeOffset = 62;
// A first name byte 0xE5 marks a deleted entry; such a name is stored 0x05.
constexpr std::uint8_t kDeletedMark = 0xE5;
constexpr std::uint8_t kDeletedMarkStored = 0x05;
constexpr int kDosEpochYear = 1980;
constexpr int kDosYearSpan = 128;

// Little-endian, the order of every multi-byte field in the boot sector and the directory entries.
void put16(std::vector<std::uint8_t>& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// FAT12 packs two 12-bit entries into three bytes, so entry n starts at byte n*3/2. An even entry
// owns that byte and the low nibble of the next. An odd entry owns the high nibble of its first
// byte and all of the next. For cluster 3, byte 4's high nibble takes the value's low 4 bits and
// byte 5 takes the high 8. The masks keep the neighbouring entry's nibble.
void set_fat12_entry(std::vector<std::uint8_t>& fat, int cluster, std::uint16_t value) {
  const std::size_t at = static_cast<std::size_t>(cluster) * 3 / 2;
  if (cluster % 2 == 0) {
    fat[at] = static_cast<std::uint8_t>(value & 0xFF);
    fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
  } else {
    fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | ((value & 0x0F) << 4));
    fat[at + 1] = static_cast<std::uint8_t>((value >> 4) & 0xFF);
  }
}

// Lead bytes of a double-byte character in the Japanese code page; the byte after one is taken as
// its second half.
bool is_double_byte_lead(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_short_name_byte(std::uint8_t byte) {
  // Bytes up to space, 0 among them, are refused before strchr, which would otherwise match 0
  // against the string's terminator. Bytes from 0x80 up pass.
  if (byte <= ' ' || byte == 0x7F) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", byte) == nullptr;
}

// 5 becomes 6, and an even size stays as it is.
int round_up_even(int size) { return size + (size & 1); }

// Ceiling division by the sector size: 0 bytes take no cluster, and 514 bytes take 2.
int clusters_of(int padded_size) { return (padded_size + kCardSectorBytes - 1) / kCardSectorBytes; }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Names compare with ASCII letters folded to upper case, so "abc.txt" and "ABC.TXT" collide; all
// other bytes must match exactly.
bool same_name(const CardImageFile& a, const CardImageFile& b) {
  auto equal = [](std::string_view x, std::string_view y) {
    return x.size() == y.size() &&
           std::equal(x.begin(), x.end(), y.begin(),
                      [](char p, char q) { return ascii_upper(p) == ascii_upper(q); });
  };
  return equal(a.base, b.base) && equal(a.ext, b.ext);
}

// The usual FAT boot sector fields at their fixed offsets, from the sector size at 11 to the heads
// at 26. Every other byte stays zero.
std::vector<std::uint8_t> boot_sector(const CardGeometry& geometry) {
  std::vector<std::uint8_t> boot(kCardSectorBytes, 0);
  std::copy(kBootJump.begin(), kBootJump.end(), boot.begin());
  std::memcpy(boot.data() + 3, kOemName, 8);
  put16(boot, 11, kCardSectorBytes);
  boot[13] = 1;  // sectors per cluster
  put16(boot, 14, 1);  // reserved sectors: the boot sector
  boot[16] = 1;  // one FAT
  put16(boot, 17, geometry.root_entries);
  put16(boot, 19, geometry.total_sectors);
  boot[21] = kMediaDescriptor;
  put16(boot, 22, geometry.fat_sectors);
  put16(boot, 24, 1);  // sectors per track
  put16(boot, 26, 1);  // heads
  std::memcpy(boot.data() + kBootCodeOffset, kBootCode, sizeof kBootCode);
  return boot;
}

// Fills `width` bytes and pads with spaces after the text, as 8.3 directory names are stored.
void put_padded(std::vector<std::uint8_t>& bytes, std::size_t at, std::string_view text,
                std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
  }
}

}  // namespace

int CardGeometry::data_clusters() const {
  // Counts the boot sector, the FAT and the root directory in whole sectors. On a 700 KB card that
  // is 1 + 6 + 192*32/512 = 19 of 1400 sectors, leaving 1381 clusters. A 1 KB card has 2 sectors
  // against 11 and gets 0.
  const int system_sectors = 1 + fat_sectors + root_bytes() / kCardSectorBytes;
  return std::max(0, total_sectors - system_sectors);
}

std::optional<CardGeometry> card_geometry(int card_kb) {
  if (card_kb < kCardSmallestKb || card_kb > kCardLargestKb) return std::nullopt;
  for (const GeometryRow& row : kGeometryRows) {
    if (card_kb <= row.up_to_kb) {
      // Two 512-byte sectors to a KB.
      return CardGeometry{card_kb, row.root_entries, row.fat_sectors, 2 * card_kb};
    }
  }
  // Not reached for sizes in range, since the last row covers kCardLargestKb.
  return std::nullopt;
}

// `part.size()` counts bytes, so a double-byte character uses two of `max_chars`. A lead byte at
// the end, or one followed by a byte below 0x40, fails the part.
bool is_short_name_part(std::string_view part, std::size_t max_chars, bool may_be_empty) {
  if (part.size() > max_chars || (part.empty() && !may_be_empty)) return false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(part[i]);
    if (is_double_byte_lead(byte)) {
      if (i + 1 >= part.size() || static_cast<std::uint8_t>(part[i + 1]) < 0x40) return false;
      ++i;
      continue;
    }
    if (!is_short_name_byte(byte)) return false;
  }
  return true;
}

std::uint16_t dos_time(const platform::LocalTime& time) {
  // Hours go in bits 11 and up, minutes in bits 5 to 10, and halved seconds in the low 5 bits:
  // 13:45:31 gives 26624 + 1440 + 15 = 28079.
  return static_cast<std::uint16_t>(time.hour * 2048 + time.minute * 32 + time.second / 2);
}

std::uint16_t dos_date(const platform::LocalTime& time) {
  // The year counts from 1980 and wraps into 0 to 127, even below that year: one year before gives
  // 127, and 130 after gives 2. The year takes bits 9 and up, the month bits 5 to 8, and the day
  // the low 5.
  const int year = ((time.year - kDosEpochYear) % kDosYearSpan + kDosYearSpan) % kDosYearSpan;
  return static_cast<std::uint16_t>(year * 512 + time.month * 32 + time.day);
}

std::uint16_t fat12_entry(std::span<const std::uint8_t> fat, int cluster) {
  const std::size_t at = static_cast<std::size_t>(cluster) * 3 / 2;
  // A cluster whose two bytes lie past the table reads as 0.
  if (at + 1 >= fat.size()) return 0;
  const int pair = fat[at] | (fat[at + 1] << 8);
  // The reverse of set_fat12_entry: an even entry is the pair's low 12 bits, an odd one its high
  // 12.
  return static_cast<std::uint16_t>(cluster % 2 == 0 ? pair & 0xFFF : pair >> 4);
}

CardImageBuild build_card_image(int card_kb, std::span<const CardImageFile> files) {
  CardImageBuild build;
  const auto geometry = card_geometry(card_kb);
  if (!geometry) {
    build.fault = CardImageFault::kCardSize;
    return build;
  }
  // Every check comes before anything is built, so that a list that cannot
  // make a volume is refused as a whole.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const CardImageFile& file = files[i];
    if (!is_short_name_part(file.base, kShortBaseChars, false) ||
        !is_short_name_part(file.ext, kShortExtChars, true)) {
      build.fault = CardImageFault::kName;
      build.file = i;
      return build;
    }
    // A size of 0 passes; only negative sizes are refused.
    if (file.size < 0) {
      build.fault = CardImageFault::kSize;
      build.file = i;
      return build;
    }
    // Each file is compared with every earlier one, so the fault names the later of two equal
    // names.
    for (std::size_t k = 0; k < i; ++k) {
      if (same_name(files[k], file)) {
        build.fault = CardImageFault::kDuplicateName;
        build.file = i;
        return build;
      }
    }
  }
  // Each file takes one root entry, and the root directory has a fixed size.
  if (files.size() > static_cast<std::size_t>(geometry->root_entries)) {
    build.fault = CardImageFault::kTooManyFiles;
    return build;
  }
  // Summed as long long so that many large files cannot overflow the count before it is compared.
  long long clusters = 0;
  for (const CardImageFile& file : files) clusters += clusters_of(round_up_even(file.size));
  // The system area alone can be larger than the smallest cards.
  const int system_sectors = 1 + geometry->fat_sectors + geometry->root_bytes() / kCardSectorBytes;
  // The third test keeps every cluster number handed out below kFatClusterLimit.
  if (system_sectors > geometry->total_sectors || clusters > geometry->data_clusters() ||
      kCardFirstCluster + clusters > kFatClusterLimit) {
    build.fault = CardImageFault::kCardFull;
    return build;
  }

  CardImage& image = build.image;
  image.geometry = *geometry;
  image.boot = boot_sector(*geometry);
  image.fat.assign(static_cast<std::size_t>(geometry->fat_bytes()), 0);
  // Entries 0 and 1 of a FAT12 table are not clusters: they hold the media descriptor and an
  // all-ones mark, which is why the data start at cluster 2.
  image.fat[0] = kMediaDescriptor;
  image.fat[1] = 0xFF;
  image.fat[2] = 0xFF;
  image.root.assign(static_cast<std::size_t>(geometry->root_bytes()), 0);

  int next_cluster = kCardFirstCluster;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const CardImageFile& file = files[i];
    CardFilePlace place;
    // An empty file keeps size 0, takes no cluster and gets no FAT entry, yet its first_cluster is
    // the next free number.
    place.padded_size = round_up_even(file.size);
    place.clusters = clusters_of(place.padded_size);
    place.first_cluster = next_cluster;
    // On a 700 KB card the data start at 512 + 3072 + 6144 = 9728, so cluster 4 lies at 9728 +
    // 2*512 = 10752.
    place.address = geometry->data_address() + (next_cluster - kCardFirstCluster) * kCardSectorBytes;
    for (int c = 0; c < place.clusters; ++c) {
      const int cluster = next_cluster + c;
      // Each cluster points to the next, and the last ends the chain. A 1000-byte file at cluster
      // 2 gets entry 2 = 3 and entry 3 = kFatChainEnd.
      set_fat12_entry(image.fat, cluster,
                      c + 1 < place.clusters ? static_cast<std::uint16_t>(cluster + 1) : kFatChainEnd);
    }
    next_cluster += place.clusters;

    // Entries follow the list's order. Unused entries stay zero, and a zero first byte ends a FAT
    // directory.
    const std::size_t entry = i * kCardDirEntryBytes;
    put_padded(image.root, entry, file.base, kShortBaseChars);
    put_padded(image.root, entry + 8, file.ext, kShortExtChars);
    // Only byte 0 needs the check: base names are never empty, so it is the name's own first byte.
    if (image.root[entry] == kDeletedMark) image.root[entry] = kDeletedMarkStored;
    image.root[entry + 11] = file.attribute;
    put16(image.root, entry + 22, dos_time(file.modified));
    put16(image.root, entry + 24, dos_date(file.modified));
    put16(image.root, entry + 26, place.first_cluster);
    // The entry records the padded size, the same number of bytes the writer sends for the file.
    put32(image.root, entry + 28, static_cast<std::uint32_t>(place.padded_size));
    image.places.push_back(place);
  }
  return build;
}

}  // namespace plccmd
