// The modem manager's start: the command line, the language and tool code
// it gives, the help file, and the single instance (a second process comes
// up read-only).
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/manager_app.h"
#include "modem_fixture.h"
#include "platform/registry.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

using namespace modemmanager;

struct LineCase {
  const char* line;
  std::optional<std::uint32_t> tool;
  std::uint32_t window;
};

TEST(CommandLine, Switches) {
  const LineCase cases[] = {
      {"", std::nullopt, 0},
      {"-12", 12, 0},
      {"-2012 -h99", 2012, 99},
      {"-h1234", std::nullopt, 1234},
      {"-H77x-5", 5, 77},          // scanning goes on after the digits
      {"-h", std::nullopt, 0},
      {"-x", 0, 0},                // "-" and another character
      {"-12 -34", 34, 0},          // a later switch replaces an earlier one
      {"-123456789", 123456789, 0},
      {"-1234567890", std::nullopt, 0},   // more than nine digits are no number
      {"-12 -1234567890", std::nullopt, 0},
      {"-h1234567890", std::nullopt, 0},
      {"tool -3", 3, 0},
      {"-", 0, 0},
  };
  for (const LineCase& c : cases) {
    const CommandLine parsed = parse_command_line(c.line);
    EXPECT_EQ(parsed.tool_number, c.tool) << c.line;
    EXPECT_EQ(parsed.caller_window, c.window) << c.line;
  }
}

TEST(ToolLanguage, FromTheToolNumberOrTheRegistry) {
  ASSERT_TRUE(platform::registry::set_string(
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\KODRA Sefir 2\\", "Language", "german"));
  ASSERT_TRUE(platform::registry::set_string(
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\KODRA Sefir 2 OEM001\\", "Language", "Korean"));
  ASSERT_TRUE(platform::registry::set_string("HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\Trelvo\\",
                                             "Language", "Klingon"));
  struct Case {
    std::optional<std::uint32_t> tool;
    std::optional<int> language;
    int tool_code;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 10},
      {12, 2, 10},      // Chinese_s from the number itself
      {2012, 2, 210},
      {19, 9, 10},
      {2, 7, 10},       // the sub-key for 2
      {1002, 4, 110},   // the sub-key for 1000 x 1 + 2, digits 001
      {20, 1, 10},      // an unknown language text is English
      {0, 1, 10},       // no key
      {7, 1, 10},       // a tool number without a sub-key
  };
  for (const Case& c : cases) {
    const ToolLanguage result = tool_language(c.tool);
    EXPECT_EQ(result.language, c.language) << c.tool.value_or(-1);
    EXPECT_EQ(result.tool_code, c.tool_code) << c.tool.value_or(-1);
  }
  EXPECT_EQ(language_subkey(0), "KODRA Sefir\\");
  EXPECT_EQ(language_subkey(3020), "Trelvo OEM003\\");
  EXPECT_EQ(language_subkey(2000), "KODRA Sefir OEM002\\");
  EXPECT_EQ(language_subkey(1001), "");
}

class StartUpTest : public modem_test::ModemFixture {};

TEST_F(StartUpTest, HelpFileOfTheLanguageAndVariantOrTheEnglishOne) {
  testsupport::write_file(install_dir() / "Chinese_s002" / "QORTLCHN002.CHM", "help");
  plclink::OpenRecord record{};
  record.language = 2;
  record.tool_code = 210;
  EXPECT_EQ(help_file_path(record, 2, 210), install_dir() / "Chinese_s002" / "QORTLCHN002.CHM");
  record.language = 3;
  record.tool_code = 10;
  EXPECT_EQ(help_file_path(record, 3, 10), install_dir() / "English" / "QORTLENG.CHM");
}

TEST_F(StartUpTest, ToolNumberAndWindowReachTheState) {
  const ManagerApp app("-2012 -h4321");
  EXPECT_EQ(app.state().tool_code, 210);
  EXPECT_EQ(app.state().caller_window, 4321u);
  EXPECT_TRUE(app.has_window());
  EXPECT_NE(app.state().window, 0u);
}

TEST_F(StartUpTest, ASecondProcessComesUpReadOnly) {
  testsupport::Pipe up;
  testsupport::Pipe quit;
  testsupport::Child first([&]() -> int {
    up.close_read();
    quit.close_write();
    const ManagerApp app("");
    up.send(app.state().owner ? 'o' : 'r');
    return quit.receive(30000) == 'q' ? 0 : 1;
  });
  up.close_write();
  quit.close_read();
  ASSERT_EQ(up.receive(30000), 'o');
  {
    const ManagerApp second("");
    EXPECT_FALSE(second.state().owner);
  }
  quit.send('q');
  ASSERT_EQ(first.wait(30000), 0);
  const ManagerApp after("");
  EXPECT_TRUE(after.state().owner) << "the mutex went with its holder";
}

}  // namespace
