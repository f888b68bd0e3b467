// The card image builder: geometry, boot sector, FAT chains, root entries
// and the checks that refuse a list before anything is written.
#include "card_image/card_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plccmd {
namespace {

// Little-endian 16-bit value at at, the byte order of the boot sector and root entries.
int get16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}

// Little-endian 32-bit value built from two 16-bit halves; it is used for the size field of a root
// entry.
std::uint32_t get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(get16(bytes, at)) |
         (static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16);
}

// Every test file gets the same fixed modification time, so each root entry below carries the same
// DOS time and date.
CardImageFile file_of(const char* base, const char* ext, int size) {
  CardImageFile file;
  file.base = base;
  file.ext = ext;
  file.size = size;
  file.modified = platform::LocalTime{2026, 12, 13, 3, 4, 5};
  return file;
}

TEST(CardImage, GeometryFollowsTheCardSize) {
  struct Row {
    int kb;
    int root_entries;
    int fat_sectors;
    int root_address;
    int data_address;
  };
  // Rows pair the first and last size of each band. The root starts at 512 × (1 + fat_sectors),
  // e.g. 0x600 for 2 FAT sectors, and the data starts root_entries × 32 bytes later, e.g. 0x600 +
  // 0x1000 = 0x1600.
  const Row rows[] = {
      {1, 128, 2, 0x600, 0x1600},      {256, 128, 2, 0x600, 0x1600},
      {257, 128, 3, 0x800, 0x1800},    {512, 128, 3, 0x800, 0x1800},
      {513, 128, 6, 0xE00, 0x1E00},    {682, 128, 6, 0xE00, 0x1E00},
      {683, 192, 6, 0xE00, 0x2600},    {1024, 192, 6, 0xE00, 0x2600},
      {1025, 256, 12, 0x1A00, 0x3A00}, {2048, 256, 12, 0x1A00, 0x3A00},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kb);
    const auto geometry = card_geometry(row.kb);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->root_entries, row.root_entries);
    EXPECT_EQ(geometry->fat_sectors, row.fat_sectors);
    EXPECT_EQ(geometry->root_address(), row.root_address);
    EXPECT_EQ(geometry->data_address(), row.data_address);
    // Sectors are 512 bytes, so a card of kb kilobytes has 2 × kb of them.
    EXPECT_EQ(geometry->total_sectors, 2 * row.kb);
  }
  // Sizes below 1 KB or above 2048 KB get no geometry.
  for (int kb : {0, -1, 2049}) EXPECT_FALSE(card_geometry(kb)) << kb;
}

TEST(CardImage, BootSectorOfA256KbCard) {
  const CardImageBuild build = build_card_image(256, {});
  ASSERT_EQ(build.fault, CardImageFault::kNone);
  std::vector<std::uint8_t> expected(512, 0);
  // Three jump bytes and an 8-byte name, followed by the little-endian parameter fields that the
  // byte comments list.
  const std::uint8_t head[] = {0xEB, 0x3E, 0x90, 'Q', 'O', 'R', ' ', '1', '.', '0', '0',
                               0x00, 0x02,  // 512 bytes a sector
                               0x01,        // a sector a cluster
                               0x01, 0x00,  // one reserved sector
                               0x01,        // one FAT
                               0x80, 0x00,  // 128 root entries
                               0x00, 0x02,  // 512 sectors
                               0xF8,        // media
                               0x02, 0x00,  // 2 FAT sectors
                               0x01, 0x00, 0x01, 0x00};
  std::copy(std::begin(head), std::end(head), expected.begin());
  // Apart from the header, only bytes 62 and 63 are set; the rest of the 512 bytes stay 0.
  expected[62] = 0xFA;
  expected[63] = 0xF4;
  EXPECT_EQ(build.image.boot, expected);
  // The FAT is two 512-byte sectors, and the root holds 128 entries of 32 bytes.
  EXPECT_EQ(build.image.fat.size(), 1024u);
  EXPECT_EQ(build.image.root.size(), 4096u);
  // An empty FAT: the media entries only.
  EXPECT_EQ(build.image.fat[0], 0xF8);
  EXPECT_EQ(build.image.fat[1], 0xFF);
  EXPECT_EQ(build.image.fat[2], 0xFF);
  for (std::size_t i = 3; i < build.image.fat.size(); ++i) ASSERT_EQ(build.image.fat[i], 0) << i;
}

TEST(CardImage, ClustersChainsAndRootEntries) {
  // 1 byte (odd: made 2), 600 bytes, 512 bytes, then an empty file.
  std::vector<CardImageFile> files = {file_of("ONE", "DAT", 1), file_of("TWO", "PRG", 600),
                                      file_of("THREE", "C", 512), file_of("EMPTY", "", 0)};
  // The second file's read-only flag must reach its root entry alongside the archive bit.
  files[1].attribute = kDirAttrArchive | kDirAttrReadOnly;
  const CardImageBuild build = build_card_image(256, files);
  ASSERT_EQ(build.fault, CardImageFault::kNone);
  const CardImage& image = build.image;

  struct Expected {
    int first_cluster;
    int clusters;
    int size;
    int address;
  };
  // Clusters are 512 bytes from the data address 0x1600, and each file starts at the next free
  // one. The 600-byte file takes clusters 3 and 4 at 0x1800, and the 512-byte file takes cluster 5
  // at 0x1600 + 3 × 512 = 0x1C00.
  const Expected expected[] = {
      {2, 1, 2, 0x1600}, {3, 2, 600, 0x1800}, {5, 1, 512, 0x1C00},
      // No cluster: the entry names the next free one.
      {6, 0, 0, 0x1E00}};
  ASSERT_EQ(image.places.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(image.places[i].first_cluster, expected[i].first_cluster);
    EXPECT_EQ(image.places[i].clusters, expected[i].clusters);
    EXPECT_EQ(image.places[i].padded_size, expected[i].size);
    EXPECT_EQ(image.places[i].address, expected[i].address);
    // Root entries are 32 bytes: name at 0, attribute at 11, bytes 12 to 21 zero, time at 22, date
    // at 24, first cluster at 26 and size at 28.
    const std::size_t entry = i * 32;
    EXPECT_EQ(get16(image.root, entry + 26), expected[i].first_cluster);
    EXPECT_EQ(get32(image.root, entry + 28), static_cast<std::uint32_t>(expected[i].size));
    // Hours × 2048 + minutes × 32 + seconds / 2, taken from file_of's fixed time.
    EXPECT_EQ(get16(image.root, entry + 22), 3 * 2048 + 4 * 32 + 2);
    // Years since 1980 × 512 + month × 32 + day.
    EXPECT_EQ(get16(image.root, entry + 24), 46 * 512 + 12 * 32 + 13);
    for (std::size_t k = 12; k < 22; ++k) EXPECT_EQ(image.root[entry + k], 0) << k;
  }
  // Base and extension are padded with spaces to 8 and 3 characters, with no point between them.
  EXPECT_EQ(std::string(image.root.begin(), image.root.begin() + 11), "ONE     DAT");
  EXPECT_EQ(std::string(image.root.begin() + 64, image.root.begin() + 75), "THREE   C  ");
  EXPECT_EQ(std::string(image.root.begin() + 96, image.root.begin() + 107), "EMPTY      ");
  EXPECT_EQ(image.root[11], kDirAttrArchive);
  EXPECT_EQ(image.root[32 + 11], kDirAttrArchive | kDirAttrReadOnly);
  // Entries after the fourth stay zero.
  for (std::size_t i = 4 * 32; i < image.root.size(); ++i) ASSERT_EQ(image.root[i], 0) << i;

  // In FAT12 each cluster holds the number of the next cluster of its file, 0xFFF ends a chain and
  // 0 marks a free cluster. So the 600-byte file runs from 3 to 4, and clusters 6 and 7 are free.
  const int chain[][2] = {{2, 0xFFF}, {3, 4}, {4, 0xFFF}, {5, 0xFFF}, {6, 0}, {7, 0}};
  for (const auto& link : chain) EXPECT_EQ(fat12_entry(image.fat, link[0]), link[1]) << link[0];
  // Packed two in three bytes: clusters 2 and 3 share bytes 3 to 5.
  EXPECT_EQ(image.fat[3], 0xFF);
  // The middle byte holds cluster 2's top nibble F in its low half and cluster 3's low nibble 4 in
  // its high half, giving 0x4F. Byte 5 holds the rest of cluster 3's value, 0x00.
  EXPECT_EQ(image.fat[4], 0x4F);
  EXPECT_EQ(image.fat[5], 0x00);
}

TEST(CardImage, DosTimeAndDate) {
  struct Row {
    platform::LocalTime time;
    int dos_time_value;
    int dos_date_value;
  };
  // Seconds are stored halved, so 59 becomes 29 and 1 becomes 0. The year field counts from 1980
  // in 7 bits, so one year before the base stores 127 and 128 years past it stores 0.
  const Row rows[] = {
      {{1980, 1, 1, 0, 0, 0}, 0, 1 * 32 + 1},
      {{2026, 12, 13, 23, 59, 59}, 23 * 2048 + 59 * 32 + 29, 46 * 512 + 12 * 32 + 13},
      {{2107, 12, 31, 0, 0, 1}, 0, 127 * 512 + 12 * 32 + 31},
      // The 7-bit year field wraps both ways.
      {{2108, 1, 1, 0, 0, 0}, 0, 0 * 512 + 32 + 1},
      {{1979, 6, 15, 12, 30, 10}, 12 * 2048 + 30 * 32 + 5, 127 * 512 + 6 * 32 + 15},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(dos_time(row.time), row.dos_time_value) << row.time.year;
    EXPECT_EQ(dos_date(row.time), row.dos_date_value) << row.time.year;
  }
}

TEST(CardImage, ListsThatMakeNoVolumeAreRefused) {
  const std::string kSo = "\x83\x5C";  // a double-byte character whose second byte is '\'
  struct Row {
    const char* what;
    int kb;
    std::vector<CardImageFile> files;
    CardImageFault fault;
    std::size_t file;
  };
  // 129 two-byte files named F0 to F128, so no names clash and only the count can fail.
  std::vector<CardImageFile> full_card(129, file_of("F", "X", 2));
  for (std::size_t i = 0; i < full_card.size(); ++i) full_card[i].base = "F" + std::to_string(i);
  // The first 128 fill the root directory of a 256 KB card exactly.
  std::vector<CardImageFile> entries_128(full_card.begin(), full_card.begin() + 128);
  // A 5 KB card has 10 sectors, fewer than the 11 taken by the boot sector, 2 FAT sectors and 8
  // root sectors. At 6 KB one 512-byte cluster is left, so 512 bytes fit and 513 do not. At 2048
  // KB, 4096 sectors less 1 + 12 + 16 leave 4067 clusters.
  const std::vector<Row> rows = {
      {"card of 0 KB", 0, {}, CardImageFault::kCardSize, 0},
      {"card of 2049 KB", 2049, {}, CardImageFault::kCardSize, 0},
      {"system area larger than the card", 5, {}, CardImageFault::kCardFull, 0},
      {"smallest card that holds the system area", 6, {file_of("A", "B", 512)}, CardImageFault::kNone, 0},
      {"and no more", 6, {file_of("A", "B", 513)}, CardImageFault::kCardFull, 0},
      {"base of 9", 256, {file_of("A", "", 2), file_of("ABCDEFGHI", "X", 2)}, CardImageFault::kName, 1},
      {"extension of 4", 256, {file_of("A", "ABCD", 2)}, CardImageFault::kName, 0},
      {"empty base", 256, {file_of("", "X", 2)}, CardImageFault::kName, 0},
      {"space", 256, {file_of("A B", "X", 2)}, CardImageFault::kName, 0},
      {"point", 256, {file_of("A.B", "X", 2)}, CardImageFault::kName, 0},
      {"path", 256, {file_of("..\\A", "X", 2)}, CardImageFault::kName, 0},
      {"control", 256, {file_of("A\x01", "X", 2)}, CardImageFault::kName, 0},
      {"double byte cut", 256, {file_of("AB\x83", "X", 2)}, CardImageFault::kName, 0},
      {"double byte whole", 256, {file_of(("A" + kSo).c_str(), "X", 2)}, CardImageFault::kNone, 0},
      {"lower case kept", 256, {file_of("main", "prg", 2)}, CardImageFault::kNone, 0},
      {"eight and three", 256, {file_of("ABCDEFGH", "XYZ", 2)}, CardImageFault::kNone, 0},
      {"same name", 256, {file_of("A", "X", 2), file_of("B", "X", 2), file_of("a", "x", 4)},
       CardImageFault::kDuplicateName, 2},
      {"negative size", 256, {file_of("A", "X", -1)}, CardImageFault::kSize, 0},
      {"128 entries", 256, entries_128, CardImageFault::kNone, 0},
      {"129 entries", 256, full_card, CardImageFault::kTooManyFiles, 0},
      // 256 KB: 512 sectors less 1 + 2 + 8 hold 501 clusters.
      {"501 clusters", 256, {file_of("A", "X", 501 * 512)}, CardImageFault::kNone, 0},
      {"502 clusters", 256, {file_of("A", "X", 500 * 512), file_of("B", "X", 1025)},
       CardImageFault::kCardFull, 0},
      {"2048 KB full", 2048, {file_of("A", "X", 4067 * 512)}, CardImageFault::kNone, 0},
      {"2048 KB over", 2048, {file_of("A", "X", 4067 * 512 + 1)}, CardImageFault::kCardFull, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const CardImageBuild build = build_card_image(row.kb, row.files);
    EXPECT_EQ(build.fault, row.fault);
    // For name, duplicate and size faults, build.file gives the index of the file at fault. In the
    // duplicate row that is the third file, because a.x matches A.X without regard to case.
    if (row.fault == CardImageFault::kName || row.fault == CardImageFault::kDuplicateName ||
        row.fault == CardImageFault::kSize) {
      EXPECT_EQ(build.file, row.file);
    }
    if (row.fault != CardImageFault::kNone) {
      // A refused list yields no image at all.
      EXPECT_TRUE(build.image.boot.empty());
    }
  }
}

TEST(CardImage, DeletedMarkAsFirstNameByteIsStoredAsFive) {
  // In FAT, 0xE5 as a name's first byte marks a deleted entry, so the builder stores 0x05 there
  // and keeps the rest of the name.
  const CardImageBuild build = build_card_image(256, std::vector{file_of("\xE5\x40", "X", 2)});
  ASSERT_EQ(build.fault, CardImageFault::kNone);
  EXPECT_EQ(build.image.root[0], 0x05);
  EXPECT_EQ(build.image.root[1], 0x40);
}

}  // namespace
}  // namespace plccmd
