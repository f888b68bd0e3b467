// What a manager takes from its command line and its settings file.
#include <gtest/gtest.h>

#include "command_line.h"
#include "manager_settings.h"
#include "testsupport/environment.h"
#include "timing.h"

namespace {

using namespace commmanager;

// Only leading dash-numbers are read, and at most two of them: "69 1" without dashes keeps the
// defaults 1 and 0, "-x -2" gives manager 0 yet still reads language 2, "  -12-3" splits into 12
// and 3, and a third number such as "-5" or "-1201" changes nothing.
TEST(CommandLine, ManagerIndexThenLanguageAndNothingMore) {
  const struct {
    const char* line;
    int manager;
    int language;
  } cases[] = {
      {"-70 -1 -1", 70, 1}, {"", 1, 0},      {"-5", 5, 0},       {"-69 -1 -5", 69, 1},
      {"69 1", 1, 0},       {"-x -2", 0, 2}, {"  -12-3", 12, 3}, {"-84 -0 -1201", 84, 0},
  };
  for (const auto& c : cases) {
    const ManagerCommandLine parsed = parse_manager_command_line(c.line);
    EXPECT_EQ(parsed.manager, c.manager) << c.line;
    EXPECT_EQ(parsed.language, c.language) << c.line;
    EXPECT_EQ(parsed.tool_code, 0) << "the tool code is not read";
  }
  // The program name in argv[0] is left out and the rest joined with single spaces, so the parser
  // never sees it.
  const char* argv[] = {"commmanager", "-69", "-1", "-5"};
  EXPECT_EQ(join_arguments(4, argv), "-69 -1 -5");
}

TEST(ManagerSettingsFile, KeysOverrideDefaultsAndAMissingFileGivesDefaults) {
  // The path lies in a fresh temporary directory where nothing is written, so every field must
  // come from the defaults.
  const ManagerSettings defaults = read_manager_settings(testsupport::make_temp_dir() / "none.ini");
  EXPECT_EQ(defaults.ether_retry, 5);
  EXPECT_EQ(defaults.ether_after_close_ms, 0);
  EXPECT_EQ(defaults.ether_display_time, 0);
  EXPECT_EQ(defaults.station_change_check, 1);
  EXPECT_EQ(defaults.serial_resend_count, 3);
  EXPECT_EQ(defaults.serial_resend_timeout_s, 1);
  EXPECT_EQ(defaults.broadcast_pause_ms, 1000);

  const auto file = testsupport::make_temp_dir() / "KELM_QORCOMM.INI";
  // The lines end in CR LF; SLPTIME is read from the section spelt with a zero, and the one spelt
  // with the letter O is ignored, as the 250 against 9 check shows.
  testsupport::write_file(file,
                          "[ETHERNETRETRY]\r\nRETRY=0\r\nAFTERCLOSE=2\r\nDISPTIME=7\r\n"
                          "[INTERVAL]\r\nUNITCHK=0\r\nRETRY=4\r\nRETRYTIME=2\r\nITRTIME=50\r\n"
                          "[SLEEP0FF]\r\nSLPTIME=250\r\n[SLEEPOFF]\r\nSLPTIME=9\r\n");
  const ManagerSettings read = read_manager_settings(file);
  EXPECT_EQ(read.ether_retry, 0);
  // AFTERCLOSE is given in seconds and kept in milliseconds: 2 becomes 2000.
  EXPECT_EQ(read.ether_after_close_ms, 2000);
  EXPECT_EQ(read.ether_display_time, 7);
  EXPECT_EQ(read.station_change_check, 0);
  // RETRY appears in two sections: the [INTERVAL] one sets the serial re-sends and the
  // [ETHERNETRETRY] one sets ether_retry.
  EXPECT_EQ(read.serial_resend_count, 4);
  EXPECT_EQ(read.serial_resend_timeout_s, 2);
  EXPECT_EQ(read.broadcast_pause_ms, 250) << "the section is spelt with a zero";
}

TEST(ManagerTiming, EnvironmentShortensTheClocksOnlyWithSensibleValues) {
  ::unsetenv(kTickVariable);
  ::unsetenv(kIdleVariable);
  // With both variables unset, the clocks keep their defaults of 1000 and 3000 ms.
  EXPECT_EQ(ManagerTiming::from_environment().tick_ms, 1000u);
  EXPECT_EQ(ManagerTiming::from_environment().idle_ms, 3000u);
  ::setenv(kTickVariable, "50", 1);
  ::setenv(kIdleVariable, "abc", 1);
  // Each variable is judged on its own: the numeric tick is taken while the non-numeric idle keeps
  // its default.
  EXPECT_EQ(ManagerTiming::from_environment().tick_ms, 50u);
  EXPECT_EQ(ManagerTiming::from_environment().idle_ms, 3000u);
  ::setenv(kTickVariable, "0", 1);
  // Zero is refused and the tick falls back to 1000.
  EXPECT_EQ(ManagerTiming::from_environment().tick_ms, 1000u);
}

}  // namespace
