/*
 * Writes an LHA archive entry by entry into a temporary file beside the target, which finish()
 * truncates and renames over it. Each add_file leaves room for a header and streams the file
 * through Lh5Encoder right behind it. When packing is stored_only, or the packed size is not below
 * the original, it reads the file again as it is over the same place. The final header then goes
 * back into the room left for it. State holds the stream and the offset of the next entry; the
 * accepted order is create, any number of add_file calls, then one finish.
 */
#include "lha/archive_writer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <limits>
#include <system_error>

#include "crc16.h"
#include "lh5_encoder.h"
#include "platform/process.h"

namespace lha {
namespace {

namespace fs = std::filesystem;
using platform::make_error;

// Bytes read from a source per step, so memory use stays the same whatever the file's size.
constexpr std::size_t kSlice = 64 * 1024;
constexpr std::size_t kBaseHeader = 26;  // the level-2 header before its extensions
constexpr std::uint8_t kExtCommon = 0x00;  // holds the header's own CRC
constexpr std::uint8_t kExtName = 0x01;
constexpr std::uint8_t kExtFolder = 0x02;
constexpr char kFolderMark = '\xFF';  // separates folders in the folder extension
constexpr std::uint8_t kOsUnix = 'U';
constexpr std::uint8_t kFileAttribute = 0x20;

// Little-endian, as every number in the header: 0x1234 written at `at` becomes 0x34 then 0x12.
void put_u16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put_u32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One extension is its type byte, its data, then two bytes for the size of the next extension; its
// size counts all three, so a name extension for "a.txt" is 1 + 5 + 2 = 8 bytes.
void append_extension(std::string& h, std::uint8_t type, std::string_view data) {
  h += static_cast<char>(type);
  h += data;
  h += std::string(2, '\0');  // the size of the next extension, set below
}

// These are the header's 32-bit size fields, which is why add_file refuses files that reach
// 0xFFFFFFFF bytes.
struct Sizes {
  std::uint32_t packed = 0;
  std::uint32_t original = 0;
  std::uint16_t crc = 0;
};

// The level-2 header of one file.
std::string make_header(std::string_view name, Method method, const Sizes& sizes,
                        std::uint32_t mtime) {
  // A name with folders is split at its last '/': "docs/sub/a.txt" gives the folder "docs", mark,
  // "sub", mark, and the base "a.txt"; a name without '/' gets no folder extension.
  std::string folder;
  std::string_view base = name;
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
    for (char c : name.substr(0, slash + 1)) folder += c == '/' ? kFolderMark : c;
    base = name.substr(slash + 1);
  }
  // Fixed fields of the base header: 0-1 header size, 2-6 method, 7 packed size, 11 original size,
  // 15 mtime, 19 attribute, 20 level, 21 CRC of the data, 23 OS, 24-25 size of the first
  // extension.
  std::string h(kBaseHeader, '\0');
  h.replace(2, 5, method == Method::lh5 ? "-lh5-" : "-lh0-");
  put_u32(h, 7, sizes.packed);
  put_u32(h, 11, sizes.original);
  put_u32(h, 15, mtime);
  h[19] = static_cast<char>(kFileAttribute);
  h[20] = 2;
  put_u16(h, 21, sizes.crc);
  h[23] = static_cast<char>(kOsUnix);

  // Each extension ends with the size of the next one; the base header
  // ends with the size of the first.
  std::vector<std::size_t> starts;
  // starts holds where each extension begins, plus the end, so starts[i+1] - starts[i] is the size
  // of extension i.
  starts.push_back(h.size());
  // The two data bytes of the common extension are the header CRC, left zero until the whole
  // header is known.
  append_extension(h, kExtCommon, std::string(2, '\0'));
  starts.push_back(h.size());
  append_extension(h, kExtName, base);
  if (!folder.empty()) {
    starts.push_back(h.size());
    append_extension(h, kExtFolder, folder);
  }
  starts.push_back(h.size());
  // Worked for "a.txt": 26 base bytes, 5 for the common extension and 8 for the name make 39; the
  // base header ends with 5, the common extension with 8, and the name extension with 0, which
  // ends the list.
  const std::size_t extensions = starts.size() - 1;
  put_u16(h, kBaseHeader - 2, static_cast<std::uint32_t>(starts[1] - starts[0]));
  for (std::size_t i = 0; i < extensions; ++i) {
    const std::size_t next = i + 1 < extensions ? starts[i + 2] - starts[i + 1] : 0;
    put_u16(h, starts[i + 1] - 2, static_cast<std::uint32_t>(next));
  }
  // Readers of old took a header whose size ends in a zero byte for the
  // end of the archive: such a header gets one more byte.
  if ((h.size() & 0xFF) == 0) h += '\0';
  // The total size, padding included; the 0xF000 cap on names in add_file keeps it within 16 bits.
  put_u16(h, 0, static_cast<std::uint32_t>(h.size()));
  // This comes last because the CRC covers every byte of the header with its own field still zero;
  // starts[0] + 1 skips the common extension's type byte.
  put_u16(h, starts[0] + 1, crc16_update(0, std::span(reinterpret_cast<const std::uint8_t*>(h.data()), h.size())));
  return h;
}

}  // namespace

// target is the final name and temporary the file being written; end is the offset where the next
// entry's header goes.
struct ArchiveWriter::State {
  fs::path target;
  fs::path temporary;
  std::fstream out;
  std::uint64_t end = 0;  // where the next entry goes
  Packing packing = Packing::smallest;
  bool finished = false;

  ~State() {
    if (!finished && !temporary.empty()) {
      out.close();
      std::error_code ec;
      fs::remove(temporary, ec);
    }
  }
};

ArchiveWriter::ArchiveWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
ArchiveWriter::ArchiveWriter(ArchiveWriter&&) noexcept = default;
ArchiveWriter& ArchiveWriter::operator=(ArchiveWriter&&) noexcept = default;
ArchiveWriter::~ArchiveWriter() = default;

// For "b.lzh" in process 42 the temporary file is "b.lzh.42.tmp"; it is opened for both reading
// and writing so that headers can be written back in front of data already written.
platform::Result<ArchiveWriter> ArchiveWriter::create(const fs::path& archive, Packing packing) {
  if (archive.empty() || archive.filename().empty()) return make_error("no archive name given");
  auto state = std::make_unique<State>();
  state->target = archive;
  state->packing = packing;
  state->temporary = archive;
  state->temporary += "." + std::to_string(platform::current_pid()) + ".tmp";
  state->out.open(state->temporary, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
  if (!state->out) {
    state->temporary.clear();
    return make_error("cannot create " + archive.string());
  }
  return ArchiveWriter(std::move(state));
}

platform::Result<EntryResult> ArchiveWriter::add_file(const fs::path& source, std::string_view name) {
  State& s = *state_;
  if (s.finished) return make_error("the archive is finished");
  // A name ending in '/' would leave an empty base name, and the cap keeps the header size within
  // its 16-bit field.
  if (name.empty() || name.back() == '/' || name.size() > 0xF000) {
    return make_error("no usable archive name for " + source.string());
  }
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return make_error(source.string() + " is not a file");
  // A time that cannot be read becomes 0, and times before 1970 or beyond 32 bits are clamped into
  // the header's unsigned 32-bit field.
  const auto stamp = fs::last_write_time(source, ec);
  const auto seconds = ec ? std::int64_t{0}
                          : std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::file_clock::to_sys(stamp).time_since_epoch())
                                .count();
  const auto mtime = static_cast<std::uint32_t>(std::clamp<std::int64_t>(seconds, 0, 0xFFFFFFFFll));

  // First pass: the packed data right behind a provisional header.
  Sizes sizes;
  // The header's length depends only on the name, so this provisional header with zero sizes is as
  // long as the final one, and data_at stays right.
  const std::string provisional = make_header(name, Method::lh5, sizes, mtime);
  const std::uint64_t data_at = s.end + provisional.size();
  s.out.seekp(static_cast<std::streamoff>(data_at));
  std::uint64_t packed = 0;
  std::uint64_t original = 0;
  std::uint16_t crc = 0;
  {
    std::ifstream in(source, std::ios::binary);
    if (!in) return make_error("cannot read " + source.string());
    // The encoder's output goes straight into the file behind the header and is counted in packed.
    Lh5Encoder encoder([&](std::span<const std::uint8_t> bytes) {
      s.out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      packed += bytes.size();
    });
    std::vector<char> slice(kSlice);
    while (in) {
      in.read(slice.data(), static_cast<std::streamsize>(slice.size()));
      const auto got = static_cast<std::size_t>(in.gcount());
      if (got == 0) break;
      const std::span bytes(reinterpret_cast<const std::uint8_t*>(slice.data()), got);
      crc = crc16_update(crc, bytes);
      original += got;
      // This is checked per slice, so a large file is refused as soon as it gets there; s.end is
      // unchanged on every error here, so the next entry or finish() covers what was left.
      if (original >= 0xFFFFFFFFull) return make_error(source.string() + " is too large for an archive");
      if (s.packing == Packing::smallest) encoder.write(bytes);
    }
    if (in.bad()) return make_error("cannot read " + source.string());
    if (s.packing == Packing::smallest) encoder.finish();
  }
  if (!s.out) return make_error("cannot write " + s.target.string());

  Method method = Method::lh5;
  // An empty file packs to nothing (0 >= 0) and so is stored.
  if (s.packing == Packing::stored_only || packed >= original) {
    // Second pass: the file as it is, which is not larger.
    method = Method::stored;
    packed = 0;
    std::uint16_t again = 0;
    std::ifstream in(source, std::ios::binary);
    s.out.seekp(static_cast<std::streamoff>(data_at));
    std::vector<char> slice(kSlice);
    // Reads no more than the first pass counted; a different length or CRC means the file changed
    // between the passes, and the header would not match the bytes.
    while (in && packed < original) {
      in.read(slice.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(slice.size(), original - packed)));
      const auto got = static_cast<std::size_t>(in.gcount());
      if (got == 0) break;
      again = crc16_update(again, std::span(reinterpret_cast<const std::uint8_t*>(slice.data()), got));
      s.out.write(slice.data(), static_cast<std::streamsize>(got));
      packed += got;
    }
    if (packed != original || again != crc) return make_error(source.string() + " changed while it was archived");
  }
  // Both values fit in 32 bits: original stays below 0xFFFFFFFF, and packed is at most original on
  // either path.
  sizes = {static_cast<std::uint32_t>(packed), static_cast<std::uint32_t>(original), crc};
  const std::string header = make_header(name, method, sizes, mtime);
  s.out.seekp(static_cast<std::streamoff>(s.end));
  s.out.write(header.data(), static_cast<std::streamsize>(header.size()));
  if (!s.out) return make_error("cannot write " + s.target.string());
  // After a fallback, packed bytes of the first pass may lie past this point; the next entry or
  // finish() covers them.
  s.end = data_at + packed;
  return EntryResult{std::string(name), method, original, packed};
}

// Writes the zero byte that ends the archive at s.end, truncates the file to s.end + 1 and renames
// it over the target. finished is set only on success, so after a failure the destructor still
// removes the temporary file.
platform::Status ArchiveWriter::finish() {
  State& s = *state_;
  if (s.finished) return make_error("the archive is finished");
  s.out.seekp(static_cast<std::streamoff>(s.end));
  s.out.put('\0');  // the end of the archive
  s.out.flush();
  s.out.close();
  if (s.out.fail()) return make_error("cannot write " + s.target.string());
  std::error_code ec;
  // A file that fell back to being stored may leave packed bytes behind.
  fs::resize_file(s.temporary, s.end + 1, ec);
  if (!ec) fs::rename(s.temporary, s.target, ec);
  if (ec) return make_error("cannot write " + s.target.string() + ": " + ec.message(), ec.value());
  s.finished = true;
  return {};
}

// Each source goes in under its file name alone, without its folders. The first failure returns
// its error, and destroying the writer removes the temporary file.
platform::Result<std::vector<EntryResult>> write_archive(const fs::path& archive,
                                                         const std::vector<fs::path>& sources, Packing packing) {
  auto writer = ArchiveWriter::create(archive, packing);
  if (!writer) return writer.error();
  std::vector<EntryResult> results;
  for (const fs::path& source : sources) {
    auto added = writer->add_file(source, source.filename().string());
    if (!added) return added.error();
    results.push_back(std::move(*added));
  }
  if (auto done = writer->finish(); !done) return done.error();
  return results;
}

}  // namespace lha
