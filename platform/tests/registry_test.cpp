/*
 * Exercises the emulated registry: typed string and dword values stored under backslash-separated
 * key paths, with the values landing in registry.ini under config_dir(). The tests call the
 * registry free functions directly and check the results through the same functions. They cover
 * type separation, case-insensitive keys and names, round-tripping of text that looks like file
 * syntax, subkey listing, recursive deletes, and writers running at once in separate processes.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Key paths under two different roots, so both roots are exercised.
const std::string kLogFile = "HKEY_CURRENT_USER\\SOFTWARE\\KELM\\commmonitor\\LogFile";
const std::string kManager = "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager";

// A value read back as the wrong type reads as absent, even though a value of that name exists.
TEST(Registry, StringsAndDwordsAreKeptApart) {
  EXPECT_FALSE(registry::get_string(kLogFile, "Com1"));
  EXPECT_FALSE(registry::key_exists(kLogFile));

  ASSERT_TRUE(registry::set_string(kLogFile, "Com1", "1"));
  // 4294967295 is the largest 32-bit unsigned value, so the full dword range must survive storage.
  ASSERT_TRUE(registry::set_dword(kLogFile, "Width", 4294967295u));
  ASSERT_TRUE(registry::set_string(kLogFile, "Folder", ""));

  EXPECT_EQ(registry::get_string(kLogFile, "Com1"), "1");
  EXPECT_EQ(registry::get_dword(kLogFile, "Width"), 4294967295u);
  EXPECT_EQ(registry::get_string(kLogFile, "Folder"), "")
      << "an empty string is not a missing value";
  EXPECT_FALSE(registry::get_dword(kLogFile, "Com1")) << "a string is no dword";
  EXPECT_FALSE(registry::get_string(kLogFile, "Width")) << "a dword is no string";
  EXPECT_FALSE(registry::get_string(kLogFile, "Com2"));

  // Overwriting changes type and value.
  ASSERT_TRUE(registry::set_dword(kLogFile, "Com1", 7));
  EXPECT_EQ(registry::get_dword(kLogFile, "Com1"), 7u);
  EXPECT_FALSE(registry::get_string(kLogFile, "Com1"));

  // The writes must have reached the file itself.
  EXPECT_TRUE(fs::exists(config_dir() / "registry.ini"));
}

TEST(Registry, KeyPathsAndValueNamesIgnoreCase) {
  ASSERT_TRUE(registry::set_string(kManager, "InstallLocation", "/opt/plcsuite"));
  // Case, a leading backslash, a trailing backslash and a doubled separator must all resolve to
  // the same key.
  const std::vector<std::string> spellings = {
      "hkey_local_machine\\software\\kelm\\qornetmanager",
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager\\",
      "\\HKEY_LOCAL_MACHINE\\\\SOFTWARE\\KELM\\QORNETMANAGER",
  };
  for (const std::string& key : spellings) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(registry::key_exists(key));
    EXPECT_EQ(registry::get_string(key, "installlocation"), "/opt/plcsuite");
  }
  // Writing under a differently cased name must replace the existing entry, not add a second one.
  ASSERT_TRUE(registry::set_string(spellings[0], "INSTALLLOCATION", "/usr/plcsuite"));
  // The stored name keeps its first spelling, InstallLocation, even after the write spelled
  // INSTALLLOCATION.
  EXPECT_EQ(registry::value_names(kManager), (std::vector<std::string>{"InstallLocation"}));
  EXPECT_EQ(registry::get_string(kManager, "InstallLocation"), "/usr/plcsuite");
}

TEST(Registry, AwkwardTextRoundTrips) {
  // Each pair holds characters that could be read as separators, sections, comments, escapes or
  // new lines in the file, so each must be escaped on write and restored on read.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"Folder", "c:\\Program Files\\KELM QORNET"},
      {"trailing blanks", "value  \t"},
      {"  leading name blanks", "  leading value blanks"},
      {"a=b", "x=y"},
      {"[section", "[not a section]"},
      {";comment", ";not a comment"},
      {"percent%41", "100%41"},
      {"line breaks", "one\r\n[two]\nthree"},
      {"quotes", "\"quoted\""},
      {"8-bit", "\x83\x5c\x83\x74\x83\x67"},
      // A lead byte that no trail byte follows must not carry the next
      // byte into the file unescaped.
      {"lone lead byte\x83%41", "\x83\r\nInjected=sz:1\x83%41"},
      {"\x83\n[HKEY_CURRENT_USER]", "\x83"},
  };
  // The key name itself contains a space and brackets.
  const std::string key = "HKEY_CURRENT_USER\\SOFTWARE\\Awkward\\odd key [1]";
  for (const auto& [name, value] : values)
    ASSERT_TRUE(registry::set_string(key, name, value)) << name;
  for (const auto& [name, value] : values)
    EXPECT_EQ(registry::get_string(key, name), value) << name;

  std::vector<std::string> names;
  for (const auto& [name, value] : values) names.push_back(name);
  // value_names lists the names in the order they were first written.
  EXPECT_EQ(registry::value_names(key), names);
  EXPECT_EQ(registry::subkey_names("HKEY_CURRENT_USER\\SOFTWARE\\Awkward"),
            (std::vector<std::string>{"odd key [1]"}));
}

TEST(Registry, SubkeysAndDeletes) {
  const std::string kelm = "HKEY_CURRENT_USER\\SOFTWARE\\KELM";
  ASSERT_TRUE(registry::set_string(kelm + "\\commmonitor\\LogFile", "Com1", "1"));
  ASSERT_TRUE(registry::set_string(kelm + "\\commmonitor\\LogFile\\Deeper", "x", "1"));
  ASSERT_TRUE(registry::set_string(kelm + "\\commmonitor\\LogFileOld", "Com1", "0"));
  ASSERT_TRUE(registry::set_dword(kelm + "\\modemmanager\\Settings", "Data0", 248));

  // Parents exist through their subkeys.
  EXPECT_TRUE(registry::key_exists(kelm));
  EXPECT_TRUE(registry::key_exists("HKEY_CURRENT_USER"));
  // comm is only a prefix of commmonitor, so it is no key.
  EXPECT_FALSE(registry::key_exists(kelm + "\\comm"));
  // Only immediate children are listed; Deeper, two levels down, is not.
  EXPECT_EQ(registry::subkey_names(kelm),
            (std::vector<std::string>{"commmonitor", "modemmanager"}));
  // Listing under a differently cased path returns the names as they were stored.
  EXPECT_EQ(registry::subkey_names(kelm + "\\COMMMONITOR"),
            (std::vector<std::string>{"LogFile", "LogFileOld"}));

  ASSERT_TRUE(registry::delete_value(kelm + "\\commmonitor\\LogFile", "COM1"));
  EXPECT_FALSE(registry::get_string(kelm + "\\commmonitor\\LogFile", "Com1"));
  EXPECT_TRUE(registry::key_exists(kelm + "\\commmonitor\\LogFile"))
      << "the key outlives its values";

  // Deleting a key also removes everything beneath it, whatever case the path is given in.
  ASSERT_TRUE(registry::delete_key(kelm + "\\commmonitor\\logfile"));
  EXPECT_FALSE(registry::key_exists(kelm + "\\commmonitor\\LogFile"));
  EXPECT_FALSE(registry::key_exists(kelm + "\\commmonitor\\LogFile\\Deeper"));
  EXPECT_EQ(registry::get_string(kelm + "\\commmonitor\\LogFileOld", "Com1"), "0")
      << "a key whose name merely begins alike stays";
  EXPECT_EQ(registry::get_dword(kelm + "\\modemmanager\\Settings", "Data0"), 248u);

  // Deleting a key that does not exist still reports success.
  EXPECT_TRUE(registry::delete_key(kelm + "\\nothing here"));
  // A path made of separators only reduces to nothing, so it is rejected like an empty path.
  EXPECT_FALSE(registry::set_string("\\\\", "x", "1")) << "an empty key path is refused";
  EXPECT_FALSE(registry::set_string(kelm, "", "1")) << "an empty value name is refused";
}

// Three child processes write 15 dwords each, every process to its own key. All of them update the
// same registry.ini, so an update that overwrote a concurrent one would show up as a short value
// count.
TEST(Registry, WritersInOtherProcessesLoseNothing) {
  constexpr int kWriters = 3;
  constexpr int kValuesEach = 15;
  std::vector<std::unique_ptr<testsupport::Child>> children;
  for (int w = 0; w < kWriters; ++w) {
    children.push_back(std::make_unique<testsupport::Child>([w] {
      for (int v = 0; v < kValuesEach; ++v) {
        const std::string key = "HKEY_CURRENT_USER\\SOFTWARE\\W" + std::to_string(w);
        // A failed write ends the child with exit code 1, which the parent sees through wait().
        if (!registry::set_dword(key, "V" + std::to_string(v), static_cast<std::uint32_t>(v)))
          return 1;
      }
      return 0;
    }));
  }
  // Each child must finish within 30000 ms and report 0, meaning all of its writes succeeded.
  for (auto& child : children) EXPECT_EQ(child->wait(30000), 0);
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(registry::value_names("HKEY_CURRENT_USER\\SOFTWARE\\W" + std::to_string(w)).size(),
              static_cast<std::size_t>(kValuesEach));
  }
}

}  // namespace
