// The compiler over the installation's device information, through
// commonlib: W_vDevInfo.ini in the program folder of the location INI.
#include <gtest/gtest.h>

#include "formula/compiler.h"
#include "platform/folders.h"
#include "testsupport/environment.h"

namespace {

TEST(InstalledDeviceNamesTest, CalculateNamesCodesAndLargestNumbersComeFromTheFile) {
  const auto program = testsupport::make_temp_dir("program");
  testsupport::write_file(platform::common_appdata_dir() / "W_TAVRO.INI",
                          "[TAVRO English]\r\nEXESTART=" + program.string() + "\r\n");
  testsupport::write_file(program / "W_vDevInfo.ini",
                          "[AllDevice]\r\nwordcnt=3\r\nword0=DT\r\nword1=LD\r\nword2=m\r\n"
                          "[DeviceCode]\r\nword0=9\r\nword1=6\r\nword2=17\r\n"
                          "[DeviceMax]\r\nDT=32764\r\nLD=255\r\n"
                          "[Calculate]\r\nwordcnt=2\r\nword0=DT\r\nword1=m\r\n");
  const formula::CommonlibDeviceNames names;
  struct Case {
    const char* expression;
    int error;
    int kind;
  };
  const Case cases[] = {
      {"1DT100", 0, 9},     {"W1DT32764", 0, 9}, {"W1DT32765", 33, 0},
      {"W2m4094", 0, 17},
      // LD is no formula device here: "1" is a number, "?" wants a name.
      {"1LD5", 1, 0},       {"?LD5", 24, 0},
  };
  for (const Case& c : cases) {
    const formula::Compiled compiled = formula::compile_expression(c.expression, names);
    EXPECT_EQ(compiled.error, c.error) << c.expression;
    if (c.error == 0) {
      EXPECT_EQ(compiled.tokens[0].word[1], c.kind) << c.expression;
    }
  }
}

}  // namespace
