/*
 * Checks ParseEventCommandLine against a table: each line either yields an EventCommand or yields
 * none, and the loop names a failing line by its first 40 characters.
 */
#include "mailfiles/event_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mailfiles {
namespace {

TEST(EventCommandLine, ReadsTheWordAndBitFormOnly) {
  struct Case {
    std::string line;
    std::optional<EventCommand> command;
  };
  // An accepted line gives the decimal word times 16 plus its last hex digit, then the flag after
  // the dash: V99F gives 99*16+15 = 1599, V10A gives 170, and V1F gives 31.
  const std::vector<Case> cases = {
      {"v1f - 1", EventCommand{31, true}},
      {"  V 1 F\t-1\r\n", EventCommand{31, true}},
      {"v 1 2 - 1", EventCommand{18, true}},
      {"V99F-0", EventCommand{1599, false}},
      {"V0-1", EventCommand{0, true}},
      {"VF-0", EventCommand{15, false}},
      {"V05-1", EventCommand{5, true}},
      {"V10A-1", EventCommand{170, true}},
      // A word is decimal: hexadecimal digits before the bit digit set nothing.
      {"V9A0-1", std::nullopt},
      {"VA0-1", std::nullopt},
      {"VG1-1", std::nullopt},
      {"V1G-1", std::nullopt},
      {"V1234-1", std::nullopt},
      {"V12345-1", std::nullopt},
      {"V1-2", std::nullopt},
      {"V1-", std::nullopt},
      {"V-1", std::nullopt},
      {"V1--1", std::nullopt},
      {"X1-1", std::nullopt},
      {"V1-1x", std::nullopt},
      {"", std::nullopt},
      {"V", std::nullopt},
      {std::string(100000, ' ') + "V1-1", EventCommand{1, true}},
      {"V1" + std::string(100000, '1') + "-1", std::nullopt},
      {std::string("V1\0-1", 5), std::nullopt},
  };
  for (const Case& c : cases) {
    // Only 40 characters go into the trace, since two of the lines are over 100000 bytes long.
    SCOPED_TRACE(c.line.substr(0, 40));
    EXPECT_EQ(ParseEventCommandLine(c.line), c.command);
  }
}

}  // namespace
}  // namespace mailfiles
