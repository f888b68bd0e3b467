// Save As: records joined back into logged lines, and the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/environment.h"
#include "view/saved_lines.h"

namespace {

using namespace commmonitor;

// The records a ring holds for `lines`, split as the writer splits them.
std::vector<std::string> records_of(const std::vector<std::string>& lines) {
  std::vector<std::string> records;
  for (const std::string& line : lines) {
    for (std::size_t at = 0; at < line.size(); at += 118) records.push_back(line.substr(at, 118));
  }
  return records;
}

std::vector<std::string> joined(const std::vector<std::string>& records, bool device_log,
                                int limit = 3000) {
  std::vector<std::string> lines;
  join_records(
      static_cast<int>(records.size()), limit, device_log,
      [&](int i) { return records[static_cast<std::size_t>(i)]; },
      [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
      });
  return lines;
}

TEST(SavedLines, RecordsAreJoinedIntoTheLoggedLines) {
  const std::string long_task = "[S]:" + std::string(296, 'a');  // 300: three records
  const std::string exact = "[R]:" + std::string(114, 'b');      // exactly one full record
  const std::string long_device = "012 [S]:" + std::string(300, 'c');
  // More than 35 full records in one run: one line however long.
  const std::string very_long = "[S]:" + std::string(118 * 40, 'd');
  const struct {
    const char* name;
    bool device_log;
    std::vector<std::string> lines;
  } cases[] = {
      {"a 300-character line", false, {long_task}},
      {"a full record before a new line", false, {exact, "[S]:next"}},
      {"short lines", false, {"[S]:1", "[R]:2"}},
      {"device lines", true, {long_device, "012 [R]:ok", exact.substr(0, 4) + "x"}},
      {"a run of 41 records", false, {very_long, "[R]:after"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joined(records_of(c.lines), c.device_log), c.lines) << c.name;
  }
  EXPECT_EQ(joined(records_of({long_task}), false).front().size(), 300u);
}

TEST(SavedLines, APieceThatLooksLikeALineStartBeginsANewLine) {
  // The writer cut a line just before a "[": the next record reads as a
  // new line, as it did when it was saved by the record rule.
  const std::string first = "[S]:" + std::string(114, 'x');
  const std::vector<std::string> records = {first, "[tail"};
  EXPECT_EQ(joined(records, false), records);
  // A task log's rule does not apply to a device log and back.
  EXPECT_EQ(joined({"007 " + std::string(114, 'y'), "[tail"}, true).size(), 1u);
  EXPECT_EQ(joined({std::string(118, 'z'), "007 [S]:"}, false).size(), 1u);
}

TEST(SavedLines, OnlyRecordsWithinTheLimitAreSaved) {
  const std::vector<std::string> records = {"[S]:1", "[S]:2", "[S]:3"};
  EXPECT_EQ(joined(records, false, 2), (std::vector<std::string>{"[S]:1", "[S]:2"}));
}

TEST(SavedLines, FileHoldsEachLineWithCrLf) {
  const auto dir = testsupport::make_temp_dir("save");
  const std::vector<std::string> records = records_of({"[S]:" + std::string(296, 'a'), "[R]:ok"});
  const auto source = [&](int i) { return records[static_cast<std::size_t>(i)]; };
  const auto file = dir / "log.txt";
  testsupport::write_file(file, "old content that is longer than the new one ........");
  ASSERT_EQ(save_records(file, static_cast<int>(records.size()), 3000, false, source),
            SaveResult::saved);
  EXPECT_EQ(testsupport::read_file(file), "[S]:" + std::string(296, 'a') + "\r\n[R]:ok\r\n");

  ASSERT_EQ(save_records(file, 0, 3000, false, source), SaveResult::saved);
  EXPECT_EQ(testsupport::read_file(file), "") << "an empty ring gives an empty file";

  // A path below a regular file cannot be made.
  EXPECT_EQ(save_records(file / "below.txt", 1, 3000, false, source), SaveResult::not_made);
}

}  // namespace
