// Touch-panel debug replay: the table file beside the settings file
// answers touch-panel requests without a manager. The replay state is per
// process, so each case runs in a child of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "platform/endpoint.h"
#include "transport/replay_table.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;
using testsupport::Child;

// The first line holds the pair count; lines starting with ';' are skipped, and the rest alternate
// request and reply. The test below reads "%01#WCSR00011" against "%01#WCS R0001 1", which matches
// because spaces are dropped when lines are read.
constexpr const char* kReplayFile =
    "2\r\n"
    "; requests and their replies\r\n"
    "%01#RDD00001 00002\r\n"
    "%01$RD0100**\r\n"
    "%01#WCS R0001 1\r\n"
    "%01$WC**\r\n";

class ReplayTest : public plclink_test::PlcLinkTest {
 protected:
  // A DEBUG value of 1 turns replay on (see the table test) and 0 leaves it off. The file goes in
  // install_dir_, the folder the table is also read from.
  void write_settings(int debug) {
    testsupport::write_file(install_dir_ / "KELM_QORCOMM.INI",
                            "[SORVANEL]\r\nDEBUG=" + std::to_string(debug) + "\r\n");
  }
};

// Task 1 on manager index kManagerComFirst, with no manager started for it. Only tool_code changes
// between cases.
OpenRecord panel_record(int tool_code) {
  OpenRecord record{};
  record.task_number = 1;
  record.manager_index = kManagerComFirst;
  record.tool_code = static_cast<std::int16_t>(tool_code);
  return record;
}

// Sends a touch-panel request with no manager running; the request's data
// afterwards.
int send_panel(OpenRecord& record, const char* frame, std::string& data) {
  // The panel reply overwrites the request's data in place. That is why data is copied out after
  // the call: "%01$RD0100**" in the table comes back as "$RD0100**".
  RequestRecord request = plclink_test::text_request(record, frame);
  CopyDataRecord descriptor{REQ_PANEL, sizeof request, &request};
  const int result = QorSendMessage(&record, 0, 0, platform::kMsgCopyData, 0, &descriptor);
  data = request.data;
  return result;
}

// Only the first nine characters are read, so "12345678901" gives 123456789. A minus sign or a
// non-digit gives 0.
TEST(ReplayTable, FileLinesBecomeRequestAndReplyLines) {
  EXPECT_EQ(replay_pair_count("2\r"), 2u);
  EXPECT_EQ(replay_pair_count("12345678901"), 123456789u) << "nine characters at most";
  EXPECT_EQ(replay_pair_count("-3"), 0u);
  EXPECT_EQ(replay_pair_count("x"), 0u);

  // With a limit of 4, the ';' lines are skipped and spaces and tabs inside a line are removed. A
  // bare '\n' also ends a line, and reading stops after "A", so "B" and "C" are never stored.
  const auto lines = replay_lines(
      ";skip\r\n%01#RD D\t1\r\n\r\n%01$RD**\r\n;x\nA\nB\nC\n", 4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "%01#RDD1");
  EXPECT_EQ(lines[1], "") << "an empty line is a stored (empty) line";
  EXPECT_EQ(lines[2], "%01$RD**");
  EXPECT_EQ(lines[3], "A");

  // The 3000-character line is cut to kReplayLineSize - 1 characters, and the cut-off rest is
  // dropped rather than read as the next line.
  const auto long_line = replay_lines(std::string(3000, 'L') + "\nnext\n", 2);
  ASSERT_EQ(long_line.size(), 2u);
  EXPECT_EQ(long_line[0].size(), kReplayLineSize - 1) << "kept to the stored size";
  EXPECT_EQ(long_line[1], "next") << "a long line stays one line";
}

// The count on the first line sizes the shared table: a count far beyond
// what the file holds must not ask for gigabytes.
TEST(ReplayTable, PairCountIsBoundByTheLinesTheFileHolds) {
  // pairs never exceeds what the lines can hold. For example, 999999999 over Q1/A1 gives 1 pair
  // and 2 lines, and a trailing Q2 without its reply still adds a pair. A count of 2 keeps 4 lines
  // even when Q3 follows.
  const struct {
    std::string_view content;
    std::size_t pairs;
    std::size_t lines;
  } cases[] = {
      {"2\r\nQ1\r\nA1\r\nQ2\r\nA2\r\nQ3\r\n", 2, 4},
      {"999999999\r\nQ1\r\nA1\r\n", 1, 2},
      {"999999999\nQ1\nA1\nQ2", 2, 3},  // the last request without its reply
      {"999999999", 0, 0},
      {"3\n;only a comment\n", 0, 0},
  };
  for (const auto& c : cases) {
    const ReplayFile file = parse_replay_file(c.content);
    EXPECT_EQ(file.pair_count, c.pairs) << c.content;
    EXPECT_EQ(file.lines.size(), c.lines) << c.content;
  }
}

TEST_F(ReplayTest, TableAnswersTouchPanelRequestsWithoutAManager) {
  write_settings(1);
  testsupport::write_file(install_dir_ / "KELM_SORVANEL.DAT", kReplayFile);
  Child child([] {
    OpenRecord record = panel_record(12);
    if (QorSetToolNumber(&record, 12) != 2) return 1;
    char out[kReplayLineSize] = {};
    // The simulation call takes the frame without its "%01" and writes the table's reply, with its
    // prefix, into out.
    if (QorSimulationforSorvanel(&record, "#RDD0000100002", out) != 1) return 2;
    if (std::string(out) != "%01$RD0100**") return 3;

    std::string data;
    if (send_panel(record, "%01#RDD0000100002", data) != kMgrReplayAnswer) return 4;
    if (data != "$RD0100**") return 5;
    if (send_panel(record, "%01#WCSR00011", data) != kMgrReplayAnswer) return 6;
    if (data != "$WC**") return 7;
    // "%01#RCSX0000" is not in the table, yet it still returns kMgrReplayAnswer, with the fixed
    // data "!42**\r".
    if (send_panel(record, "%01#RCSX0000", data) != kMgrReplayAnswer) return 8;
    if (data != "!42**\r") return 9;

    // Only the touch-panel tools are answered from the table.
    OpenRecord other = panel_record(1);
    if (QorSimulationforSorvanel(&other, "#RDD", out) != 0) return 10;
    // Only touch-panel requests bypass the manager.
    RequestRecord text = plclink_test::text_request(record, "%01#RDD0000100002");
    CopyDataRecord descriptor{REQ_TEXT, sizeof text, &text};
    if (QorSendMessage(&record, 0, 0, platform::kMsgCopyData, 0, &descriptor) != kErrManagerGone) {
      return 11;
    }
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
}

// The same table file is placed in a temporary folder that becomes the working directory. With
// nothing beside the settings file, tool 11 gets 0 from both calls.
TEST_F(ReplayTest, TableIsNotReadFromTheCurrentFolder) {
  write_settings(1);
  const auto elsewhere = testsupport::make_temp_dir("cwd");
  testsupport::write_file(elsewhere / "KELM_SORVANEL.DAT", kReplayFile);
  Child child([&] {
    if (::chdir(elsewhere.c_str()) != 0) return 20;
    OpenRecord record = panel_record(11);
    if (QorSetToolNumber(&record, 11) != 0) return 1;
    char out[kReplayLineSize] = {};
    if (QorSimulationforSorvanel(&record, "#RDD0000100002", out) != 0) return 2;
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
}

// With DEBUG=0, tool 112 gets 0 from QorSetToolNumber, and the panel request takes the manager
// path, so with no manager it fails with kErrManagerGone.
TEST_F(ReplayTest, ReplayIsOffUnlessTheSettingsAskForIt) {
  write_settings(0);
  testsupport::write_file(install_dir_ / "KELM_SORVANEL.DAT", kReplayFile);
  Child child([] {
    OpenRecord record = panel_record(112);  // kind 12, variant 1
    if (QorSetToolNumber(&record, 112) != 0) return 1;
    if (panel_replay_mode() != kReplayOff) return 2;
    std::string data;
    if (send_panel(record, "%01#RDD0000100002", data) != kErrManagerGone) return 3;
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
}

}  // namespace
