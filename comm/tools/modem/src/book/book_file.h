// Reading and writing the destination book. The bytes are decoded by a
// pure function; loading and saving add the file and the two programs'
// rules for a missing or short file. A save replaces the file whole, so a
// save that fails leaves the book that was there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "book/book_records.h"

namespace modem {

// The modem manager's and the settings library's handling of the file.
enum class BookForm { manager, library };

enum class BookStatus {
  ok,
  read_failed,    // the file is there but cannot be read
  write_failed,   // a save failed; the old file is kept
  create_failed,  // a new empty book could not be made
};

struct Book {
  BookHeader header{};
  std::vector<DestinationEntry> entries;  // header.count of them
};

struct DecodedBook {
  Book book;
  std::size_t header_bytes = 0;  // of the 16; missing ones read as zero
  // The count the header gave when it was outside 0 to 4096 (the book
  // then holds what the file has, at most 4096 entries, or nothing for a
  // negative count).
  std::optional<std::int32_t> count_out_of_range;
};

// Decodes a book file's bytes. A count within 0 to 4096 is kept, and
// entries the file does not hold read as all zero; no entry is read past
// the end of the bytes.
DecodedBook decode_book(std::string_view bytes);
std::string encode_book(const BookHeader& header, std::span<const DestinationEntry> entries);

struct LoadedBook {
  BookStatus status = BookStatus::ok;
  Book book;
  std::optional<std::int32_t> count_out_of_range;  // see DecodedBook
};

// Manager form: a missing file or one shorter than the header is replaced
// by a new empty book with the manager's version text. Library form: a
// missing file is created with the library's version text; a short one
// reads as far as it goes (a file of at most 8 bytes is an empty book) and
// stays as it is.
LoadedBook load_book(const std::filesystem::path& file, BookForm form);

// Writes the header with `entries.size()` as its count, then the entries.
BookStatus save_book(const std::filesystem::path& file, BookHeader header,
                     std::span<const DestinationEntry> entries);

// The header the manager writes: its version text, the count, reserved 0.
BookHeader manager_header(std::int32_t count);
// The header the library writes into a book it creates.
BookHeader library_new_header();

// The book's place in the communication settings folder; empty when the
// layer has no settings folder.
std::filesystem::path book_path();

}  // namespace modem
