// The shared blocks in one process: task numbers, task names, phone
// numbers, the reply and link-data areas and their bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plclink/plclink.h"
#include "plclink_fixture.h"

namespace {

using namespace plclink;
using plclink_test::PlcLinkTest;

// Manager number shared by the tests below; user_counts is indexed by it minus one.
constexpr int kManager = 71;

// Task n's manager is kept in task_managers[n - 1]. Deleting task 2 frees that slot, lowers the
// manager's user count by one and makes 2 the lowest free number again.
TEST_F(PlcLinkTest, TaskNoGetTakesTheLowestFreeNumber) {
  ASSERT_EQ(QorTaskUseReset(kManager), 0);
  EXPECT_EQ(QorTaskNoGet(kManager), 1);
  EXPECT_EQ(QorTaskNoGet(kManager), 2);
  EXPECT_EQ(QorTaskNoGet(kManager), 3);
  GlobalBlock* global = QorGetDataHandle(nullptr);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(+global->task_managers[1], kManager);
  // Set by hand so that the decrement made by QorMgrDelTaskinf can be seen.
  global->user_counts[kManager - 1] = 3;

  ASSERT_EQ(QorMgrDelTaskinf(2), 0);
  EXPECT_EQ(+global->task_managers[1], 0);
  EXPECT_EQ(+global->user_counts[kManager - 1], 2);
  EXPECT_EQ(QorTaskNoGet(kManager), 2);

  // Manager numbers 0 and 85 both get 0 instead of a task number.
  EXPECT_EQ(QorTaskNoGet(0), 0) << "no manager, no number";
  EXPECT_EQ(QorTaskNoGet(85), 0);
}

TEST_F(PlcLinkTest, TaskNoGetAnswersZeroWhenAllNumbersAreTaken) {
  ASSERT_EQ(QorTaskUseReset(kManager), 0);
  // Numbers are handed out 1 to kTaskCount in order; once all are taken the answer is 0 until a
  // reset frees them.
  for (int i = 1; i <= kTaskCount; ++i) ASSERT_EQ(QorTaskNoGet(kManager), i);
  EXPECT_EQ(QorTaskNoGet(kManager), 0);
  ASSERT_EQ(QorTaskUseReset(kManager), 0);
  EXPECT_EQ(QorTaskNoGet(kManager), 1);
}

TEST_F(PlcLinkTest, TaskNamesAreBoundedByTheirArea) {
  OpenRecord record{};
  record.task_number = 7;
  TaskBlock* block = QorTaskGetDataHandle(7);
  ASSERT_NE(block, nullptr);

  EXPECT_EQ(QorSetTaskName(&record, "Line 3"), 7);
  EXPECT_STREQ(block->task_name, "Line 3");

  const std::string too_long(80, 'N');
  // A marker in the reply area, so that any write past the end of the name would show.
  std::memset(block->reply, 0x5A, 4);
  // 80 characters would need 81 bytes with the NUL and are refused as a whole; 79 characters give
  // 80.
  EXPECT_EQ(QorSetTaskName(&record, too_long.c_str()), kErrBadArgument);
  EXPECT_STREQ(block->task_name, "Line 3") << "a refused name changes nothing";
  EXPECT_EQ(+block->reply[0], 0x5A) << "nothing spills into the reply area";
  EXPECT_EQ(QorSetTaskName(&record, std::string(79, 'N').c_str()), 80);

  // A long name is cut so that it keeps its NUL, never in half of a
  // two-byte character.
  struct Case {
    std::string name;
    std::string stored;
  };
  // QorSetTaskNameV2 cuts instead of refusing and returns the length without the NUL. 78 'K' plus
  // a two-byte character would fill all 80 bytes and leave no NUL, so both bytes are dropped; 77
  // 'J' plus the pair make 79 and fit.
  const Case cases[] = {
      {std::string(100, 'V'), std::string(79, 'V')},
      {std::string(79, 'W'), std::string(79, 'W')},
      {std::string(78, 'K') + "\x82\xA0", std::string(78, 'K')},
      {std::string(77, 'J') + "\x82\xA0", std::string(77, 'J') + "\x82\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QorSetTaskNameV2(&record, c.name.c_str()), static_cast<int>(c.stored.size()));
    // All 80 bytes are compared, so the rest of the area must be zero, in the shared block and in
    // the record's own copy alike.
    EXPECT_EQ(std::string(block->task_name, 80), c.stored + std::string(80 - c.stored.size(), '\0'));
    EXPECT_EQ(std::string(record.task_name, 80), c.stored + std::string(80 - c.stored.size(), '\0'));
  }
  EXPECT_EQ(+block->reply[0], 0x5A);

  OpenRecord closed{};
  // A record with task number 0 is answered with 0.
  EXPECT_EQ(QorSetTaskName(&closed, "x"), 0);
}

TEST_F(PlcLinkTest, PhoneNumberDropsTheDialCommandAndIsBounded) {
  struct Case {
    const char* text;
    int result;
    const char* stored;
  };
  // The order matters: the refused number is expected to leave the previous case's "#31#0312"
  // stored. An "ATDT" or "ATDP" prefix is dropped; other text is stored as it is, and null stores
  // "".
  const Case cases[] = {
      {"ATDT0312345678", 0, "0312345678"},
      {"0312345678", 0, "0312345678"},
      {"ATDP9,123", 0, "9,123"},
      {"#31#0312", 0, "#31#0312"},
      {"ATDT01234567890123456789012345678901", kErrBadArgument, "#31#0312"},
      {nullptr, 0, ""},
  };
  OpenRecord record{};
  record.manager_index = kManager;
  for (const auto& c : cases) {
    EXPECT_EQ(QorSetTelNoToQorMgrArea(kManager, c.text), c.result) << (c.text ? c.text : "null");
    char out[kPhoneNumberSize] = {};
    EXPECT_EQ(QorGetTelNofromQorMgrArea(&record, out), 0);
    EXPECT_STREQ(out, c.stored) << (c.text ? c.text : "null");
  }
}

TEST_F(PlcLinkTest, ReplyAreaCopiesAreBoundedByTheArea) {
  const int task = 9;
  const std::string reply = "$RD0100**\r";
  // A store answers with the number of bytes stored.
  ASSERT_EQ(QorInterSetData(task, static_cast<int>(reply.size()), reply.data()),
            static_cast<int>(reply.size()));
  char out[kReplyReadSize];
  std::memset(out, 'x', sizeof out);
  // A read fills the whole buffer; STREQ holds only because the area beyond the reply was zeroed
  // by the store.
  ASSERT_EQ(QorInterGetData(task, sizeof out, out), static_cast<int>(sizeof out));
  EXPECT_STREQ(out, reply.c_str()) << "the rest of the area was cleared";

  std::vector<char> big(kReplyAreaSize + 1, 'B');
  // One byte more than the area is refused, and so are reads longer than the area or of negative
  // length, without writing to the buffer.
  EXPECT_EQ(QorInterSetData(task, static_cast<int>(big.size()), big.data()), kErrBadArgument);
  EXPECT_EQ(plclink_test::reply_text(task), reply) << "a refused store leaves the reply";
  std::vector<char> whole(kReplyAreaSize + 100, 'o');
  EXPECT_EQ(QorInterGetData(task, static_cast<int>(whole.size()), whole.data()), kErrBadArgument);
  EXPECT_EQ(whole[0], 'o');
  EXPECT_EQ(QorInterGetData(task, -1, whole.data()), kErrBadArgument);

  const char first[] = "FIRST";
  const char second[] = "SECOND";
  // Two pieces of 5 and 7 bytes. "SECOND" with its NUL is exactly 7, so out2 ends in a NUL;
  // "FIRST" is read back without one and compared as 5 bytes.
  ASSERT_EQ(QorInterSetPcLink(task, 5, first, 7, second), 0);
  char out1[6] = {};
  char out2[7] = {};
  ASSERT_EQ(QorInterGetPcLink(task, 5, out1, 7, out2), 0);
  EXPECT_EQ(std::string(out1, 5), "FIRST");
  EXPECT_STREQ(out2, "SECOND");
  EXPECT_EQ(QorInterSetPcLink(task, 9000, big.data(), 300, big.data()), kErrBadArgument);
}

TEST_F(PlcLinkTest, LinkDataMovesStayInsideTheirAreas) {
  // The pattern i % 251 repeats at no block boundary, so a copy from the wrong offset shows.
  std::vector<std::uint8_t> data(8640);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251);
  ASSERT_EQ(QorClrRDArea(kManager), 0);
  GlobalBlock* global = QorGetDataHandle(nullptr);
  // Cleared link data reads 0xFF; [254][1439] is the last byte, so the area holds stations 0 to
  // 254 of 1440 bytes each.
  EXPECT_EQ(+global->link_data[254][1439], 0xFF);

  struct Case {
    int type;
    int station;
    int result;
  };
  // Type 0 moves one 1440-byte block, so stations 0 to 254. Types 1 and 2 move 8640 bytes, six
  // blocks: type 1 ends at 249 + 6 = 255 blocks. Type 2 starts 720 bytes in: 248 * 1440 + 720 +
  // 8640 = 366480, within 255 * 1440 = 367200, while 249 would end at 367920.
  const Case cases[] = {
      {0, 0, 0},   {0, 254, 0},   {0, 255, kErrBadArgument},
      {1, 249, 0}, {1, 250, kErrBadArgument},
      {2, 248, 0}, {2, 249, kErrBadArgument},
      {0, -1, kErrBadArgument}, {7, 300, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QorSetRDManager(1, kManager, c.type, data.data(), c.station), c.result)
        << c.type << " " << c.station;
    std::vector<std::uint8_t> back(8640, 0);
    // Any value other than -5 shows that the call wrote the station back.
    std::int16_t station = -5;
    EXPECT_EQ(QorGetRDManager(1, c.station, c.type, back.data(), &station), c.result)
        << c.type << " " << c.station;
    // Only types 0 to 2 have their data and station compared.
    if (c.result == 0 && c.type <= 2) {
      const std::size_t length = c.type == 0 ? 1440 : 8640;
      EXPECT_EQ(std::memcmp(back.data(), data.data(), length), 0) << c.type << " " << c.station;
      EXPECT_EQ(station, c.station);
    }
  }
  // Type 2 begins half a block in: station 248's second half.
  EXPECT_EQ(+global->link_data[248][720], data[0]);

  // The manager's own block: whole, first half, second half.
  ASSERT_EQ(QorSetRDManager(0, kManager, 0, data.data(), 12), 0);
  // With a first argument of 0 the call works on the manager's own block; type 2 reads its second
  // half, 720 bytes from offset 720, and the station stored with the data comes back.
  std::vector<std::uint8_t> half(720);
  std::int16_t station = 0;
  ASSERT_EQ(QorGetRDManager(0, kManager, 2, half.data(), &station), 0);
  EXPECT_EQ(std::memcmp(half.data(), data.data() + 720, 720), 0);
  EXPECT_EQ(station, 12);
  // Manager 0 is refused.
  EXPECT_EQ(QorGetRDManager(0, 0, 0, half.data(), &station), kErrBadArgument);
}

TEST_F(PlcLinkTest, OpenDataAndModemOwnerAreKeptPerManager) {
  OpenRecord record{};
  record.port_kind = kPortModem;
  record.port_number = 2;
  record.timeout = 33;
  // The open data is the kOpenDataSize bytes of the record starting at port_kind, stored per
  // manager and read back unchanged.
  ASSERT_EQ(QorSetOpenData(kManager, &record.port_kind), 0);
  std::uint8_t open_data[kOpenDataSize] = {};
  ASSERT_EQ(QorGetOpenData(kManager, open_data), 0);
  EXPECT_EQ(std::memcmp(open_data, &record.port_kind, kOpenDataSize), 0);

  ASSERT_EQ(QorSetModemflg(kManager, 6), 0);
  record.manager_index = kManager;
  record.modem_owner = 99;
  // No manager endpoint is running: the record's owner is cleared.
  EXPECT_EQ(QorAppSetModemflg(&record), 0);
  EXPECT_EQ(+record.modem_owner, 0);
}

TEST_F(PlcLinkTest, ManagerMemoryHandlesMapTheSameBlock) {
  std::uint32_t handle = 0;
  // Allocation returns the block and a non-zero handle; the table lookup maps the same memory, so
  // a write through one is seen through the other.
  ManagerBlock* own = QorMgrMemoryAlloc(kManager, &handle);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(handle, 0u);
  ManagerBlock* table_view = QorMgrGetDataHandle(kManager);
  ASSERT_NE(table_view, nullptr);
  own->link_station = 42;
  EXPECT_EQ(+table_view->link_station, 42);
  EXPECT_EQ(QorMgrMemoryClr(0, own), 0);
  EXPECT_EQ(+table_view->link_station, 0);
  // Freeing clears the handle, and a second free with the cleared handle is refused.
  EXPECT_EQ(QorMgrMemoryFree(&handle, own), 0);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(QorMgrMemoryFree(&handle, own), kErrBadArgument);

  // Answers 1 while the manager's block is mapped and 0 once it is not.
  EXPECT_EQ(QorMgrMemoryFreeforAPI(kManager), 1);
  EXPECT_EQ(QorMgrMemoryFreeforAPI(kManager), 0) << "nothing mapped any more";
  EXPECT_EQ(QorMgrMemoryAllocforAPI(0), 0);
  // Manager 85 and task 513 lie outside their tables and get no block.
  EXPECT_EQ(QorMgrGetDataHandle(85), nullptr);
  EXPECT_EQ(QorTaskGetDataHandle(513), nullptr);
}

TEST_F(PlcLinkTest, CapabilityTableHasDefaultsWithoutATableFile) {
  PlcInfoEntry* table = nullptr;
  // Without a table file there is one default entry: code 64, and every limit, including all 22
  // device maxima, is -1.
  ASSERT_EQ(QorGetPLCInfHandle(&table), 1);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(+table[0].code, 64);
  EXPECT_EQ(+table[0].ext_entry, 0);
  for (int d = 0; d < 22; ++d) EXPECT_EQ(+table[0].device_max[d], -1);
  EXPECT_EQ(+table[0].wsr, -1);
}

}  // namespace
