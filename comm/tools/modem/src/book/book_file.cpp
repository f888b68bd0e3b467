/*
 * Converts the destination book between file bytes and a header plus entry vector by copying the
 * packed records byte for byte, and wraps this in load and save. load_book reads through the
 * atomic file layer and creates a new empty book when the file is missing (or, in manager form,
 * shorter than the header). Otherwise it decodes whatever bytes are there. save_book recounts the
 * header from the entries and replaces the file whole. book_path asks the settings layer for the
 * folder and builds the file's place there.
 */
#include "book/book_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/atomic_file.h"
#include "plclink/settings_folders.h"

namespace modem {
namespace {

// The raw copies match the little-endian file layout only on a little-endian host, so a build for
// any other host stops here.
static_assert(std::endian::native == std::endian::little,
              "the book's records are copied as they lie in memory");

constexpr std::size_t kHeaderSize = sizeof(BookHeader);
constexpr std::size_t kEntrySize = sizeof(DestinationEntry);

BookHeader header_with_version(const char* version) {
  BookHeader header{};
  // strncpy pads the rest of the 8 bytes with NUL; the six-character version texts leave two NUL
  // bytes.
  std::strncpy(header.version, version, sizeof header.version);
  return header;
}

}  // namespace

DecodedBook decode_book(std::string_view bytes) {
  DecodedBook decoded;
  // A file shorter than 16 bytes fills only that many header bytes, and the rest stay zero: a
  // 10-byte file gives the version and the low two bytes of count.
  decoded.header_bytes = std::min(bytes.size(), kHeaderSize);
  std::memcpy(&decoded.book.header, bytes.data(), decoded.header_bytes);

  const std::string_view body = bytes.size() > kHeaderSize ? bytes.substr(kHeaderSize) : "";
  // Only whole 96-byte entries count, capped at 4096: a body of 200 bytes holds 2.
  const std::size_t present = std::min<std::size_t>(body.size() / kEntrySize, kMaxDestinations);
  std::int32_t count = decoded.book.header.count;
  if (count < 0) {
    decoded.count_out_of_range = count;
    count = 0;
  } else if (count > kMaxDestinations) {
    decoded.count_out_of_range = count;
    // A count above 4096 falls back to the whole entries the file holds, e.g. 5000 with 3 entries
    // present gives 3.
    count = static_cast<std::int32_t>(present);
  }
  decoded.book.header.count = count;
  decoded.book.entries.assign(static_cast<std::size_t>(count), DestinationEntry{});
  // The vector takes the header's count, but only entries actually present are copied, so a count
  // of 5 with 2 present leaves 3 all-zero entries.
  const std::size_t copied = std::min(present, static_cast<std::size_t>(count));
  if (copied > 0) std::memcpy(decoded.book.entries.data(), body.data(), copied * kEntrySize);
  return decoded;
}

std::string encode_book(const BookHeader& header, std::span<const DestinationEntry> entries) {
  std::string bytes(kHeaderSize + entries.size() * kEntrySize, '\0');
  std::memcpy(bytes.data(), &header, kHeaderSize);
  if (!entries.empty()) {
    std::memcpy(bytes.data() + kHeaderSize, entries.data(), entries.size() * kEntrySize);
  }
  return bytes;
}

BookHeader manager_header(std::int32_t count) {
  BookHeader header = header_with_version(kManagerBookVersion);
  header.count = count;
  return header;
}

BookHeader library_new_header() { return header_with_version(kLibraryBookVersion); }

LoadedBook load_book(const std::filesystem::path& file, BookForm form) {
  LoadedBook loaded;
  auto bytes = platform::atomic_file::read(file);
  if (!bytes) {
    loaded.status = BookStatus::read_failed;
    return loaded;
  }
  // An unreadable file fails the outer result; a missing file gives an empty inner value.
  const bool missing = !bytes.value().has_value();
  const bool short_header = !missing && bytes.value()->size() < kHeaderSize;
  if (missing || (form == BookForm::manager && short_header)) {
    const BookHeader fresh = form == BookForm::manager ? manager_header(0) : library_new_header();
    if (!platform::atomic_file::replace(file, encode_book(fresh, {}))) {
      loaded.status = BookStatus::create_failed;
      return loaded;
    }
    // A newly created book is returned with its fresh header, no entries and status ok.
    loaded.book.header = fresh;
    return loaded;
  }
  DecodedBook decoded = decode_book(*bytes.value());
  loaded.book = std::move(decoded.book);
  loaded.count_out_of_range = decoded.count_out_of_range;
  return loaded;
}

BookStatus save_book(const std::filesystem::path& file, BookHeader header,
                     std::span<const DestinationEntry> entries) {
  // The saved count always comes from entries.size(), whatever the header passed in held.
  header.count = static_cast<std::int32_t>(entries.size());
  return platform::atomic_file::replace(file, encode_book(header, entries))
             ? BookStatus::ok
             : BookStatus::write_failed;
}

std::filesystem::path book_path() {
  char path[PLCLINK_PATH_BUFFER] = {};
  QorGetQorcommIniFolder_02(path, kBookFileName);
  // An empty first byte means the layer gave no folder, which yields an empty path.
  return path[0] == '\0' ? std::filesystem::path() : std::filesystem::path(path);
}

}  // namespace modem
