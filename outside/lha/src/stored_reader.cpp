/*
 * Walks an archive of level-2 LHA headers, each followed by its entry's bytes stored as they are.
 * It lists every entry's name, size, time, CRC and the offset of its bytes within the caller's
 * string. read_stored_entries moves header by header from offset 0: the fixed 26-byte part, then
 * the chain of extensions, each giving the size of the next, then the entry's data. The walk stops
 * when a zero byte stands where a header would start. A header counts only when its common
 * extension carries a CRC that matches the header. crc16 computes the same kind of CRC over any
 * bytes, and is_safe_entry_name checks a name on its own, apart from the walk.
 */
#include "lha/stored_reader.h"

#include <span>

#include "crc16.h"

namespace lha {
namespace {

using platform::make_error;

constexpr std::size_t kBaseHeader = 26;
constexpr std::uint8_t kExtCommon = 0x00;
constexpr std::uint8_t kExtName = 0x01;
constexpr std::uint8_t kExtFolder = 0x02;
constexpr char kFolderMark = '\xFF';

// Little-endian, so bytes 0x34 0x12 give 0x1234; the caller must keep at + 1 inside b.
std::uint32_t u16_at(std::string_view b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8);
}
std::uint32_t u32_at(std::string_view b, std::size_t at) { return u16_at(b, at) | (u16_at(b, at + 2) << 16); }

}  // namespace

std::uint16_t crc16(std::string_view bytes) {
  return crc16_update(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

platform::Result<std::vector<StoredEntry>> read_stored_entries(std::string_view archive) {
  std::vector<StoredEntry> entries;
  std::size_t at = 0;
  for (;;) {
    if (at >= archive.size()) return make_error("the archive has no end mark");
    if (archive[at] == '\0') return entries;  // the end of the archive
    if (archive.size() - at < kBaseHeader) return make_error("a header runs past the end of the archive");
    const std::string_view base = archive.substr(at);
    const std::size_t header_size = u16_at(base, 0);
    if (base[20] != 2) return make_error("a header of another level than 2");
    // The bytes at 0 and 1 give the size of the whole header, fixed part and extensions together;
    // it must cover at least the 26 fixed bytes and stay within the archive.
    if (header_size < kBaseHeader || header_size > base.size()) {
      return make_error("a header runs past the end of the archive");
    }
    if (base.substr(2, 5) != "-lh0-") return make_error("an entry that is not stored as it is");
    StoredEntry entry;
    entry.size = u32_at(base, 7);
    // The two 32-bit sizes at 7 and 11 must agree for a stored entry.
    if (u32_at(base, 11) != entry.size) return make_error("a stored entry whose sizes differ");
    entry.mtime = u32_at(base, 15);
    entry.crc = static_cast<std::uint16_t>(u16_at(base, 21));

    // The extensions: type, data, the size of the next one.
    std::string header(base.substr(0, header_size));
    std::string folder;
    std::string name;
    bool header_crc_seen = false;
    std::size_t ext = kBaseHeader;
    // The last two bytes of the fixed part give the first extension's size. Each extension is a
    // type byte, its data, then two bytes with the next one's size, so a size of 5 leaves 2 bytes
    // of data. A size of 0 ends the chain.
    std::size_t next = u16_at(base, kBaseHeader - 2);
    while (next != 0) {
      if (next < 3 || ext + next > header_size) return make_error("an extension runs past its header");
      const std::string_view data = base.substr(ext + 1, next - 3);
      switch (static_cast<std::uint8_t>(base[ext])) {
        case kExtCommon:
          if (data.size() < 2) return make_error("a header without its CRC");
          // The header's CRC is taken with its own field as zero.
          header[ext + 1] = '\0';
          header[ext + 2] = '\0';
          if (crc16(header) != u16_at(data, 0)) return make_error("a header whose CRC is wrong");
          header_crc_seen = true;
          break;
        case kExtName:
          name = data;
          break;
        case kExtFolder:
          folder = data;
          break;
        default:
          break;
      }
      // Read from the extension's last two bytes before ext moves on.
      const std::size_t following = u16_at(base, ext + next - 2);
      ext += next;
      next = following;
    }
    if (!header_crc_seen) return make_error("a header without its CRC");
    // A folder ending in the mark becomes one ending in '/', and a folder without a slash gets
    // one, so folder "sub" with name "inner.dat" gives "sub/inner.dat".
    for (char& c : folder) {
      if (c == kFolderMark) c = '/';
    }
    if (!folder.empty() && folder.back() != '/') folder += '/';
    entry.name = folder + name;
    entry.offset = at + header_size;
    // Compared by subtraction because offset is at most archive.size() here, so a huge size cannot
    // overflow a sum.
    if (entry.size > archive.size() - entry.offset) return make_error("an entry runs past the end of the archive");
    at = entry.offset + entry.size;
    entries.push_back(std::move(entry));
  }
}

bool is_safe_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part = name.substr(start, slash - start);
    // Splits the name at each slash. An empty part (from a leading, doubled or trailing slash, as
    // in "a/"), "." or ".." refuses the name, while parts such as "..a" pass.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace lha
