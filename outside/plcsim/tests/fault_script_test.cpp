/*
 * Checks the fault script parser and the frame log. FaultScript::parse splits text by newlines or
 * ';', skips '#' comment lines, and yields faults whose kind, selectors and counts are checked.
 * add_text must refuse a bad text as a whole, leaving nothing pending. Entries written by
 * format_log_line must parse back field for field. The log keeps only its newest entries up to a
 * capacity, while its listener and wait_for still account for every entry.
 */
#include <gtest/gtest.h>

#include "plcsim/byte_escapes.h"
#include "plcsim/fault_script.h"
#include "plcsim/frame_log.h"

namespace plcsim {
namespace {

TEST(FaultScript, ParsesEveryKindAndSelector) {
  // Fourteen lines give seventeen faults. The comment line adds none, and three lines hold two or
  // three faults joined by ';'.
  auto faults = FaultScript::parse(
      "no-answer\n"
      "delay=300 times=2\n"
      "wrong-check station=3; lower-check command=EX00RT\n"
      "# a comment line\n"
      "cut=7 skip=1\n"
      "noise=\\x00\\r~\n"
      "other-station=9 times=all\n"
      "error=A3 command=RD\n"
      "close\n"
      "cut\n"
      "other-station\n"
      "noise\n"
      "split=3 times=all; split; bare command=RD\n"
      "pause=2600 after=6 command=RDD; pause=40\n");
  ASSERT_TRUE(faults.ok()) << faults.error().message;
  ASSERT_EQ(faults->size(), 17u);
  const auto& f = *faults;
  EXPECT_EQ(f[0].kind, FaultKind::no_answer);
  // times defaults to 1 when not given, and times=all is stored as -1.
  EXPECT_EQ(f[0].times, 1);
  EXPECT_EQ(f[1].kind, FaultKind::delay);
  EXPECT_EQ(f[1].delay_ms, 300u);
  EXPECT_EQ(f[1].times, 2);
  EXPECT_EQ(f[2].kind, FaultKind::wrong_check_code);
  EXPECT_EQ(f[2].station, 3);
  EXPECT_EQ(f[3].kind, FaultKind::lower_case_check_code);
  EXPECT_EQ(f[3].command, "EX00RT");
  EXPECT_EQ(f[4].kind, FaultKind::cut_short);
  EXPECT_EQ(f[4].keep, 7);
  EXPECT_EQ(f[4].skip, 1);
  // The noise escapes decode to bytes (\x00 to a zero byte, \r to a CR), so the expected string
  // needs an explicit length to hold its NUL.
  EXPECT_EQ(f[5].noise, std::string("\0\r~", 3));
  EXPECT_EQ(f[6].other_station, 9);
  EXPECT_EQ(f[6].times, -1);
  EXPECT_EQ(f[7].error_code, "A3");
  EXPECT_EQ(f[8].kind, FaultKind::close_connection);
  // Bare cut, other-station and noise store their empty values: keep and other_station become -1,
  // and noise stays empty.
  EXPECT_EQ(f[9].keep, -1);
  EXPECT_EQ(f[10].other_station, -1);
  EXPECT_TRUE(f[11].noise.empty());
  EXPECT_EQ(f[12].kind, FaultKind::split_reply);
  EXPECT_EQ(f[12].piece, 3);
  EXPECT_EQ(f[12].times, -1);
  // split without a number takes kDefaultSplitPiece.
  EXPECT_EQ(f[13].piece, kDefaultSplitPiece);
  EXPECT_EQ(f[14].kind, FaultKind::bare_reply);
  EXPECT_EQ(f[14].command, "RD");
  EXPECT_EQ(f[15].kind, FaultKind::pause_reply);
  EXPECT_EQ(f[15].delay_ms, 2600u);
  EXPECT_EQ(f[15].pause_after, 6);
  EXPECT_EQ(f[15].command, "RDD");
  EXPECT_EQ(f[16].delay_ms, 40u);
  EXPECT_EQ(f[16].pause_after, -1) << "half the reply";
}

TEST(FaultScript, RefusesBadTextWithAMessageAndAddsNothing) {
  const char* bad[] = {
      "explode",       "delay",           "delay=-5",     "delay=abc",   "error=4",
      "error",         "cut=x",           "noise=\\x4",   "noise=\\q",   "other-station=0",
      "no-answer=1",   "close station=0", "close station=65", "close times=0", "close skip=-1",
      "close foo=1",   "close command=",  "close station",  "split=0",  "split=x",
      "bare=1",        "pause",           "pause=x",      "pause=-1",    "pause=5 after=x",
      "pause=5 after=-1", "cut=3 after=1",
  };
  for (const char* text : bad) {
    FaultScript script;
    // Each bad line follows a good no-answer line. pending() staying 0 shows that a failure drops
    // the whole text, not just the bad line.
    auto status = script.add_text(std::string("no-answer\n") + text);
    EXPECT_FALSE(status.ok()) << text;
    if (!status.ok()) {
      // Every refusal message must contain the word "fault".
      EXPECT_NE(status.error().message.find("fault"), std::string::npos) << status.error().message;
    }
    EXPECT_EQ(script.pending(), 0u) << text;
  }
}

TEST(FrameLog, LinesReadBackByteForByte) {
  FrameLog log;
  std::vector<std::string> seen;
  // The listener formats each entry as a file line, and the lines are joined into one text to
  // parse back.
  log.set_listener([&](const LogEntry& e) { seen.push_back(format_log_line(e)); });
  // The texts carry header bytes, a tab in the note, CR, backslash, 0xFF, newline and NUL, and all
  // of these must survive the one-line-per-entry format.
  log.add({0, 2, Direction::received, std::string("\x10\x00\x0D", 3), "%01#RT01\r", "a\tnote",
           1'700'000'000'123'456, 1'700'000'000'140'123});
  log.add({0, 2, Direction::sent, {}, "%01$RT\\\xFF\n", {}});
  log.add({0, 3, Direction::noise, {}, std::string("\0\x7F", 2), {}});
  std::string file;
  for (const auto& line : seen) file += line;
  // Exactly three newlines for three entries means the newline inside the second text was written
  // in escaped form.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3);
  auto parsed = FrameLog::parse(file);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  auto original = log.entries();
  ASSERT_EQ(parsed->size(), original.size());
  for (std::size_t i = 0; i < original.size(); ++i) {
    EXPECT_EQ((*parsed)[i].sequence, original[i].sequence);
    EXPECT_EQ((*parsed)[i].channel, original[i].channel);
    EXPECT_EQ((*parsed)[i].direction, original[i].direction);
    EXPECT_EQ((*parsed)[i].header, original[i].header);
    EXPECT_EQ((*parsed)[i].text, original[i].text);
    EXPECT_EQ((*parsed)[i].note, original[i].note);
    EXPECT_EQ((*parsed)[i].start_us, original[i].start_us);
    EXPECT_EQ((*parsed)[i].end_us, original[i].end_us);
  }
  EXPECT_EQ(original[0].start_us, 1'700'000'000'123'456) << "times given are kept";
  EXPECT_EQ(original[0].end_us, 1'700'000'000'140'123);
  EXPECT_GT(original[1].start_us, 0) << "an entry without times gets the moment it was logged";
  EXPECT_EQ(original[1].end_us, original[1].start_us);
  // Eight tab-separated fields with empty header, text and note are valid. The refused lines lack
  // fields, or carry a non-numeric sequence, an unknown direction or a bad time.
  EXPECT_TRUE(FrameLog::parse("1\t2\tsent\t\t\t\t5\t6\n").ok());
  for (const char* bad : {"1\t2\tsent\n", "1\t2\tsent\t\t\t\n", "x\t2\tsent\t\t\t\t5\t6\n",
                          "1\t2\tshouted\t\t\t\t5\t6\n", "1\t2\tsent\t\t\t\tsoon\t6\n",
                          "1\t2\tsent\t\t\t\t5\t6x\n"}) {
    EXPECT_FALSE(FrameLog::parse(bad).ok()) << bad;
  }
}

// A simulator that runs for days keeps only its latest frames in memory
// (the file log has them all); waits still count every frame.
TEST(FrameLog, KeepsTheLatestEntriesAndCountsThemAll) {
  // With capacity 3, five adds leave sequences 3 through 5, so sequences start at 1.
  FrameLog log(3);
  std::vector<std::uint64_t> heard;
  log.set_listener([&](const LogEntry& e) { heard.push_back(e.sequence); });
  for (int i = 0; i < 5; ++i) log.add({0, 1, i % 2 == 0 ? Direction::received : Direction::sent, {}, "x", {}});
  const auto kept = log.entries();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.front().sequence, 3u);
  EXPECT_EQ(kept.back().sequence, 5u);
  EXPECT_EQ(heard.size(), 5u) << "the listener (the file log) hears every entry";
  // Even i gives received entries 1, 3 and 5. wait_for counts all three even though entry 1 is
  // gone, and a fourth never arrives within 10 ms.
  EXPECT_TRUE(log.wait_for(Direction::received, 3, 10)) << "three received, one of them no longer kept";
  EXPECT_FALSE(log.wait_for(Direction::received, 4, 10));
  // Shrinking the capacity drops the oldest entries at once.
  log.set_capacity(1);
  EXPECT_EQ(log.entries().front().sequence, 5u);
  // clear() resets the counts too, so the two earlier sent entries no longer satisfy a wait.
  log.clear();
  EXPECT_FALSE(log.wait_for(Direction::sent, 1, 10));
}

TEST(FrameLog, WaitsForEntries) {
  FrameLog log;
  // With nothing logged, wait_for returns false once its 10 ms pass.
  EXPECT_FALSE(log.wait_for(Direction::sent, 1, 10));
  log.add({0, 1, Direction::sent, {}, "x", {}});
  EXPECT_TRUE(log.wait_for(Direction::sent, 1, 10));
  EXPECT_EQ(log.entries(Direction::received).size(), 0u);
  log.clear();
  EXPECT_EQ(log.size(), 0u);
}

}  // namespace
}  // namespace plcsim
