// The spreadsheet side's reload command (10) on a running tavro: changed
// event files are read again, and a timer file that cannot be read stops
// operation and is reported on the error channel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "settingsfiles/event_files.h"
#include "settingsfiles/file_names.h"
#include "tavro_fixture.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace e2e_test {
namespace {

namespace fs = std::filesystem;
using namespace settingsfiles;

// Long enough for the reloaded start record to launch the marker program and for that program to
// write its file.
constexpr std::uint32_t kEventMs = 30000;
// The event this test sets through set_event to fire the rewritten application start record.
constexpr std::int16_t kV30 = 48;

class TavroReloadTest : public TavroSheetTest {};

// Two reloads on one running tavro: the first must pick up a rewritten start record (answer 0),
// the second meets a changed weekly-timer file and must answer -1 with the file named on the error
// channel.
TEST_F(TavroReloadTest, ReloadPicksUpAChangedApplicationStartAndTimerFile) {
  const sheetlink::Outcome started = command(sheetlink::kCommandStart, "", mkwork::kDemoSheet);
  ASSERT_TRUE(started.answered()) << started.message;

  // A new application start: V30 runs the marker program.
  const fs::path marker = testsupport::make_temp_dir("marker") / "arguments.txt";
  const fs::path program = layout_.program_folder / "e2e_arguments_marker";
  // The start record names a path inside the work layout's program folder, so the built marker is
  // linked in under that folder.
  fs::create_symlink(testsupport::built_program("e2e_arguments_marker"), program);
  std::string file = testsupport::read_file(layout_.work_folder / names::kAppStarts);
  // Zeroed first so every field the test does not set, and the tail of each string field, is zero
  // in the bytes written back.
  WinExecRecord start;
  std::memset(&start, 0, sizeof start);
  start.execute = 1;
  start.trigger_kind = 22;
  start.trigger_number = kV30;
  start.event_number = -1;
  std::snprintf(start.program, sizeof start.program, "%s", program.c_str());
  // The marker gets its output path and the word "reloaded", which it writes back and which is
  // checked as "reloaded\n".
  std::snprintf(start.arguments, sizeof start.arguments, "%s reloaded", marker.c_str());
  // Only the first record after the PlcFileHeader is replaced; the rest of the file's bytes stay
  // as the demo wrote them.
  std::memcpy(file.data() + sizeof(PlcFileHeader), &start, sizeof start);
  testsupport::write_file(layout_.work_folder / names::kAppStarts, file);

  const sheetlink::Outcome reloaded = command(sheetlink::kCommandReload, "", mkwork::kDemoSheet);
  ASSERT_TRUE(reloaded.answered()) << reloaded.message;
  EXPECT_EQ(reloaded.code, 0);
  ASSERT_TRUE(sheet_->set_event(kV30, true));
  // Waiting for a non-empty file keeps a file that exists but is not yet written from being read
  // as the answer.
  ASSERT_TRUE(testsupport::eventually([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, kEventMs));
  EXPECT_EQ(testsupport::read_file(marker), "reloaded\n");

  // A weekly-timer file of another version.
  std::string timers = testsupport::read_file(layout_.work_folder / names::kWeeklyTimers);
  // Only the file's first three bytes change, which the comment above calls another version;
  // nothing else in the file is touched.
  std::memcpy(timers.data(), "2.7", 3);
  testsupport::write_file(layout_.work_folder / names::kWeeklyTimers, timers);
  const sheetlink::Outcome refused = command(sheetlink::kCommandReload, "", mkwork::kDemoSheet);
  ASSERT_TRUE(refused.answered()) << refused.message;
  EXPECT_EQ(refused.code, -1) << "operation stops";
  const auto error = sheet_->message(sheetlink::kChannelError);
  ASSERT_TRUE(error);
  EXPECT_NE(error->text.find("W_TIMSET.PLC"), std::string::npos) << error->text;
}

}  // namespace
}  // namespace e2e_test
