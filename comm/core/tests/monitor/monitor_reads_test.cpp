// Monitor reads and random access against the stand-in manager: the
// registration slots each page hands the manager, the values read back,
// the repeats while the PLC has lost its registration, and the binary
// random-access requests and their statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/status_reads.h"
#include "monitor/monitor_reads.h"
#include "plclink/plclink.h"
#include "records/shared_blocks.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;
using plclink_test::task_mutex_free;
using testsupport::ScriptRule;

// Drives the monitor-read and random-access entry points against the scripted manager of
// ScriptedManagerTest, then checks the requests it logged and the values written back. Each test
// calls start() with the replies for its requests before any read. MonitorReadTest splits logged
// monitor requests into per-page slot lists and can preset and inspect the manager block's
// registration bytes. RandomAccessTest builds the binary replies of the boards and filters the
// random-access requests. Throughout, a refused call or a rejected reply is expected to leave the
// caller's values as they were, and many tests end by checking that the task mutex was released.
class MonitorReadTest : public ScriptedManagerTest {
 protected:
  // One entry per monitor page sent, in send order, each holding that page's slot texts; other
  // request kinds are skipped. frames() accumulates over the whole test, so later counts include
  // the pages of earlier calls.
  std::vector<std::vector<std::string>> pages() const {
    std::vector<std::vector<std::string>> slots;
    for (const auto& request : frames()) {
      if (request.kind == REQ_MONITOR) slots.push_back(testsupport::monitor_slots(request.text));
    }
    return slots;
  }
  // Marks the manager's remembered registrations, so that a clear shows.
  void mark_registrations() {
    // Every byte becomes 0x11, which differs from the 0xFF that registrations_cleared() checks, so
    // only a real reset makes that check pass.
    std::memset(manager_block(kManager)->link_data, 0x11, kLinkDataSize);
  }
  bool registrations_cleared() const {
    // Only the first byte is checked; 0xFF there counts as the manager having dropped its
    // registrations.
    return manager_block(kManager)->link_data[0] == 0xFF;
  }
};

TEST_F(MonitorReadTest, OnePageRegistersAndReadsBoth) {
  // The reply follows the layout built by page_reply(): "02" gives two characters of contact bits
  // ("05"), and "08" gives eight characters of words ("3412FFFF"). Bits 0 and 2 of 0x05 are set,
  // so contacts 0 and 2 read 1 and contact 1 reads 0.
  start({{"15", "", stored("$MG0" "02" "05" "08" "3412FFFF"), 0}});
  // The third field of each item is the value slot, preset to 7 so that an unwritten item stands
  // out.
  MonitorListOf<3> contacts{3, {{kDeviceR, 0, 7, -1}, {kDeviceX, 0x1F, 7, -1}, {kDeviceT, 5, 7, -1}}};
  MonitorListOf<2> words{2, {{kDeviceDT, 100, 7, -1}, {kDeviceLD, 3, 7, -1}}};
  // The casts rely on MonitorListOf<N> starting like MonitorList: a count followed by the items.
  ASSERT_EQ(QorMonitorRead(&record_, 1, reinterpret_cast<MonitorList*>(&contacts),
                           reinterpret_cast<MonitorList*>(&words)),
            0);
  EXPECT_EQ(contacts.items[0].value, 1);
  EXPECT_EQ(contacts.items[1].value, 0);
  EXPECT_EQ(contacts.items[2].value, 1);
  // Word characters arrive low byte first: "3412" becomes 0x1234 and "FFFF" becomes -1.
  EXPECT_EQ(words.items[0].value, 0x1234);
  EXPECT_EQ(words.items[1].value, -1);
  const auto sent = pages();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), testsupport::kMonitorSlots);
  // Slot 0 carries the words, each a letter and five digits. Unused slots are sent empty.
  EXPECT_EQ(sent[0][0], "%01#MDD00100L00003");
  EXPECT_EQ(sent[0][1], "");
  // Slot 6 carries the contacts, each a letter and four hex digits, padded with R0000 up to eight
  // entries: three real contacts and five fillers.
  EXPECT_EQ(sent[0][6], "%01#MCR0000X001FT0005R0000R0000R0000R0000R0000");
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

// The values of a page as the PLC answers them: the contacts padded to 8,
// every word 0 but the first, which is 1.
std::string page_reply(int contacts, int words) {
  char lengths[8];
  // The contact field has two hex characters per byte of bits, rounded up to whole bytes. For 80
  // contacts that is 10 bytes, so the length is "14" followed by 20 zeros.
  std::snprintf(lengths, sizeof lengths, "%02X", (contacts + 7) / 8 * 2);
  std::string reply = "$MG0" + std::string(lengths) + std::string((contacts + 7) / 8 * 2, '0');
  // Each word takes four characters: 16 words give the length "40".
  std::snprintf(lengths, sizeof lengths, "%02X", words * 4);
  reply += lengths;
  // "0100" is read low byte first, so the first word comes back as 1.
  for (int i = 0; i < words; ++i) reply += i == 0 ? "0100" : "0000";
  return stored(reply);
}

TEST_F(MonitorReadTest, LongListsGoPageByPage) {
  // 100 contacts and 20 words: two pages of 80 and 16 on a plain station,
  // one of 112 and 63 where the station's flags allow large pages.
  start({{"15", "", page_reply(80, 16), 0},
         {"15", "", page_reply(20, 4), 0},
         {"15", "", page_reply(100, 20), 0}});
  // Contacts are R0 to R99 and words DT0 to DT19, all with bank -1.
  std::vector<std::int32_t> kinds(100, kDeviceR), numbers(100), wkinds(20, kDeviceDT),
      wnumbers(20), wbanks(20, -1);
  for (int i = 0; i < 100; ++i) numbers[i] = i;
  for (int i = 0; i < 20; ++i) wnumbers[i] = i;
  std::vector<std::int16_t> values(100), wvalues(20);
  ASSERT_EQ(QorVBMonitorRead(&record_, 2, 100, kinds.data(), numbers.data(), values.data(), 20,
                             wkinds.data(), wnumbers.data(), wvalues.data(), wbanks.data()),
            0);
  auto sent = pages();
  ASSERT_EQ(sent.size(), 2u);
  // "%02#MD" is six characters and each word adds six, so 16 words fill the first page's word
  // slot.
  EXPECT_EQ(sent[0][0].size(), 6 + 16 * 6u) << "16 words on the first page";
  EXPECT_EQ(sent[1][0], "%02#MDD00016D00017D00018D00019");
  // Each contact slot holds 20 contacts, so 80 contacts fill slots 6 to 9 and leave slot 10 empty.
  EXPECT_NE(sent[0][9], "") << "80 contacts: four slots";
  EXPECT_EQ(sent[0][10], "");
  // The second page carries the remaining 20 contacts in slot 6, each five characters after the
  // six-character head.
  EXPECT_EQ(sent[1][6].size(), 6 + 20 * 5u) << "20 contacts on the second page";
  EXPECT_EQ(wvalues[0], 1);
  // Index 16 is the first word of the second page, whose reply puts 1 in its first word.
  EXPECT_EQ(wvalues[16], 1) << "the second page's first word";

  // Setting kCapLargeMonitorPages in the station's capabilities lets the same 100 contacts and 20
  // words go out as a single page.
  store_unit_info(record_.task_number, QorCheckUnitNo(&record_, 2),
                  {0x52, kCapExtendedCommands | kCapLargeMonitorPages});
  ASSERT_EQ(QorVBMonitorRead(&record_, 2, 100, kinds.data(), numbers.data(), values.data(), 20,
                             wkinds.data(), wnumbers.data(), wvalues.data(), wbanks.data()),
            0);
  sent = pages();
  // The count is cumulative: the two earlier pages plus one.
  ASSERT_EQ(sent.size(), 3u) << "one large page";
  // 100 contacts padded to a multiple of 8 gives 104, which needs five full slots of 20 and a
  // sixth.
  EXPECT_NE(sent[2][11], "") << "100 contacts padded to 104: six slots";
}

TEST_F(MonitorReadTest, PageWithoutDataIsSentAgainAFewTimes) {
  mark_registrations();
  // Both lengths "00" is the answer of a PLC that lost the page's registration. Two such answers
  // come before one carrying data ("0700" is 7), and the last rule serves the second read.
  start({{"15", "", stored("$MG0" "00" "00"), 0},
         {"15", "", stored("$MG0" "00" "00"), 0},
         {"15", "", stored("$MG0" "00" "04" "0700"), 0},
         {"15", "", stored("$MG0" "00" "00"), 0}});
  // Zero contacts with null arrays is accepted. Only the single word DT9 is read.
  std::int32_t kind = kDeviceDT, number = 9, bank = -1;
  std::int16_t value = 0;
  ASSERT_EQ(QorVBMonitorRead(&record_, 1, 0, nullptr, nullptr, nullptr, 1, &kind, &number, &value,
                             &bank),
            0);
  EXPECT_EQ(value, 7);
  // Two empty answers and the one with data make three sends of the page.
  EXPECT_EQ(pages().size(), 3u);
  EXPECT_TRUE(registrations_cleared()) << "the manager registers afresh";

  // A PLC that never answers with data: the first send and three repeats.
  ASSERT_EQ(QorVBMonitorRead(&record_, 1, 0, nullptr, nullptr, nullptr, 1, &kind, &number, &value,
                             &bank),
            kErrBadReply);
  // The second read sends the page once and then kMonitorRepeatsMost more times before giving up
  // with kErrBadReply.
  EXPECT_EQ(pages().size(), 3u + 1 + kMonitorRepeatsMost);
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

// A late answer reaching the read: only "$MG" with the lengths of the
// page registered is taken (both lengths 0 is the lost registration, sent
// again).
TEST_F(MonitorReadTest, TakesOnlyTheAnswerToItsOwnPage) {
  struct Row {
    const char* name;
    std::string reply;
    int result;
  };
  // Each row is answered by its own rule in turn, so the order of the loop's calls must match the
  // order of the rules.
  const Row rows[] = {
      {"its own page", "$MG0" "02" "05" "08" "3412FFFF", kOk},
      {"another command's answer", "$MD0" "02" "05" "08" "3412FFFF", kErrBadReply},
      {"a page of three words", "$MG0" "02" "05" "0C" "3412FFFF0100", kErrBadReply},
      {"a page of nine contacts", "$MG0" "04" "0501" "08" "3412FFFF", kErrBadReply},
      {"the PLC's refusal", "!61", -61},
  };
  std::vector<ScriptRule> rules;
  for (const Row& r : rows) rules.push_back({"15", "", stored(r.reply), 0});
  start(rules);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MonitorListOf<3> contacts{3, {{kDeviceR, 0, 7, -1}, {kDeviceX, 1, 7, -1}, {kDeviceT, 5, 7, -1}}};
    MonitorListOf<2> words{2, {{kDeviceDT, 100, 7, -1}, {kDeviceLD, 3, 7, -1}}};
    EXPECT_EQ(QorMonitorRead(&record_, 1, reinterpret_cast<MonitorList*>(&contacts),
                             reinterpret_cast<MonitorList*>(&words)),
              r.result);
    // On every failing row both lists keep the preset 7.
    EXPECT_EQ(words.items[0].value, r.result == kOk ? 0x1234 : 7);
    EXPECT_EQ(contacts.items[0].value, r.result == kOk ? 1 : 7);
  }
  // One page per row shows that a mismatched or refused answer is not followed by repeats, unlike
  // an answer with both lengths 0.
  EXPECT_EQ(pages().size(), std::size(rows)) << "a refused answer is not asked for again";
}

TEST_F(MonitorReadTest, FailuresAndBadLists) {
  start({{"15", "", stored("!61"), 0}});
  std::int32_t kind = kDeviceDT, number = 9, bank = -1;
  std::int16_t value = 5;
  mark_registrations();
  EXPECT_EQ(QorVBMonitorRead(&record_, 1, 0, nullptr, nullptr, nullptr, 1, &kind, &number, &value,
                             &bank),
            -61);
  // A refused read writes nothing into the caller's value.
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(registrations_cleared()) << "a failed read registers afresh next time";

  // Every call from here to the frame-count check must be refused, or accepted, before anything is
  // sent.
  const std::size_t before = frames().size();
  std::vector<std::int32_t> many(113, kDeviceR);
  std::vector<std::int16_t> values(113);
  // The same vector serves as kinds and numbers; the count alone already causes the refusal.
  EXPECT_EQ(QorVBMonitorRead(&record_, 1, 113, many.data(), many.data(), values.data(), 0, nullptr,
                             nullptr, nullptr, nullptr),
            kErrBadArgument)
      << "more than the wrapper's list holds";
  // A nonzero contact count with null arrays is refused.
  EXPECT_EQ(QorVBMonitorRead(&record_, 1, 1, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                             nullptr, nullptr),
            kErrBadArgument);
  // Zero contacts and zero words succeed and send nothing.
  EXPECT_EQ(QorVBMonitorRead(&record_, 1, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                             nullptr, nullptr),
            0);
  // A word item of kind kDeviceIC is refused.
  MonitorListOf<1> nameless{1, {{kDeviceIC, 1, 0, -1}}};
  EXPECT_EQ(QorMonitorRead(&record_, 1, nullptr, reinterpret_cast<MonitorList*>(&nameless)),
            kErrBadArgument);
  // A negative count is refused.
  MonitorList negative{-1};
  EXPECT_EQ(QorMonitorRead(&record_, 1, &negative, nullptr), kErrBadArgument);
  EXPECT_EQ(frames().size(), before) << "nothing sent";
  OpenRecord closed{};
  // A default OpenRecord was never opened, so the call fails with kErrTaskNotOpen.
  EXPECT_EQ(QorMonitorRead(&closed, 1, nullptr, nullptr), kErrTaskNotOpen);
}

class RandomAccessTest : public ScriptedManagerTest {
 protected:
  // The reply is two zero bytes, a status byte, a little-endian 16-bit value count, and then each
  // value little-endian. The tests treat status 0xFF as success, and any other status comes back
  // as the call's return value.
  std::string reply(std::uint8_t status, std::vector<std::uint16_t> values = {}) {
    std::string bytes = {'\0', '\0', static_cast<char>(status),
                         static_cast<char>(values.size() & 0xFF),
                         static_cast<char>(values.size() >> 8)};
    for (auto v : values) {
      bytes += static_cast<char>(v & 0xFF);
      bytes += static_cast<char>(v >> 8);
    }
    return bytes;
  }
  std::vector<testsupport::LoggedRequest> random_requests() const {
    std::vector<testsupport::LoggedRequest> out;
    for (const auto& r : frames()) {
      // Only REQ_RANDOM requests are kept; their text is the binary frame.
      if (r.kind == REQ_RANDOM) out.push_back(r);
    }
    return out;
  }
};

TEST_F(RandomAccessTest, ReadOnABoard) {
  record_.port_kind = kPortBoardP;
  start({{"20", "", reply(0xFF, {0x0010, 0xABCD}), 0}, {"20", "", reply(0x42), 0}});
  // With count 0 the read takes items up to the end item of kind -1, so only items 0 and 1 are
  // requested and item 3 is left alone.
  MonitorListOf<4> list{0, {{kDeviceR, 0x24, 9, -1}, {kDeviceDT, 5, 9, -1}, {-1, 0, 0, -1},
                            {kDeviceDT, 6, 9, -1}}};
  ASSERT_EQ(QorRandamRead(&record_, 3, reinterpret_cast<MonitorList*>(&list)), 0);
  // R 0x24 is taken as bit 4 of word R2. The value 0x0010 has that bit set, so the contact reads
  // 1.
  EXPECT_EQ(list.items[0].value, 1) << "bit 4 of R2";
  EXPECT_EQ(list.items[1].value, static_cast<std::int16_t>(0xABCD));
  EXPECT_EQ(list.items[2].kind, -1);
  EXPECT_EQ(list.items[3].value, 9) << "after the end item: untouched";
  auto sent = random_requests();
  ASSERT_EQ(sent.size(), 1u);
  // The station number is logged with the request, apart from its binary text.
  EXPECT_EQ(sent[0].station, 3);
  EXPECT_EQ(sent[0].text, std::string("\x80\x54\x02\x00\x01\x02\x00\x09\x05\x00", 10));

  MonitorListOf<1> one{1, {{kDeviceDT, 1, 0, -1}}};
  // Status 0x42 with no values comes back as 0x42 and stores nothing.
  EXPECT_EQ(QorRandamRead(&record_, 3, reinterpret_cast<MonitorList*>(&one)), 0x42)
      << "an error status as its byte value";
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

TEST_F(RandomAccessTest, TheEndItemStaysInsideTheList) {
  record_.port_kind = kPortBoardH;
  start({{"20", "", reply(0xFF, {1, 2}), 0}, {"20", "", reply(0xFF, {3}), 0}});
  // Count 2 in a list of three slots: only two items are read, and slot 2 keeps kind kDeviceDT and
  // value 77.
  MonitorListOf<3> full{2, {{kDeviceDT, 1, 0, -1}, {kDeviceDT, 2, 0, -1}, {kDeviceDT, 3, 77, -1}}};
  ASSERT_EQ(QorRandamRead(&record_, 1, reinterpret_cast<MonitorList*>(&full)), 0);
  EXPECT_EQ(full.items[2].kind, kDeviceDT) << "no end item past a full list of two";
  EXPECT_EQ(full.items[2].value, 77);
  // One value for two items answers some other read: nothing of it is
  // taken, and the list stays as it was.
  EXPECT_EQ(QorRandamRead(&record_, 1, reinterpret_cast<MonitorList*>(&full)), kErrBadReply);
  // The values of the first read stay in place after the rejected second one.
  EXPECT_EQ(full.items[0].value, 1);
  EXPECT_EQ(full.items[1].kind, kDeviceDT);
  EXPECT_EQ(full.items[1].value, 2);
}

// A read takes only an answer that carries a value for every item it
// asked for.
TEST_F(RandomAccessTest, ReadTakesOnlyAnAnswerOfItsCount) {
  record_.port_kind = kPortBoardP;
  struct Row {
    const char* name;
    std::string reply;
    int result;
  };
  // Every row asks for two values. Only a reply with status 0xFF and exactly two values is taken.
  const Row rows[] = {
      {"two values", reply(0xFF, {0x0102, 0x0304}), kOk},
      {"three values", reply(0xFF, {0x0102, 0x0304, 0x0506}), kErrBadReply},
      {"one value", reply(0xFF, {0x0102}), kErrBadReply},
      {"an error status", reply(0x42, {0x0102, 0x0304}), 0x42},
  };
  std::vector<ScriptRule> rules;
  for (const Row& r : rows) rules.push_back({"20", "", r.reply, 0});
  start(rules);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MonitorListOf<2> list{2, {{kDeviceDT, 1, 9, -1}, {kDeviceDT, 2, 9, -1}}};
    EXPECT_EQ(QorRandamRead(&record_, 1, reinterpret_cast<MonitorList*>(&list)), r.result);
    // The error-status row carries two values, yet nothing of it is stored.
    EXPECT_EQ(list.items[0].value, r.result == kOk ? 0x0102 : 9);
    EXPECT_EQ(list.items[1].value, r.result == kOk ? 0x0304 : 9);
  }
}

TEST_F(RandomAccessTest, RefusedBeforeSending) {
  record_.port_kind = kPortBoardP;
  start({{"20", "", reply(0xFF), 0}});
  // Item kind 11 is refused with its own error, kErrRandomItemKind.
  MonitorListOf<2> bad{2, {{kDeviceDT, 1, 0, -1}, {11, 1, 0, -1}}};
  EXPECT_EQ(QorRandamRead(&record_, 1, reinterpret_cast<MonitorList*>(&bad)), kErrRandomItemKind);
  // 683 items is past what the read accepts.
  std::vector<std::int32_t> kinds(683, kDeviceDT), numbers(683);
  std::vector<std::int16_t> values(683);
  EXPECT_EQ(QorVBRandamRead(&record_, 1, 683, kinds.data(), numbers.data(), values.data()),
            kErrBadArgument);
  // A zero count returns 0; the empty random_requests() check below shows it sends nothing.
  EXPECT_EQ(QorVBRandamRead(&record_, 1, 0, nullptr, nullptr, nullptr), 0);
  std::vector<MonitorItem> storage(500, MonitorItem{kDeviceDT, 1, 1, -1});
  // The list is built by hand as a 32-bit count followed by the items, because 500 items are more
  // than a fixed MonitorListOf is given here.
  std::vector<char> list(sizeof(std::int32_t) + 500 * sizeof(MonitorItem));
  const std::int32_t count = 500;
  std::memcpy(list.data(), &count, sizeof count);
  std::memcpy(list.data() + sizeof count, storage.data(), 500 * sizeof(MonitorItem));
  EXPECT_EQ(QorRandamWrite(&record_, 1, reinterpret_cast<MonitorList*>(list.data())),
            kErrBadArgument)
      << "500 writes do not fit one board frame";

  // Only the boards carry random access: elsewhere the last reply would be
  // read as this one's.
  record_.port_kind = kPortSerial;
  MonitorListOf<1> one{1, {{kDeviceDT, 1, 0, -1}}};
  EXPECT_EQ(QorRandamRead(&record_, 1, reinterpret_cast<MonitorList*>(&one)), kErrPortKind);
  EXPECT_EQ(QorRandamWrite(&record_, 1, reinterpret_cast<MonitorList*>(&one)), kErrPortKind);
  // None of the calls in this test reached the manager as a random-access request.
  EXPECT_TRUE(random_requests().empty());
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

TEST_F(RandomAccessTest, Writes) {
  record_.port_kind = kPortBoardP;
  start({{"20", "", reply(0xFF), 0}, {"20", "", reply(0x10), 0}});
  std::vector<MonitorItem> storage(30, MonitorItem{kDeviceDT, 7, 0x0102, -1});
  // The count field stays zero because the vector is zero-filled; only the items after it are
  // copied in.
  std::vector<char> list(sizeof(std::int32_t) + storage.size() * sizeof(MonitorItem));
  std::memcpy(list.data() + sizeof(std::int32_t), storage.data(), storage.size() * sizeof(MonitorItem));
  ASSERT_EQ(QorRandamWrite(&record_, 4, reinterpret_cast<MonitorList*>(list.data())), 0);
  auto sent = random_requests();
  ASSERT_EQ(sent.size(), 1u);
  // With count 0 on a P board the write takes 22 of the 30 items: four header bytes and five bytes
  // per item.
  EXPECT_EQ(sent[0].text.size(), 4 + 5 * 22u) << "count 0 on a P board: 22 items";
  EXPECT_EQ(sent[0].text.substr(0, 9), std::string("\x80\x56\x16\x00\x09\x07\x00\x02\x01", 9));

  const std::int32_t kinds[] = {kDeviceDT};
  const std::int32_t numbers[] = {1};
  const std::uint16_t values[] = {5};
  // A non-0xFF status of the write's reply comes back as its value.
  EXPECT_EQ(QorVBRandamWrite(&record_, 4, 1, kinds, numbers, values), 0x10);
  // Station 255: nobody answers, the send's result stands.
  EXPECT_EQ(QorVBRandamWrite(&record_, 255, 1, kinds, numbers, values), 0);
  // The station-255 write is still sent, making three random-access requests in all.
  EXPECT_EQ(random_requests().size(), 3u);
}

}  // namespace
