/*
 * Tests the settings-file functions of platform::profile: reading values, typed getters with
 * fallbacks, listings of sections and keys, writes, deletes, whole-section replacement, several
 * values in one write, and snapshots. Most cases are rows holding a file's content before, an
 * operation, the expected result as text and the expected content after; run turns each operation
 * into one call and its result into text, and expect_rows checks both result and file. The rows
 * cover line ends, byte-order marks, 8-bit code-page bytes, quotes, case, duplicates and blanks.
 * Further tests cover unreadable and missing paths, a failing final rename (injected by overriding
 * rename), links, and writers in several processes at once.
 */
#include "platform/profile.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace fs = std::filesystem;
using namespace platform;

// Lets a test make the final rename of a settings write fail, as a full
// disk or a crash at that moment would leave it.
namespace {
// Set only around a single write, and cleared before the checks, so every other rename goes
// through to the C library.
bool g_fail_rename = false;
}

// Exported from the test program (it is built with hidden visibility), so
// that the platform library's call finds it before the C library's.
extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to) {
  // While the flag is set the rename fails with EIO and touches no file, leaving the temporary
  // file for the writer to clean up.
  if (g_fail_rename) {
    errno = EIO;
    return -1;
  }
  using Rename = int (*)(const char*, const char*);
  // RTLD_NEXT finds the next definition after this program's, the C library's; the static keeps
  // the lookup to the first call.
  static auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  return real(from, to);
}

namespace {

// Each value selects one profile call in run; the trailing notes tell how its result is shown and
// which Row fields feed it.
enum class Op {
  read,           // read_value: "<missing>" or "[value]"
  get_string,     // arg = fallback, number = max_chars
  get_int,        // number = fallback
  read_section,   // lines joined with '|'
  read_keys,      // names joined with '|'
  section_names,  // names joined with '|'
  write,          // "ok" or "error"
  // Both deletes show their result as "ok" or "error", as write does.
  delete_key,
  delete_section,
  write_section,  // arg = lines separated by '|'
};

// One table case. before nullopt means no file is created; after nullopt means the file must end
// as before, absent included. number is max_chars for get_string and the fallback for get_int.
struct Row {
  const char* what;
  std::optional<std::string> before;  // nullopt: no file
  Op op;
  std::string section;
  std::string key;
  std::string arg;
  int number = 0;
  std::string expected;
  std::optional<std::string> after = std::nullopt;  // nullopt: the file is as before
};

// Puts '|' between parts, so {"k", "", "j"} gives "k||j"; both an empty list and a list of one
// empty string give "".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "|") + p;
  return out;
}

// Cuts at every '|', so "p=1|q=2" gives {"p=1", "q=2"}, "" gives one empty string, and a trailing
// bar gives an empty last part.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1) {
    parts.push_back(text.substr(start, bar - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Renders every result as text to compare with Row::expected. Calls that can fail show "error";
// get_string and get_int have no error case and show their fallback instead.
std::string run(const Row& row, const fs::path& file) {
  auto status_text = [](const Status& s) { return s ? std::string("ok") : std::string("error"); };
  switch (row.op) {
    case Op::read: {
      auto r = profile::read_value(file, row.section, row.key);
      if (!r) return "error";
      // The outer result fails on an error and the inner optional is empty when the key is absent;
      // brackets keep an empty value "[]" apart from "<missing>".
      return r->has_value() ? "[" + **r + "]" : "<missing>";
    }
    case Op::get_string:
      return profile::get_string(file, row.section, row.key, row.arg,
                                 static_cast<std::size_t>(row.number));
    case Op::get_int:
      return std::to_string(profile::get_int(file, row.section, row.key, row.number));
    case Op::read_section: {
      auto r = profile::read_section(file, row.section);
      return r ? joined(*r) : "error";
    }
    case Op::read_keys: {
      auto r = profile::read_keys(file, row.section);
      return r ? joined(*r) : "error";
    }
    case Op::section_names: {
      auto r = profile::read_section_names(file);
      return r ? joined(*r) : "error";
    }
    case Op::write:
      return status_text(profile::write_string(file, row.section, row.key, row.arg));
    case Op::delete_key:
      return status_text(profile::delete_key(file, row.section, row.key));
    case Op::delete_section:
      return status_text(profile::delete_section(file, row.section));
    case Op::write_section:
      return status_text(profile::write_section(file, row.section, split(row.arg)));
  }
  // Reached only for a value outside the enum.
  return "?";
}

// Code-page text: "ソフト" (its first trail byte is a backslash), two
// katakana whose trail bytes are 'A' and 'a', and "ゼ" (trail byte ']').
const std::string kSoft = "\x83\x5c\x83\x74\x83\x67";
const std::string kKatakanaA = "\x83\x41";
const std::string kKatakanaOther = "\x83\x61";
const std::string kZe = "\x83\x5d";

// The main table, mostly CR LF files. Among its rules: the first of duplicate keys or sections is
// the one read and written, while delete_key removes every duplicate; 4294967295 reads back as -1;
// delete_section on "[A] x=1, blank, ; about B, [B] y=2, [a] z=3" removes [A] and [a] with their
// keys but keeps the blank line and the comment that lead into [B].
const std::vector<Row> kRows = {
    // Missing things.
    {"missing file reads as missing", std::nullopt, Op::read, "A", "k", "", 0, "<missing>"},
    {"missing file gives the string fallback", std::nullopt, Op::get_string, "A", "k", "dflt", 0,
     "dflt"},
    {"missing file gives the int fallback", std::nullopt, Op::get_int, "A", "k", "", 7, "7"},
    {"missing file has no sections", std::nullopt, Op::section_names, "", "", "", 0, ""},
    {"missing section", "[B]\r\nk=1\r\n", Op::read, "A", "k", "", 0, "<missing>"},
    {"missing key", "[A]\r\nk=\r\n", Op::read, "A", "x", "", 0, "<missing>"},
    {"empty value is not missing", "[A]\r\nk=\r\n", Op::read, "A", "k", "", 0, "[]"},
    {"empty value wins over the fallback", "[A]\r\nk=\r\n", Op::get_string, "A", "k", "dflt", 0,
     ""},
    {"key outside any section is not in a section", "k=1\r\n[A]\r\n", Op::read, "A", "k", "", 0,
     "<missing>"},
    {"line without '=' is no key", "[A]\r\nk\r\n", Op::read, "A", "k", "", 0, "<missing>"},
    {"comment is no key", "[A]\r\n;k=1\r\n", Op::read, "A", ";k", "", 0, "<missing>"},

    // Names.
    {"section and key names ignore case", "[Com1]\r\nRate=3\r\n", Op::read, "COM1", "rATE", "", 0,
     "[3]"},
    {"first of duplicate keys wins", "[A]\r\nk=1\r\nK=2\r\n", Op::read, "A", "k", "", 0, "[1]"},
    {"first of duplicate sections wins", "[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=5\r\n", Op::read, "A", "k",
     "", 0, "[1]"},
    {"later duplicate section is not read", "[A]\r\nk=1\r\n[a]\r\nj=5\r\n", Op::read, "A", "j", "",
     0, "<missing>"},
    {"blanks around names and values", "  [ A ]  \r\n \t k \t=  v w \t\r\n", Op::read, " A ", " k ",
     "", 0, "[v w]"},
    {"quotes are dropped", "[A]\r\nk= \"  x  \" \r\n", Op::read, "A", "k", "", 0, "[  x  ]"},
    {"a lone quote stays", "[A]\r\nk=\"\r\n", Op::read, "A", "k", "", 0, "[\"]"},
    {"an unbalanced quote stays", "[A]\r\nk=\"ab\r\n", Op::read, "A", "k", "", 0, "[\"ab]"},
    {"single quotes are dropped", "[A]\r\nk= '  x  ' \r\n", Op::read, "A", "k", "", 0, "[  x  ]"},
    {"a lone single quote stays", "[A]\r\nk='\r\n", Op::read, "A", "k", "", 0, "[']"},
    {"quotes of two kinds stay", "[A]\r\nk='x\"\r\n", Op::read, "A", "k", "", 0, "['x\"]"},
    {"a UTF-8 byte-order mark does not hide the first section", "\xEF\xBB\xBF[A]\r\nk=1\r\n",
     Op::read, "A", "k", "", 0, "[1]"},
    {"a byte-order mark is kept on rewrite", "\xEF\xBB\xBF[A]\r\nk=1\r\n", Op::write, "A", "k",
     "2", 0, "ok", "\xEF\xBB\xBF[A]\r\nk=2\r\n"},
    {"section names after a byte-order mark", "\xEF\xBB\xBF[A]\r\n[B]\r\n", Op::section_names, "",
     "", "", 0, "A|B"},
    {"LF file reads", "[A]\nk=1\n", Op::read, "A", "k", "", 0, "[1]"},
    {"last line without line end", "[A]\r\nk=1", Op::read, "A", "k", "", 0, "[1]"},

    // 8-bit text of the Japanese code page.
    {"8-bit value byte for byte", "[A]\r\nk=" + kSoft + "\r\n", Op::read, "A", "k", "", 0,
     "[" + kSoft + "]"},
    {"8-bit section and key names", "[" + kSoft + "]\r\n" + kSoft + "=1\r\n", Op::read, kSoft,
     kSoft, "", 0, "[1]"},
    {"trail bytes are not folded", "[" + kKatakanaA + "]\r\nk=1\r\n", Op::read, kKatakanaOther, "k",
     "", 0, "<missing>"},
    {"trail byte ']' does not end the name", "[" + kZe + "]\r\nk=1\r\n", Op::read, kZe, "k", "", 0,
     "[1]"},
    {"8-bit value written byte for byte", "[A]\r\n", Op::write, "A", "k", kSoft, 0, "ok",
     "[A]\r\nk=" + kSoft + "\r\n"},

    // get_string truncation.
    {"truncated to max_chars", "[A]\r\nk=abcdef\r\n", Op::get_string, "A", "k", "", 3, "abc"},
    {"fallback truncated too", std::nullopt, Op::get_string, "A", "k", "abcdef", 4, "abcd"},
    {"no half character", "[A]\r\nk=a" + kSoft + "\r\n", Op::get_string, "A", "k", "", 2, "a"},
    {"max_chars 0 means no limit", "[A]\r\nk=abcdef\r\n", Op::get_string, "A", "k", "", 0,
     "abcdef"},

    // get_int forms.
    {"int plain", "[A]\r\nk=42\r\n", Op::get_int, "A", "k", "", 7, "42"},
    {"int leading digits", "[A]\r\nk=-17x5\r\n", Op::get_int, "A", "k", "", 7, "-17"},
    {"int plus sign and blanks", "[A]\r\nk=  +5 \r\n", Op::get_int, "A", "k", "", 7, "5"},
    {"int in quotes", "[A]\r\nk=\"12\"\r\n", Op::get_int, "A", "k", "", 7, "12"},
    {"int without digits is 0", "[A]\r\nk=abc\r\n", Op::get_int, "A", "k", "", 7, "0"},
    {"int empty is 0", "[A]\r\nk=\r\n", Op::get_int, "A", "k", "", 7, "0"},
    {"int sign only is 0", "[A]\r\nk=-\r\n", Op::get_int, "A", "k", "", 7, "0"},
    {"int written unsigned reads back", "[A]\r\nk=4294967295\r\n", Op::get_int, "A", "k", "", 7,
     "-1"},
    {"int missing key gives the fallback", "[A]\r\n", Op::get_int, "A", "k", "", -3, "-3"},

    // Listing.
    {"section lines without comments", "[A]\r\n; c\r\n k = \"v\" \r\nother\r\n\r\n[B]\r\nz=1\r\n",
     Op::read_section, "a", "", "", 0, "k=\"v\"|other"},

    // Writing.
    {"new file gets CR LF", std::nullopt, Op::write, "A", "k", "v", 0, "ok", "[A]\r\nk=v\r\n"},
    {"LF file stays LF", "[A]\nx=1\n", Op::write, "A", "k", "v", 0, "ok", "[A]\nx=1\nk=v\n"},
    {"CR LF file stays CR LF", "[A]\r\nx=1\r\n", Op::write, "B", "k", "v", 0, "ok",
     "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
    {"new key after the last entry, comments and order kept",
     "; head\r\n[A]\r\nx=1\r\n; note\r\n\r\n[B]\r\ny=2\r\n", Op::write, "a", "z", "3", 0, "ok",
     "; head\r\n[A]\r\nx=1\r\nz=3\r\n; note\r\n\r\n[B]\r\ny=2\r\n"},
    {"existing key changed in place", "[A]\r\nKey = old ; c\r\nz=1\r\n", Op::write, "a", "KEY",
     "new", 0, "ok", "[A]\r\nKey=new\r\nz=1\r\n"},
    {"only the first duplicate is written", "[A]\r\nk=1\r\n[A]\r\nk=2\r\n", Op::write, "A", "k",
     "9", 0, "ok", "[A]\r\nk=9\r\n[A]\r\nk=2\r\n"},
    {"new section after a last line without line end", "[A]\r\nx=1", Op::write, "B", "y", "2", 0,
     "ok", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
    {"empty value stands in the file", "[A]\r\n", Op::write, "A", "k", "", 0, "ok",
     "[A]\r\nk=\r\n"},
    {"value with a line break is refused", "[A]\r\n", Op::write, "A", "k", "1\r\n[B]", 0, "error"},
    {"key with '=' is refused", "[A]\r\n", Op::write, "A", "k=x", "1", 0, "error"},
    {"section with ']' is refused", "[A]\r\n", Op::write, "A]x", "k", "1", 0, "error"},
    {"empty key is refused", "[A]\r\n", Op::write, "A", " ", "1", 0, "error"},

    // Deleting.
    {"delete key removes every duplicate", "[A]\r\nk=1\r\nj=2\r\nK=3\r\n[B]\r\nk=4\r\n",
     Op::delete_key, "a", "k", "", 0, "ok", "[A]\r\nj=2\r\n[B]\r\nk=4\r\n"},
    {"delete missing key changes nothing", "[A]\r\nj=2\r\n", Op::delete_key, "A", "k", "", 0, "ok"},
    {"delete in a missing file creates none", std::nullopt, Op::delete_key, "A", "k", "", 0, "ok"},
    {"delete section keeps what leads into the next one",
     "[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n", Op::delete_section, "a", "", "",
     0, "ok", "\r\n; about B\r\n[B]\r\ny=2\r\n"},
    {"delete missing section", "[A]\r\nx=1\r\n", Op::delete_section, "B", "", "", 0, "ok"},

    // Whole sections.
    {"replace a section", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n", Op::write_section, "a", "",
     "p=1|q=2", 0, "ok", "[A]\r\np=1\r\nq=2\r\n[B]\r\nz=3\r\n"},
    {"write a new section", "[A]\r\nx=1\r\n", Op::write_section, "B", "", "p=1", 0, "ok",
     "[A]\r\nx=1\r\n[B]\r\np=1\r\n"},
    {"section line cannot start a section", "[A]\r\nx=1\r\n", Op::write_section, "A", "", "p=1|[B]",
     0, "error"},
};

// A lone CR ends a line as CR LF and LF do: files written with CR line
// ends read their sections, keys and values, and keep their line ends.
const std::vector<Row> kCrRows = {
    {"value of a CR file", "[A]\rk=1\rj=2\r", Op::read, "A", "j", "", 0, "[2]"},
    {"key of the second section", "[A]\rk=1\r[B]\rk=2\r", Op::read, "B", "k", "", 0, "[2]"},
    {"section names", "[A]\rk=1\r[B]\r", Op::section_names, "", "", "", 0, "A|B"},
    {"key names", "[A]\rk=1\rj=2", Op::read_keys, "A", "", "", 0, "k|j"},
    {"section lines", "[A]\rk=1\r;c\rj=2\r", Op::read_section, "A", "", "", 0, "k=1|j=2"},
    {"int", "[A]\rk=42\r", Op::get_int, "A", "k", "", 7, "42"},
    {"line ends mixed", "[A]\r\nk=1\rj=2\nl=3\r", Op::read_keys, "A", "", "", 0, "k|j|l"},
    {"a CR before the LF belongs to it", "[A]\r\n\r\nk=1\r\n", Op::read, "A", "k", "", 0, "[1]"},
    {"a CR file keeps CR on rewrite", "[A]\rk=1\r", Op::write, "A", "j", "2", 0, "ok",
     "[A]\rk=1\rj=2\r"},
    {"a changed value keeps its line's end", "[A]\rk=1\r\nj=2\n", Op::write, "A", "k", "5", 0, "ok",
     "[A]\rk=5\r\nj=2\n"},
};

// The default string loses its trailing blanks; leading and inner blanks
// stay, and a value found is never changed by the default's blanks.
const std::vector<Row> kDefaultRows = {
    {"trailing blanks dropped", std::nullopt, Op::get_string, "A", "k", "dflt   ", 0, "dflt"},
    {"trailing tab dropped", std::nullopt, Op::get_string, "A", "k", "dflt \t", 0, "dflt"},
    {"leading blanks kept", std::nullopt, Op::get_string, "A", "k", "  dflt", 0, "  dflt"},
    {"inner blanks kept", "[A]\r\n", Op::get_string, "A", "k", " a  b ", 0, " a  b"},
    {"only blanks give an empty string", std::nullopt, Op::get_string, "A", "k", "   ", 0, ""},
    {"cut after the blanks went", std::nullopt, Op::get_string, "A", "k", "abc   ", 5, "abc"},
    {"a value found is not touched", "[A]\r\nk=\"v  \"\r\n", Op::get_string, "A", "k", "d  ", 0, "v  "},
};

// Listings: a section or key that stands twice is listed twice; a line
// "=value" in a section is a key with an empty name.
const std::vector<Row> kListingRows = {
    {"key names in order, duplicates too", "[A]\r\nk=1\r\n;x=2\r\nj=2\r\nK=3\r\n", Op::read_keys, "A",
     "", "", 0, "k|j|K"},
    {"section names as often as they stand", "[A]\r\n[B]\r\n[a]\r\n", Op::section_names, "", "", "", 0,
     "A|B|a"},
    {"an empty key name", "[A]\r\nk=1\r\n=v\r\nj=2\r\n", Op::read_keys, "A", "", "", 0, "k||j"},
    {"an empty key name in the section's lines", "[A]\r\n=v\r\n", Op::read_section, "A", "", "", 0,
     "=v"},
    {"keys of the first of duplicate sections", "[A]\r\nk=1\r\n[a]\r\nj=2\r\n", Op::read_keys, "A",
     "", "", 0, "k"},
    {"the same key three times", "[A]\r\nk=1\r\nk=2\r\nk=3\r\n", Op::read_keys, "A", "", "", 0,
     "k|k|k"},
};

// Each row gets a fresh file case<n>.ini in one new folder, so rows cannot see each other. The
// file is written only when before is set; after the call its content must match after, or before
// when after is unset, and it must not exist when neither is set. The closing count of folder
// entries must equal the rows that should leave a file, so any extra entry is a temporary file
// left behind.
void expect_rows(const std::vector<Row>& rows) {
  const fs::path dir = testsupport::make_temp_dir("profile");
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path file = dir / ("case" + std::to_string(++n) + ".ini");
    if (row.before) testsupport::write_file(file, *row.before);
    EXPECT_EQ(run(row, file), row.expected);
    // A row that expects no change has no after and falls back to before.
    const std::optional<std::string> want = row.after ? row.after : row.before;
    if (want) {
      ASSERT_TRUE(fs::exists(file));
      EXPECT_EQ(testsupport::read_file(file), *want);
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
  }
  // Nothing but the settings files: no temporary file is left behind.
  EXPECT_EQ(static_cast<std::size_t>(
                std::distance(fs::directory_iterator(dir), fs::directory_iterator())),
            static_cast<std::size_t>(std::count_if(
                rows.begin(), rows.end(), [](const Row& r) { return r.before || r.after; })));
}

TEST(Profile, BehavesAsTheTableSays) { expect_rows(kRows); }

TEST(Profile, ALoneCrEndsALineAsCrLfAndLfDo) { expect_rows(kCrRows); }

TEST(Profile, TheDefaultStringLosesItsTrailingBlanksOnly) { expect_rows(kDefaultRows); }

TEST(Profile, ListingsShowEverySectionAndKeyAsOftenAsItStands) { expect_rows(kListingRows); }

// A folder at the settings path makes every read and write that returns a status fail, instead of
// reading as an empty file.
TEST(Profile, UnreadableFileIsAnErrorNotAnEmptyFile) {
  const fs::path dir = testsupport::make_temp_dir("unreadable");
  const fs::path file = dir / "settings.ini";
  fs::create_directory(file);  // exists, cannot be read as a file (even by root)

  EXPECT_FALSE(profile::read_value(file, "A", "k"));
  EXPECT_FALSE(profile::read_section(file, "A"));
  EXPECT_FALSE(profile::read_section_names(file));
  EXPECT_FALSE(profile::write_string(file, "A", "k", "v"));
  EXPECT_FALSE(profile::delete_key(file, "A", "k"));
  // The Windows-style readers fall back to their defaults.
  EXPECT_EQ(profile::get_string(file, "A", "k", "dflt"), "dflt");
  EXPECT_EQ(profile::get_int(file, "A", "k", 5), 5);
  // The failed writes did not replace the folder with a file.
  EXPECT_TRUE(fs::is_directory(file));
}

// Writing into a folder that does not exist fails with ENOENT, and the folder is still not there
// afterwards.
TEST(Profile, WritingNeverCreatesFolders) {
  const fs::path dir = testsupport::make_temp_dir("nofolder") / "missing";
  auto s = profile::write_string(dir / "settings.ini", "A", "k", "v");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().code, ENOENT);
  EXPECT_FALSE(fs::exists(dir));
  // Reading from that missing place gives the fallback.
  EXPECT_EQ(profile::get_string(dir / "settings.ini", "A", "k", "dflt"), "dflt");
}

// A name with no folder is looked up in windows_dir(), matching an existing file whatever its
// case; section and key names match without case as well.
TEST(Profile, BareNameIsAFileOfTheWindowsFolderFoundWithoutRegardToCase) {
  ASSERT_TRUE(ensure_dir(windows_dir()));
  testsupport::write_file(windows_dir() / "W_TAVRO.INI", "[TAVRO English]\r\nWORKFILE=/work\r\n");

  EXPECT_EQ(profile::get_string("w_tavro.ini", "tavro english", "workfile", ""), "/work");
  // The write goes into the existing upper-case file; the check below shows no lower-case file was
  // made beside it.
  ASSERT_TRUE(profile::write_string("w_tavro.ini", "TAVRO English", "EXESTART", "/bin"));
  EXPECT_EQ(testsupport::read_file(windows_dir() / "W_TAVRO.INI"),
            "[TAVRO English]\r\nWORKFILE=/work\r\nEXESTART=/bin\r\n");
  EXPECT_FALSE(fs::exists(windows_dir() / "w_tavro.ini"));
}

TEST(Profile, FailedReplaceLeavesTheOldFileWhole) {
  const fs::path dir = testsupport::make_temp_dir("atomic");
  const fs::path file = dir / "settings.ini";
  const std::string old = "; keep me\r\n[A]\r\nk=old\r\n";
  testsupport::write_file(file, old);
  // 0640 differs from the owner-only mode the permission check below excludes, so that check
  // proves the replacement copies the old file's mode.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

  // Only this write sees the failing rename.
  g_fail_rename = true;
  auto failed = profile::write_string(file, "A", "k", "new");
  g_fail_rename = false;
  ASSERT_FALSE(failed);
  EXPECT_EQ(testsupport::read_file(file), old);
  // One entry left means the temporary file of the failed write was removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "the temporary file must be removed";

  // The next write goes through and keeps the file's permissions.
  ASSERT_TRUE(profile::write_string(file, "A", "k", "new"));
  EXPECT_EQ(testsupport::read_file(file), "; keep me\r\n[A]\r\nk=new\r\n");
  // owner read and write plus group read is the 0640 set above.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// write_values applies a whole list in one replacement: the existing value in [B] changes in
// place, the new section [A] is appended with its keys in list order, and an empty value stands as
// "k2=".
TEST(Profile, SeveralValuesGoInOneReplacementOrNotAtAll) {
  const fs::path file = testsupport::make_temp_dir("values") / "mail.ini";
  testsupport::write_file(file, "; mine\r\n[B]\r\nb=old\r\n");
  ASSERT_TRUE(profile::write_values(file, {{"A", "k1", "1"}, {"B", "b", "new"}, {"A", "k2", ""}}));
  EXPECT_EQ(testsupport::read_file(file),
            "; mine\r\n[B]\r\nb=new\r\n[A]\r\nk1=1\r\nk2=\r\n");

  const std::string before = testsupport::read_file(file);
  // One bad value or key in a list fails the whole write, so even the valid k1=2 before it is not
  // written.
  EXPECT_FALSE(profile::write_values(file, {{"A", "k1", "2"}, {"B", "b", "two\r\nlines"}}));
  EXPECT_FALSE(profile::write_values(file, {{"A", "k1", "2"}, {"B", "b=", "x"}}));
  EXPECT_EQ(testsupport::read_file(file), before);
}

TEST(Profile, SnapshotKeepsWhatItRead) {
  const fs::path file = testsupport::make_temp_dir("snapshot") / "mail.ini";
  testsupport::write_file(file, "[A]\r\ntext = \"quoted\" \r\nnumber=-12x\r\nlong=abcdef\r\n");
  // load reads the file once; the rewrite below is not seen by this snapshot.
  const auto snapshot = profile::Snapshot::load(file);
  testsupport::write_file(file, "[A]\r\ntext=changed\r\n");
  // The snapshot uses the same rules as the file readers: names match without case, quotes and
  // outer blanks go, get_int takes leading digits (-12 from "-12x") and get_string cuts at
  // max_chars.
  EXPECT_EQ(snapshot.read_value("a", "TEXT").value_or("<missing>"), "quoted");
  EXPECT_EQ(snapshot.get_int("A", "number", 5), -12);
  EXPECT_EQ(snapshot.get_string("A", "long", "", 3), "abc");
  EXPECT_EQ(snapshot.get_string("A", "missing", "fallback"), "fallback");
  EXPECT_EQ(snapshot.get_int("A", "missing", 7), 7);
  EXPECT_EQ(profile::Snapshot::load(file).read_value("A", "text").value_or(""), "changed");

  // A missing file loads as an empty snapshot, as a default-constructed one is; lookups give their
  // fallbacks.
  const auto empty = profile::Snapshot::load(file.parent_path() / "none.ini");
  EXPECT_FALSE(empty.read_value("A", "text").has_value());
  EXPECT_EQ(profile::Snapshot().get_int("A", "number", 3), 3);
}

TEST(Profile, WritesThroughALinkToTheLinkedFile) {
  const fs::path dir = testsupport::make_temp_dir("link");
  const fs::path real = dir / "real.ini";
  const fs::path link = dir / "link.ini";
  testsupport::write_file(real, "[A]\r\nk=1\r\n");
  fs::create_symlink(real, link);

  // The new content lands in the linked file, and the link stays a link rather than being replaced
  // by a plain file.
  ASSERT_TRUE(profile::write_string(link, "A", "k", "2"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testsupport::read_file(real), "[A]\r\nk=2\r\n");
}

// Writers in other processes take turns on the file itself, however they
// reach it: by its own path, through a linked folder, through a link to the
// file, and each in a namespace of its own.
TEST(Profile, ConcurrentWritersInOtherProcessesLoseNothing) {
  const fs::path dir = testsupport::make_temp_dir("lock");
  fs::create_directory(dir / "real");
  const fs::path file = dir / "real" / "shared.ini";
  // The shared file starts empty, so every key read at the end was written by a child.
  testsupport::write_file(file, "");
  fs::create_directory_symlink(dir / "real", dir / "linked");
  fs::create_symlink(file, dir / "alias.ini");
  struct Route {
    fs::path path;
    const char* ns;
  };
  // The fourth route has no namespace and keeps the one this process has.
  const std::vector<Route> routes = {
      {file, "writer0"},
      {dir / "linked" / "shared.ini", "writer1"},
      {dir / "alias.ini", "writer2"},
      {dir / "linked" / ".." / "real" / "shared.ini", nullptr},
  };
  // Each writer puts 40 keys alternately into Even and Odd, so all writers update the same two
  // sections; a write that read the file before another writer's replacement would drop that
  // writer's keys.
  constexpr int kKeysEach = 40;
  std::vector<std::unique_ptr<testsupport::Child>> children;
  testsupport::Pipe go;
  for (std::size_t w = 0; w < routes.size(); ++w) {
    children.push_back(std::make_unique<testsupport::Child>([&, w] {
      // The variable is set in the child only, after it was started, so this process keeps its
      // own.
      if (routes[w].ns != nullptr) ::setenv("PLCSUITE_NS", routes[w].ns, 1);
      // The child waits up to 10 s for the signal to start; exit code 2 marks a timeout and 1 a
      // failed write.
      if (!go.receive(10000)) return 2;
      for (int k = 0; k < kKeysEach; ++k) {
        const std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
        const int value = static_cast<int>(w) * 100 + k;
        // The value is w * 100 + k, so writer 2's key 7 goes into Odd as 207.
        if (!profile::write_int(routes[w].path, k % 2 ? "Odd" : "Even", key, value)) return 1;
      }
      return 0;
    }));
  }
  // One send for each writer, after all are started, so they begin together.
  for (std::size_t w = 0; w < routes.size(); ++w) go.send();
  for (auto& child : children) EXPECT_EQ(child->wait(60000), 0);

  for (std::size_t w = 0; w < routes.size(); ++w) {
    for (int k = 0; k < kKeysEach; ++k) {
      const std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
      // Every key of every writer must be there with its value; -1 would show a lost key.
      EXPECT_EQ(profile::get_int(file, k % 2 ? "Odd" : "Even", key, -1), static_cast<int>(w) * 100 + k)
          << key;
    }
  }
  auto sections = profile::read_section_names(file);
  ASSERT_TRUE(sections);
  // Listings show duplicate sections as often as they stand, so exactly 2 means no writer added a
  // second Even or Odd.
  EXPECT_EQ(sections->size(), 2u);
  // No write replaced the link with a plain file.
  EXPECT_TRUE(fs::is_symlink(dir / "alias.ini"));
  // The lock files went with their writers.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
}

}  // namespace
