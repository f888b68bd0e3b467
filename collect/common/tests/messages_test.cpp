// Message files: line numbering, the four-character prefix, short and
// missing lines, and the choice of file by kind and language.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "commonlib/messages.h"
#include "message_files.h"
#include "test_helpers.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

// A message file whose line n is "nnnn" + the text given for n (or a
// filler), lines ending in CR LF.
void write_messages(const fs::path& file, const std::map<int, std::string>& texts, int lines) {
  std::string content;
  for (int n = 1; n <= lines; ++n) {
    auto it = texts.find(n);
    if (it != texts.end() && it->second.starts_with("RAW:")) {
      content += it->second.substr(4) + "\r\n";
      continue;
    }
    char prefix[8];
    std::snprintf(prefix, sizeof(prefix), "%04d", n);
    content += prefix + (it != texts.end() ? it->second : "line " + std::to_string(n)) + "\r\n";
  }
  testsupport::write_file(file, content);
}

TEST(MessageFiles, LinesOfAFile) {
  const fs::path file = testsupport::make_temp_dir("msg") / "P_EANOTH.MSG";
  write_messages(file,
                 {{1, "Hello"},
                  {2, "RAW:ab"},            // shorter than the prefix
                  {3, "RAW:0003"},          // the prefix alone
                  {4, "RAW:0004tab\there"},
                  {5, std::string(150, 'x')},
                  {54, "Station"}},
                 60);
  const struct {
    int line;
    std::string text;
  } cases[] = {
      {1, "Hello"},   {2, ""},  {3, ""}, {4, "tab\there"},
      {5, std::string(95, 'x')},  // a line counts with 99 characters at most
      {54, "Station"}, {60, "line 60"},
      {61, ""},  // past the end: no text, not the last line read
      {0, ""},   {-3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(commonlib::read_message_line(file, c.line), c.text);
  }
  EXPECT_EQ(commonlib::read_message_line(file.parent_path() / "missing.msg", 1), "");
}

TEST(MessageFiles, FileByKindAndLanguage) {
  const fs::path program = testsupport::make_temp_dir("program");
  commonlib_test::write_location_ini(program.string(), "");
  const struct {
    const char* name;
    int kind;
    int language;
  } files[] = {
      {"P_JQNET.MSG", 2, 0}, {"P_EQNET.MSG", 2, 1}, {"P_CQNET.MSG", 2, 2},
      {"P_JANOTH.MSG", 4, 0}, {"P_EANOTH.MSG", 4, 1}, {"p_canoth.msg", 4, 7},
  };
  for (const auto& f : files) write_messages(program / f.name, {{7, f.name}}, 7);

  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    char text[COMMONLIB_MESSAGE_SIZE] = "junk";
    EXPECT_EQ(commonlib_K_ErrMsgFileSearch(f.kind, 7, f.language, text), 0);
    EXPECT_STREQ(text, f.name);
  }
  char text[COMMONLIB_MESSAGE_SIZE] = "junk";
  EXPECT_EQ(commonlib_K_ErrMsgFileSearch(3, 7, 1, text), 0);  // no file of that kind
  EXPECT_STREQ(text, "");
  EXPECT_EQ(commonlib_K_ErrMsgFileSearch(2, 7, 1, nullptr), 0);
}

TEST(MessageFiles, WithoutProgramFolderTheCurrentFolderIsUsed) {
  const fs::path here = testsupport::make_temp_dir("cwd");
  write_messages(here / "P_EANOTH.MSG", {{2, "from the current folder"}}, 2);
  const fs::path before = fs::current_path();
  fs::current_path(here);
  char text[COMMONLIB_MESSAGE_SIZE] = "junk";

  commonlib_test::write_location_ini("", "");
  commonlib_K_ErrMsgFileSearch(4, 2, 1, text);
  EXPECT_STREQ(text, "from the current folder");

  commonlib_test::write_location_ini("ERROR", "");
  std::strcpy(text, "junk");
  commonlib_K_ErrMsgFileSearch(4, 2, 1, text);
  EXPECT_STREQ(text, "from the current folder");
  fs::current_path(before);
}

}  // namespace
