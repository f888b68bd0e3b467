// Monitor documents on the core library's log rings. This test process
// writes the rings as a manager does (QorcommLogAreaAlloc and the set-data
// calls) and reads them through the document's own mapping.
#include <gtest/gtest.h>

#include <string>

#include "documents/document_set.h"
#include "plclink/log_rings.h"

namespace {

using namespace commmonitor;

// Task 7's ring and manager 69's device ring; the tests open the latter as Com1 with id 1069.
constexpr int kTask = 7;
constexpr int kCom1 = 69;

class DocumentTest : public ::testing::Test {
 protected:
  // Each test starts on a newly allocated, cleared task ring and a device ring for Com1; TearDown
  // frees both.
  void SetUp() override {
    void* view = QorcommLogAreaAlloc(kTask);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(QorLogAreaClr(kTask, view), 0);
    ASSERT_NE(QorcommDevLogAreaAlloc(kCom1), nullptr);
  }
  void TearDown() override {
    QorcommLogAreaFree(kTask);
    QorcommDevLogAreaFree(kCom1);
  }

  static void log_task(const std::string& line) {
    std::string text = line;
    // An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
    // failed write; a write passes only when the call returns 1.
    ASSERT_EQ(QorLogAreaSetData(kTask, text.data()), 1);
  }
  // Writes records "[S]:from" through "[S]:to" inclusive, so a record's text tells its write
  // order.
  static void log_lines(int from, int to) {
    for (int i = from; i <= to; ++i) log_task("[S]:" + std::to_string(i));
  }
};

// With id 0, the three leading digits give both the id and the title, and any name after them is
// dropped; a nonzero id is kept and the whole text is the title.
TEST(DocumentIdentity, TextOfATreeItemNamesTheLog) {
  const struct {
    const char* text;
    int id;
    int expected_id;
    const char* title;
  } cases[] = {
      {"Com1", 1069, 1069, "Com1"},     {"007", 0, 7, "007"},
      {"007 PLCTOOL", 0, 7, "007"},     {"512 X", 0, 512, "512"},
      {"USB-DV", 1084, 1084, "USB-DV"},
  };
  for (const auto& c : cases) {
    const DocumentIdentity identity = identity_of(c.text, c.id);
    EXPECT_EQ(identity.id, c.expected_id) << c.text;
    EXPECT_EQ(identity.title, c.title) << c.text;
  }
  EXPECT_TRUE(is_device_log(1069));
  EXPECT_FALSE(is_device_log(512));
}

TEST_F(DocumentTest, OpeningSwitchesTheLogOnAndClosingLeavesItOn) {
  DocumentSet documents;
  // Cleared first so the flag check below sees the bit that open itself set.
  QorLogResetFlag(kTask);
  MonitorDocument* document = documents.open("007 PLCTOOL", 0);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->id(), 7);
  EXPECT_EQ(document->title(), "007");
  EXPECT_TRUE(document->monitoring());
  EXPECT_EQ(QorLogGetFg(kTask) & 1, 1);
  EXPECT_EQ(documents.open("007", 0), nullptr) << "no second document for one id";
  EXPECT_EQ(documents.documents().size(), 1u);

  document->toggle_monitoring();
  EXPECT_FALSE(document->monitoring());
  EXPECT_EQ(QorLogGetFg(kTask), 0);
  log_task("[S]:while off");
  EXPECT_EQ(QorLogGetCounter(kTask), 1) << "the writer here does not look at the flag";

  documents.close(7);
  EXPECT_EQ(QorLogGetFg(kTask) & 1, 1) << "closing a stopped document leaves the log on";
  EXPECT_EQ(documents.find(7), nullptr);

  MonitorDocument* device = documents.open("Com1", 1069);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->device_log());
  // A device document reports a capacity of 10000 records.
  EXPECT_EQ(device->capacity(), 10000);
  EXPECT_EQ(DevLogGetFg(kCom1) & 1, 1);
  EXPECT_EQ(documents.open("Ethernet(99)", 1100), nullptr) << "no such manager";
  EXPECT_EQ(documents.open("000", 0), nullptr) << "no task 0";
}

TEST_F(DocumentTest, RecordsComeInTheOrderOfTheRing) {
  DocumentSet documents;
  MonitorDocument* document = documents.open("007", 0);
  ASSERT_NE(document, nullptr);
  struct Row {
    int lines;
    int display;
    const char* text;
  };
  // Each row writes only the records after the previous row's, so the ring fills cumulatively.
  // Rows up to 3000 fill it, and 10 more overwrite the ten oldest, making "[S]:11" the record at
  // display 0.
  const Row rows[] = {
      // 5 records at write position 5: slots 0 to 4.
      {5, 0, "[S]:1"},
      {5, 4, "[S]:5"},
      {5, 5, ""},
      // Full but not wrapped: slots 0 to 2999.
      {3000, 0, "[S]:1"},
      {3000, 2999, "[S]:3000"},
      // Wrapped to write position 10: the oldest in slot 10, the newest
      // in slot 9.
      {3010, 0, "[S]:11"},
      {3010, 2999, "[S]:3010"},
  };
  int written = 0;
  for (const Row& row : rows) {
    log_lines(written + 1, row.lines);
    written = row.lines;
    const RingPosition at = document->position();
    // A display number equal to the count gives an empty text, as the third row expects.
    EXPECT_EQ(document->record(at, row.display), row.text) << row.lines << " " << row.display;
  }
  EXPECT_EQ(document->position().write_position, 10);
}

TEST_F(DocumentTest, ChangeTestSeesNewRecordsAWrapAndAClear) {
  DocumentSet documents;
  MonitorDocument* document = documents.open("007", 0);
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(documents.change_test().empty()) << "an empty ring, nothing drawn";

  log_lines(1, 2);
  EXPECT_EQ(documents.change_test(), std::vector<int>{7});
  EXPECT_TRUE(document->changed());
  // Together these act like the view's drawing; afterwards a change test without new records
  // reports nothing.
  document->set_last_count(2);  // what the view drew
  document->clear_changed();
  EXPECT_TRUE(documents.change_test().empty());

  // A ring that is full keeps its count; its wrapped bit still tells.
  log_lines(3, 3000);
  document->set_last_count(3000);
  // Its result is left unchecked; it only takes in the change from records 3 to 3000 before
  // clear_changed.
  documents.change_test();
  document->clear_changed();
  EXPECT_TRUE(documents.change_test().empty());
  log_lines(3001, 3001);
  // Record 3001 overwrites the oldest, so the count stays 3000 and only the wrap marks the change.
  EXPECT_EQ(documents.change_test(), std::vector<int>{7});
  EXPECT_TRUE(documents.change_test().empty()) << "the wrap is reported once";

  document->clear();
  EXPECT_EQ(document->position().count, 0);
  EXPECT_EQ(document->position().write_position, 0);
  EXPECT_EQ(documents.change_test(), std::vector<int>{7}) << "count 0 differs from 3000";
}

}  // namespace
