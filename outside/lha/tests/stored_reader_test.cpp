// Stored-only archives: lhasa extracts them byte for byte, and our reader
// finds every entry and its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lha/archive_writer.h"
#include "lha/stored_reader.h"
#include "platform/process.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

// Writes four files in stored_only mode, parses the archive with read_stored_entries, then
// extracts it with lhasa; both routes must give back every file.
TEST(LhaStored, EntriesComeBackByteForByte) {
  const fs::path top = testsupport::make_temp_dir("lha");
  struct File {
    std::string name;
    std::string bytes;
  } files[] = {
      {"with blanks, and commas.txt", std::string(5000, 'a')},  // packs well, yet stays stored
      {"\x83\x65\x83\x58\x83\x67.csv", "1,2,3\r\n"},           // a CP932 name
      {"empty.bin", ""},
      {"sub/inner.dat", "inside a folder"},
  };
  const fs::path archive = top / "out.lzh";
  auto writer = lha::ArchiveWriter::create(archive, lha::Packing::stored_only);
  ASSERT_TRUE(writer);
  for (const File& f : files) {
    const fs::path source = top / "src" / f.name;
    testsupport::write_file(source, f.bytes);
    // The name passed to add_file becomes the entry's name, so "sub/inner.dat" must come back with
    // its folder joined by a slash.
    auto added = writer->add_file(source, f.name);
    ASSERT_TRUE(added) << added.error().message;
    EXPECT_EQ(added->method, lha::Method::stored);
  }
  ASSERT_TRUE(writer->finish());

  // Entries come back in the order they were added, and each offset points into this string.
  const std::string bytes = testsupport::read_file(archive);
  auto entries = lha::read_stored_entries(bytes);
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_EQ(entries->size(), std::size(files));
  for (std::size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(files[i].name);
    const lha::StoredEntry& e = (*entries)[i];
    EXPECT_EQ(e.name, files[i].name);
    const std::string data = bytes.substr(e.offset, e.size);
    EXPECT_EQ(data, files[i].bytes);
    // The CRC in the header must match crc16 over the entry's own bytes.
    EXPECT_EQ(lha::crc16(data), e.crc);
  }

  // An independent extractor agrees.
  const fs::path out = testsupport::make_temp_dir("x");
  platform::StartOptions options;
  options.working_dir = out;
  options.output_file = top / "x.out";
  auto lhasa = platform::Process::start("/usr/bin/lha", {"x", archive.string()}, options);
  ASSERT_TRUE(lhasa);
  // wait gives an optional exit status, so an empty result fails here just as a non-zero code
  // does.
  EXPECT_EQ(lhasa->wait(60000), std::optional<int>(0));
  for (const File& f : files) EXPECT_EQ(testsupport::read_file(out / f.name), f.bytes) << f.name;
}

TEST(LhaStored, DamagedArchivesAreRefused) {
  const fs::path top = testsupport::make_temp_dir("lha");
  testsupport::write_file(top / "a.txt", "hello, archive");
  ASSERT_TRUE(lha::write_archive(top / "a.lzh", {top / "a.txt"}, lha::Packing::stored_only));
  const std::string good = testsupport::read_file(top / "a.lzh");
  ASSERT_TRUE(lha::read_stored_entries(good));

  std::string bad_crc = good;
  // Flipping one bit inside the header changes its CRC; any refusal, whichever check catches it,
  // makes the case pass.
  bad_crc[30] ^= 1;  // a byte of the header's extensions
  std::string packed = good;
  packed.replace(2, 5, "-lh5-");
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut in its data", good.substr(0, good.size() - 5)},
      {"no end mark", good.substr(0, good.size() - 1)},
      {"cut in its header", good.substr(0, 20)},
      {"header CRC", bad_crc},
      {"not stored", packed},
      {"empty", ""},
  };
  // Dropping 5 bytes cuts into the data of the 14-byte file, and dropping 1 removes the closing
  // zero byte. 20 bytes are fewer than the 26-byte fixed part, the replaced bytes 2 to 6 name a
  // packed method, and an empty string has no end mark.
  for (const auto& c : cases) EXPECT_FALSE(lha::read_stored_entries(c.bytes)) << c.what;
  // A lone zero byte is a valid archive with no entries.
  EXPECT_TRUE(lha::read_stored_entries(std::string(1, '\0')));  // an archive without entries
}

TEST(LhaStored, NamesThatLeaveTheFolderAreUnsafe) {
  // Only whole parts "." and ".." are refused, so dots inside a part pass.
  for (const char* name : {"a.txt", "sub/a.txt", "..a", "a..b/c"}) EXPECT_TRUE(lha::is_safe_entry_name(name)) << name;
  // Each of these is refused: empty, absolute, climbing out, an empty part from "//" or a trailing
  // slash, a "." part, and a backslash.
  for (const char* name : {"", "/etc/passwd", "../a", "a/../../b", "a//b", "./a", "a\\b", "a/"}) {
    EXPECT_FALSE(lha::is_safe_entry_name(name)) << name;
  }
}

}  // namespace
