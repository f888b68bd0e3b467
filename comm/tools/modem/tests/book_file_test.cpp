// The destination book as files: what each program makes of a missing,
// short, miscounted or foreign book, what a save writes, and that a save
// that fails keeps the book that was there.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "book/book_file.h"
#include "book/destination_list.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using namespace modem;

// Builds a header; a version that fills the field is copied without a terminator, and everything
// else stays zero from value-initialisation.
BookHeader header(const char* version, std::int32_t count, std::int32_t reserved = 0) {
  BookHeader h{};
  std::memcpy(h.version, version, std::min(std::strlen(version), sizeof h.version));
  h.count = count;
  h.reserved = reserved;
  return h;
}

// Starts from a fresh destination and copies at most one byte fewer than each field, so the last
// byte keeps what new_destination put there; baud defaults to index 3.
DestinationEntry entry(const char* title, const char* number, std::int16_t baud = 3) {
  DestinationEntry e = new_destination();
  std::strncpy(e.title, title, sizeof e.title - 1);
  std::strncpy(e.number, number, sizeof e.number - 1);
  e.baud_index = baud;
  return e;
}

std::string book_bytes(const BookHeader& h, std::vector<DestinationEntry> entries) {
  return encode_book(h, entries);
}

// A header with count 0 and no entries, the bytes a newly made or emptied book is expected to
// hold.
std::string empty_book(const char* version) { return book_bytes(header(version, 0), {}); }

struct BookCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no file
  // Which program's reading the case uses.
  BookForm form;
  int count;                         // entries loaded
  std::optional<std::string> after;  // the file afterwards; nullopt: as it was
  // The count the loader is expected to report as out of range, if any.
  std::optional<std::int32_t> out_of_range;
};

void PrintTo(const BookCase& c, std::ostream* out) { *out << c.name; }

std::vector<BookCase> book_cases() {
  // A complete two-entry book under the manager's version string, which the library case must read
  // unchanged.
  const std::string two = book_bytes(header("2.2008", 2), {entry("A", "1"), entry("B", "2")});
  // A header giving 3 with one entry in the file, 5000 with two, -1 with one.
  const std::string short_of_count = book_bytes(header("2.2008", 3), {entry("A", "1")});
  // Count 5000 with two entries: the case expects the two entries loaded and 5000 reported as out
  // of range.
  const std::string huge = book_bytes(header("2.2008", 5000), {entry("A", "1"), entry("B", "2")});
  // Count -1: the case expects no entries loaded and -1 reported.
  const std::string negative = book_bytes(header("2.2008", -1), {entry("A", "1")});
  // Twelve bytes: eight zero bytes, then a count of 2 at offset 8, four bytes short of the 16-byte
  // header; the library case expects two entries from it.
  std::string twelve(12, '\0');
  const std::int32_t two_count = 2;
  std::memcpy(twelve.data() + 8, &two_count, 4);
  // Manager cases with no file, an empty file or 15 bytes expect the file replaced by an empty
  // 2.2008 book, while the library's short files must be left as they were.
  return {
      {"ManagerCreatesAMissingBook", std::nullopt, BookForm::manager, 0, empty_book("2.2008"), {}},
      {"LibraryCreatesAMissingBook", std::nullopt, BookForm::library, 0, empty_book("2.2000"), {}},
      {"ManagerReplacesAnEmptyFile", std::string(), BookForm::manager, 0, empty_book("2.2008"), {}},
      {"ManagerReplacesA15ByteFile", std::string(15, 'x'), BookForm::manager, 0, empty_book("2.2008"), {}},
      {"LibraryReadsAnEmptyFileAsAnEmptyBook", std::string(), BookForm::library, 0, std::nullopt, {}},
      {"LibraryReadsAn8ByteFileAsAnEmptyBook", std::string("2.2000\0\0", 8), BookForm::library, 0,
       std::nullopt, {}},
      {"LibraryTakesTheCountOfAPartialHeader", twelve, BookForm::library, 2, std::nullopt, {}},
      {"BothReadTheOthersVersion", two, BookForm::library, 2, std::nullopt, {}},
      {"ACountBeyondTheEntriesGivesEmptyOnes", short_of_count, BookForm::manager, 3, std::nullopt, {}},
      {"ACountAbove4096ReadsWhatTheFileHolds", huge, BookForm::manager, 2, std::nullopt, 5000},
      {"ANegativeCountIsAnEmptyBook", negative, BookForm::library, 0, std::nullopt, -1},
  };
}

class BookFileTest : public ::testing::TestWithParam<BookCase> {};

// Each case runs in a fresh temporary folder; load must report ok, and the entries loaded, the
// header count and the out-of-range report must all match the case.
TEST_P(BookFileTest, LoadsAndLeavesTheFileAsExpected) {
  const BookCase& c = GetParam();
  const fs::path file = testsupport::make_temp_dir("book") / kBookFileName;
  if (c.file) testsupport::write_file(file, *c.file);

  const LoadedBook loaded = load_book(file, c.form);
  ASSERT_EQ(loaded.status, BookStatus::ok);
  EXPECT_EQ(static_cast<int>(loaded.book.entries.size()), c.count);
  EXPECT_EQ(loaded.book.header.count, c.count);
  EXPECT_EQ(loaded.count_out_of_range, c.out_of_range);
  // With after unset the file must hold exactly what the case wrote; e.g. the 8-byte case expects
  // the same 8 bytes back.
  EXPECT_EQ(testsupport::read_file(file), c.after.value_or(c.file.value_or("")));
}

// The case name becomes each instance's parameter name, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(Files, BookFileTest, ::testing::ValuesIn(book_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BookFile, MissingEntriesLoadAsEmptyDestinations) {
  const fs::path file = testsupport::make_temp_dir("book") / kBookFileName;
  // The header promises two entries but only one follows.
  testsupport::write_file(file, book_bytes(header("2.2008", 2), {entry("Site", "0123")}));
  const LoadedBook loaded = load_book(file, BookForm::manager);
  ASSERT_EQ(loaded.book.entries.size(), 2u);
  const DestinationRow missing = row_of(loaded.book.entries[1]);
  // The padded text of a default entry: blank title and number, 1200 baud, 8 data bits, 1 stop
  // bit, no parity.
  EXPECT_EQ(missing, (DestinationRow{"", "", "  1200-8-1-N"}));
}

TEST(BookFile, SavesTheHeaderAndTheRowsInDisplayOrder) {
  const fs::path file = testsupport::make_temp_dir("book") / kBookFileName;
  DestinationList list;
  const std::vector<DestinationEntry> entries = {entry("Osaka", "2", 4), entry("Kobe", "3", 0),
                                                 entry("Nara", "1", 3)};
  list.fill(entries);
  // The rows are saved in the list's sorted order, not in fill order.
  list.sort_by(ListColumn::properties);
  ASSERT_EQ(save_book(file, manager_header(0), list.entries()), BookStatus::ok);

  // Read back in the library form, so the check does not depend on the manager's own reading.
  const LoadedBook loaded = load_book(file, BookForm::library);
  ASSERT_EQ(loaded.book.entries.size(), 3u);
  EXPECT_STREQ(loaded.book.header.version, "2.2008");
  EXPECT_EQ(loaded.book.header.reserved, 0);
  // 1200 before 9600 before 19200: the blank that pads the shorter baud
  // texts sorts before every digit.
  EXPECT_STREQ(loaded.book.entries[0].title, "Kobe");
  EXPECT_STREQ(loaded.book.entries[1].title, "Nara");
  EXPECT_STREQ(loaded.book.entries[2].title, "Osaka");
  // A 16-byte header plus 96 bytes per entry.
  EXPECT_EQ(fs::file_size(file), 16u + 3 * 96u);

  // Saving no entries must rewrite the file as a bare header with count 0.
  ASSERT_EQ(save_book(file, loaded.book.header, {}), BookStatus::ok);
  EXPECT_EQ(testsupport::read_file(file), empty_book("2.2008")) << "the last entry deleted";
}

TEST(BookFile, TheLibraryKeepsTheHeaderItReadOrMade) {
  const fs::path file = testsupport::make_temp_dir("book") / kBookFileName;
  // No file exists yet, so the library form makes one; its 2.2000 header must survive a save and a
  // manager read.
  LoadedBook created = load_book(file, BookForm::library);
  created.book.entries.push_back(entry("A", "1"));
  ASSERT_EQ(save_book(file, created.book.header, created.book.entries), BookStatus::ok);
  EXPECT_STREQ(load_book(file, BookForm::manager).book.header.version, "2.2000");

  // A foreign version and a reserved value of 77: saving with the header read must keep both and
  // change only the count.
  testsupport::write_file(file, book_bytes(header("9.9", 0, 77), {}));
  LoadedBook foreign = load_book(file, BookForm::library);
  ASSERT_EQ(save_book(file, foreign.book.header, std::vector<DestinationEntry>{entry("B", "2")}), BookStatus::ok);
  const LoadedBook again = load_book(file, BookForm::library);
  EXPECT_STREQ(again.book.header.version, "9.9");
  EXPECT_EQ(again.book.header.reserved, 77);
  EXPECT_EQ(again.book.header.count, 1);
}

TEST(BookFile, ABookThatCannotBeReadMadeOrWrittenIsReported) {
  const fs::path dir = testsupport::make_temp_dir("book");
  // A regular file where a folder is expected makes every path beneath it unusable.
  testsupport::write_file(dir / "plain", "not a folder");
  // Paths under a regular file fail even for root.
  const fs::path under_file = dir / "plain" / kBookFileName;
  // With the folder missing the loader finds no book, tries to create one and must report that the
  // creation failed.
  const fs::path no_folder = dir / "missing" / kBookFileName;
  for (BookForm form : {BookForm::manager, BookForm::library}) {
    EXPECT_EQ(load_book(under_file, form).status, BookStatus::read_failed);
    EXPECT_EQ(load_book(no_folder, form).status, BookStatus::create_failed);
  }
  EXPECT_EQ(save_book(under_file, manager_header(0), std::vector<DestinationEntry>{entry("A", "1")}),
            BookStatus::write_failed);
}

// A save that cannot write the whole book (here: the process may not make
// files as long as the new book) leaves the old book whole.
TEST(BookFile, AFailedSaveKeepsTheOldBook) {
  const fs::path file = testsupport::make_temp_dir("book") / kBookFileName;
  const std::string old_book = book_bytes(header("2.2008", 1), {entry("Old", "1")});
  testsupport::write_file(file, old_book);

  // The file size limit is set in a child process so it leaves the test runner alone.
  testsupport::Child child([&]() -> int {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // 200 bytes holds the old one-entry book (16 + 96 = 112) but not the new five-entry one (16 +
    // 5 × 96 = 496).
    limit.rlim_cur = limit.rlim_max = 200;
    // Exit codes 10 and 11 tell a failed setrlimit apart from a save that did not report
    // write_failed.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    std::vector<DestinationEntry> many(5, entry("New", "2"));
    return save_book(file, manager_header(0), many) == BookStatus::write_failed ? 0 : 11;
  });
  ASSERT_EQ(child.wait(30000), 0);
  // The old bytes must be intact, so the failed save must not have cut the book short in place.
  EXPECT_EQ(testsupport::read_file(file), old_book);
}

}  // namespace
