/*
 * Checks NewSendMonitor and SendMonitor, which format one sent or received frame as a text line
 * and add it to the task ring, the manager's device ring and, when a folder and file name are
 * given, a log file. The fixture maps and clears both rings in this process and switches them on.
 * Its helpers read all records back and join them, since a long line spans several records. The
 * flags argument picks the direction ([S] or [R]) and the text, hexadecimal or dump form; the
 * cases below pin each form down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "records/fixed_text.h"
#include "plclink/log_rings.h"
#include "records/shared_blocks.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

// Task 7 appears as "007" in every device line and file line.
constexpr int kManager = 5;
constexpr int kTask = 7;

// Taking ints lets callers mix characters, 0x80 and above, and 0 in one brace list.
std::vector<unsigned char> bytes(std::initializer_list<int> values) {
  std::vector<unsigned char> out;
  for (int v : values) out.push_back(static_cast<unsigned char>(v));
  return out;
}

std::vector<unsigned char> text_bytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

// Both rings of the manager's process, switched on.
class MonitorWriterTest : public ::testing::Test {
 protected:
  // Clearing comes first, so both rings start empty with their counters at 0 when they are
  // switched on.
  void SetUp() override {
    clear();
    QorLogSetFlag(kTask);
    DevLogSetFlag(kManager);
  }
  void TearDown() override {
    QorcommLogAreaFree(kTask);
    QorcommDevLogAreaFree(kManager);
  }

  // The line as the rings hold it (records joined).
  static std::string task_line() { return joined(QorLogGetCounter(kTask), QorLogAreaGetData); }
  static std::string device_line() { return joined(DevLogGetCounter(kManager), DevLogAreaGetData); }

  // The ring number is chosen by comparing the function pointer: the task getter reads task 7 and
  // any other getter reads manager 5. A refused record turns the whole result into "<missing n>".
  static std::string joined(int count, int (*get)(int, int, char*)) {
    std::string line;
    const int number = get == QorLogAreaGetData ? kTask : kManager;
    for (int n = 1; n <= count; ++n) {
      char out[125];
      if (get(number, n, out) != 0) return "<missing " + std::to_string(n) + ">";
      line += out;
    }
    return line;
  }

  // The mappings are taken again each time and cleared through their views, so each case in a loop
  // starts from empty rings.
  void clear() {
    void* task_view = QorcommLogAreaAlloc(kTask);
    void* device_view = QorcommDevLogAreaAlloc(kManager);
    ASSERT_NE(task_view, nullptr);
    ASSERT_NE(device_view, nullptr);
    ASSERT_EQ(QorLogAreaClr(kTask, task_view), 0);
    ASSERT_EQ(DevLogAreaClr(kManager, device_view), 0);
  }
};

// The first three hex pairs form the head of a received binary frame, as "303141" shows for ten
// bytes. Flag 0x10 or the sent bit gives all bytes, and 0x02 takes precedence over the 0x20 dump.
TEST_F(MonitorWriterTest, LineFormats) {
  const std::vector<unsigned char> ten_bytes =
      bytes({0x30, 0x31, 0x41, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39});
  const struct {
    const char* name;
    int flags;
    std::vector<unsigned char> data;
    const char* device_line;
  } cases[] = {
      {"sent text loses its CR", 0x01, text_bytes("%01#RCSX0000\r"), "007 [S]:%01#RCSX0000"},
      {"received text", 0x00, text_bytes("%01$RC1\r"), "007 [R]:%01$RC1"},
      {"text ends at a NUL", 0x01, bytes({'A', 'B', 0, 'C'}), "007 [S]:AB"},
      {"received binary: head only", 0x02, ten_bytes, "007 [R]:303141"},
      {"received binary with block mark: whole", 0x02, bytes({0x01, 0x02, 0xFF, 0x10}),
       "007 [R]:0102FF10"},
      {"received binary, whole asked for", 0x10, ten_bytes, "007 [R]:30314133343536373839"},
      {"sent binary: whole", 0x03, ten_bytes, "007 [S]:30314133343536373839"},
      {"short received binary", 0x02, bytes({0xAB, 0xCD}), "007 [R]:ABCD"},
      {"binary wins over dump", 0x22, bytes({0x0A}), "007 [R]:0A"},
      {"dump of the digits", 0x21, text_bytes("0123456789"),
       "007 [S]:30 31 32 33 34 35 36 37 38  39   [0123456789]"},
      {"dump shows control and high bytes as dots", 0x20, bytes({0x0D, 0x41, 0x80, 0xFF, 0x7F}),
       "007 [R]:0D 41 80 FF 7F   [.A..\x7F]"},
      {"dump groups every eight bytes after the ninth", 0x20, text_bytes("ABCDEFGHIJKLMNOPQR"),
       "007 [R]:41 42 43 44 45 46 47 48 49  4A 4B 4C 4D 4E 4F 50 51  52   [ABCDEFGHIJKLMNOPQR]"},
      {"empty frame", 0x01, {}, "007 [S]:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    ASSERT_EQ(NewSendMonitor(kManager, kTask, 0, c.flags, static_cast<int>(c.data.size()),
                             c.data.data(), nullptr, nullptr),
              0);
    EXPECT_EQ(device_line(), c.device_line);
    // The task line is the device line without its first four characters, "007 ".
    EXPECT_EQ(task_line(), std::string(c.device_line).substr(4));
  }
}

TEST_F(MonitorWriterTest, OlderWriterHasNoDump) {
  const std::vector<unsigned char> data = text_bytes("0123");
  // The older writer ignores the 0x20 dump bit: 0x21 gives plain text, while 0x03 still gives
  // hexadecimal.
  SendMonitor(kManager, kTask, 0, 0x21, 4, data.data());
  EXPECT_EQ(device_line(), "007 [S]:0123");
  clear();
  SendMonitor(kManager, kTask, 0, 0x03, 4, data.data());
  EXPECT_EQ(device_line(), "007 [S]:30313233");
}

// The hexadecimal forms of the longest request are four times as long as
// the request itself.
TEST_F(MonitorWriterTest, LongestRequestsInHexadecimal) {
  // i * 7 taken as a byte runs through all 256 values, since 7 and 256 share no factor.
  std::vector<unsigned char> data(9316);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  std::string hex;
  for (unsigned char b : data) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", b);
    hex += pair;
  }
  ASSERT_EQ(NewSendMonitor(kManager, kTask, 0, 0x03, static_cast<int>(data.size()), data.data(),
                           nullptr, nullptr),
            0);
  EXPECT_EQ(device_line(), "007 [S]:" + hex);
  EXPECT_EQ(task_line(), "[S]:" + hex);

  clear();
  ASSERT_EQ(NewSendMonitor(kManager, kTask, 0, 0x21, static_cast<int>(data.size()), data.data(),
                           nullptr, nullptr),
            0);
  const std::string dumped = device_line();
  // For n = 9316 the dump is the 8-character prefix, plus 2n digits, n - 1 single spaces and (n -
  // 1) / 8 = 1164 group spaces, plus three spaces, the two brackets and n characters: 38440 in
  // all.
  EXPECT_EQ(dumped.size(), 8 + 3 * 9316 + (9316 - 1) / 8 + 3 + 9316 + 1);
  EXPECT_EQ(dumped.back(), ']');
}

TEST_F(MonitorWriterTest, RingsOffMeansNothingIsWritten) {
  QorLogResetFlag(kTask);
  DevLogResetFlag(kManager);
  const fs::path folder = testsupport::make_temp_dir("logs");
  std::string folder_text = folder.string();
  const unsigned char frame[] = "ABC";
  // With both rings off, neither ring is written and no file is created, even though a folder is
  // given.
  NewSendMonitor(kManager, kTask, 0, 1, 3, frame, folder_text.data(), "port.log");
  EXPECT_EQ(QorLogGetCounter(kTask), 0);
  EXPECT_EQ(DevLogGetCounter(kManager), 0);
  EXPECT_FALSE(fs::exists(folder / "port.log"));

  // One ring on is enough for both the ring and the file.
  QorLogSetFlag(kTask);
  // With only the task ring on, the line goes to that ring and to the file, while the device ring
  // stays empty.
  NewSendMonitor(kManager, kTask, 0, 1, 3, frame, folder_text.data(), "port.log");
  EXPECT_EQ(QorLogGetCounter(kTask), 1);
  EXPECT_EQ(DevLogGetCounter(kManager), 0);
  EXPECT_TRUE(fs::exists(folder / "port.log"));
}

// The task's shared block holds the name that file lines show after the time; an empty name is
// left out of the line.
void set_task_name(int task, const std::string& name) {
  plclink::TaskBlock* block = plclink::task_block(task);
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(plclink::store_fixed_text(block->task_name, name));
}

TEST_F(MonitorWriterTest, LogFileLines) {
  const fs::path folder = testsupport::make_temp_dir("logs");
  std::string folder_text = folder.string();
  set_task_name(kTask, "Station A");
  const unsigned char sent[] = "%01#RCSX0000\r";
  NewSendMonitor(kManager, kTask, 0, 1, sizeof sent - 1, sent, folder_text.data(), "port.log");
  set_task_name(kTask, "");
  const unsigned char received[] = {0x01, 0x02, 0x03, 0x04};
  // Four received bytes without the block mark show only the three-byte head, "010203".
  NewSendMonitor(kManager, kTask, 0, 0x02, 4, received, folder_text.data(), "port.log");

  // Digits of the date and time shown as '9'.
  std::string content = testsupport::read_file(folder / "port.log");
  // Each line starts with 17 characters of date and time, which are masked to '9' so the
  // comparison does not depend on the clock. Lines end in CR LF.
  for (std::size_t line = 0; line < content.size();) {
    for (std::size_t i = line; i < line + 17 && i < content.size(); ++i) {
      if (content[i] >= '0' && content[i] <= '9') content[i] = '9';
    }
    const std::size_t end = content.find('\n', line);
    if (end == std::string::npos) break;
    line = end + 1;
  }
  EXPECT_EQ(content,
            "99/99/99 99:99:99 Station A 007 [S]:%01#RCSX0000\r\n"
            "99/99/99 99:99:99 007 [R]:010203\r\n");
}

TEST_F(MonitorWriterTest, MissingLogFolderIsClearedInTheCallersText) {
  const fs::path folder = testsupport::make_temp_dir("logs") / "missing";
  std::string folder_text = folder.string();
  const unsigned char frame[] = "ABC";
  // A folder that does not exist is cleared to an empty string in the caller's own buffer.
  NewSendMonitor(kManager, kTask, 0, 1, 3, frame, folder_text.data(), "port.log");
  EXPECT_EQ(folder_text[0], '\0');
  fs::create_directories(folder);
  // Once cleared, the text names no folder, so no file is written even after the folder exists.
  NewSendMonitor(kManager, kTask, 0, 1, 3, frame, folder_text.data(), "port.log");
  EXPECT_FALSE(fs::exists(folder / "port.log"));
  EXPECT_EQ(DevLogGetCounter(kManager), 2);  // the rings still get every line
}

}  // namespace
