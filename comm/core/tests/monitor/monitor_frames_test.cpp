// The monitor-read and random-access frames and replies, as pure functions.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "monitor/monitor_frames.h"
#include "plclink/codes.h"

namespace {

using namespace plclink;

// Each slot is read up to its first NUL but never past kMonitorSlotSize, so a slot that is
// completely full cannot run into the next one.
std::vector<std::string> slots_of(const std::array<char, kMonitorSlotBytes>& area) {
  std::vector<std::string> slots;
  for (std::size_t at = 0; at < kMonitorSlotBytes; at += kMonitorSlotSize) {
    slots.emplace_back(area.data() + at, ::strnlen(area.data() + at, kMonitorSlotSize));
  }
  return slots;
}

// Items are numbered 0 to count-1 with value 0, so the expected frame names follow from the index.
std::vector<MonitorItem> items(int count, int kind, int bank = -1) {
  std::vector<MonitorItem> list;
  for (int i = 0; i < count; ++i) list.push_back({kind, i, 0, bank});
  return list;
}

TEST(MonitorFrames, SlotsOfAPage) {
  struct Case {
    const char* name;
    int station;
    std::vector<MonitorItem> contacts;
    std::vector<MonitorItem> words;
    bool long_names;
    std::vector<std::string> expected;  // the twelve slots
  };
  std::vector<MonitorItem> r21 = items(21, kDeviceR);
  // Word frames start in slot 0 and contact frames in slot 6. Contacts go 20 to a short-name slot
  // and are padded with R0000 to a multiple of eight: 21 becomes 24, and 1 becomes 8. Words go 16
  // to a slot with short names. Station 0 is written as "EE" after the '%'.
  const Case cases[] = {
      {"21 contacts: 20, then 1 and 3 of R0",
       1,
       r21,
       {},
       false,
       {"", "", "", "", "", "",
        "%01#MC" "R0000R0001R0002R0003R0004R0005R0006R0007R0008R0009"
        "R000AR000BR000CR000DR000ER000FR0010R0011R0012R0013",
        "%01#MC" "R0014R0000R0000R0000", "", "", "", ""}},
      {"17 words on station 0",
       0,
       {},
       items(17, kDeviceDT),
       false,
       {"%EE#MD" "D00000D00001D00002D00003D00004D00005D00006D00007"
        "D00008D00009D00010D00011D00012D00013D00014D00015",
        "%EE#MD" "D00016", "", "", "", "", "", "", "", "", "", ""}},
      {"long names: 12 to a slot, banks in the FL names",
       2,
       {{kDeviceX, 0x1F, 0, -1}},
       {{kDeviceFL, 5, 0, 2}, {kDeviceDT, 7, 0, -1}, {kDeviceIX, 1, 0, -1}},
       true,
       {"%02#EX00MD00" "F0200005" "D0000007" "I0000001", "", "", "", "", "",
        "%02#MC" "X001FR0000R0000R0000R0000R0000R0000R0000", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The zeroed area makes every slot that gets no frame read as empty.
    std::array<char, kMonitorSlotBytes> area{};
    ASSERT_TRUE(build_monitor_slots(area, c.station, c.contacts, c.words, c.long_names));
    EXPECT_EQ(slots_of(area), c.expected);
  }
}

TEST(MonitorFrames, PagesAndNames) {
  // From these counts, a small page holds 80 contacts and 16 words, so 81 contacts need two pages.
  // A large page takes 112 contacts with 63 words but needs two pages for 64 words. An empty list
  // gives 0 pages.
  EXPECT_EQ(monitor_page_count(21, 0, kSmallMonitorPage), 1);
  EXPECT_EQ(monitor_page_count(81, 16, kSmallMonitorPage), 2);
  EXPECT_EQ(monitor_page_count(0, 64, kLargeMonitorPage), 2);
  EXPECT_EQ(monitor_page_count(112, 63, kLargeMonitorPage), 1);
  EXPECT_EQ(monitor_page_count(0, 0, kSmallMonitorPage), 0);

  // Only an FL item with a bank above 0 forces long names; a DT item with bank 5 does not.
  const std::vector<MonitorItem> bank2 = {{kDeviceDT, 1, 0, 2}, {kDeviceFL, 1, 0, 2}};
  EXPECT_TRUE(monitor_needs_long_names(bank2));
  const std::vector<MonitorItem> bank0 = {{kDeviceFL, 1, 0, 0}, {kDeviceDT, 1, 0, 5}};
  EXPECT_FALSE(monitor_needs_long_names(bank0)) << "only FL banks above 0 count";

  // A device without a name in frames stops the page before anything goes out.
  std::array<char, kMonitorSlotBytes> area{};
  // kDeviceIC has no frame name, so the build fails and area[0] stays NUL.
  const std::vector<MonitorItem> nameless = {{kDeviceIC, 1, 0, -1}};
  EXPECT_FALSE(build_monitor_slots(area, 1, {}, nameless, false));
  EXPECT_EQ(area[0], '\0');
}

TEST(MonitorFrames, RepliesAreReadWithinTheirLengths) {
  struct Case {
    const char* name;
    std::string reply;
    int result;
    std::size_t contact_chars;
    std::size_t word_chars;
  };
  // After "$MG0" come two hex digits giving the number of contact characters, those characters,
  // then two hex digits giving the number of word characters and those characters. The limits are
  // 28 contact characters and fewer than 253 word characters, and a reply shorter than its lengths
  // is a bad reply.
  const Case cases[] = {
      {"contacts and words", "$MG0" "04" "A503" "08" "34120080" "**\r", kOk, 4, 8},
      {"nothing registered", "$MG0" "00" "00" "**\r", kOk, 0, 0},
      {"28 characters of contacts", "$MG0" "1C" + std::string(28, '0') + "00**\r", kOk, 28, 0},
      {"29 characters of contacts", "$MG0" "1D" + std::string(29, '0') + "00**\r",
       kErrMonitorContactData, 0, 0},
      {"253 characters of words", "$MG0" "00" "FD" + std::string(253, '0') + "**\r",
       kErrMonitorWordData, 0, 0},
      {"shorter than its lengths", "$MG0" "04" "A5", kErrBadReply, 0, 0},
      {"not hexadecimal", "$MG0" "04" "A5Z3" "00**\r", kErrBadReply, 0, 0},
      {"no lengths", "$MG", kErrBadReply, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorValues values;
    EXPECT_EQ(parse_monitor_reply(c.reply, values), c.result);
    if (c.result != kOk) continue;
    EXPECT_EQ(values.contact_chars, c.contact_chars);
    EXPECT_EQ(values.word_chars, c.word_chars);
  }

  MonitorValues values;
  ASSERT_EQ(parse_monitor_reply("$MG0" "04" "A503" "08" "34120080" "**\r", values), kOk);
  std::vector<MonitorItem> contacts = items(10, kDeviceR);
  std::vector<MonitorItem> words = items(3, kDeviceDT);
  for (auto& w : words) w.value = 99;
  store_monitor_values(values, contacts, words);
  // The bits are taken lowest first from each byte: 0xA5 is 10100101, giving 1,0,1,0,0,1,0,1, and
  // then 0x03 gives 1,1.
  const int bits[] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1};  // 0xA5, then 0x03
  for (int i = 0; i < 10; ++i) EXPECT_EQ(contacts[i].value, bits[i]) << i;
  // Word characters are low byte first: "3412" gives 0x1234, and "0080" gives 0x8000, which reads
  // as signed -32768.
  EXPECT_EQ(words[0].value, 0x1234);
  EXPECT_EQ(words[1].value, -32768) << "signed";
  EXPECT_EQ(words[2].value, 99) << "two words came for three";
}

TEST(RandomAccess, RequestBytes) {
  const std::vector<MonitorItem> list = {
      {kDeviceR, 0x123, 5, -1}, {kDeviceDT, 300, 0x1234, -1}, {kDeviceSpecialR, 17, 1, -1}};
  std::array<std::uint8_t, kRandomFrameBytes> out{};
  ASSERT_EQ(build_random_read(out, list), 13u);
  const std::vector<std::uint8_t> read(out.begin(), out.begin() + 13);
  // Each read item takes 3 bytes after a 4-byte head, which makes 13 in all. Bit devices are
  // addressed by word (0x123 gives word 0x12), and 300 is written low byte first as 0x2C, 0x01.
  EXPECT_EQ(read, (std::vector<std::uint8_t>{0x80, 0x54, 3, 0, 1, 0x12, 0, 9, 0x2C, 0x01, 7, 1, 0}))
      << "bit devices by their word";
  ASSERT_EQ(build_random_write(out, list), 19u);
  const std::vector<std::uint8_t> write(out.begin(), out.begin() + 19);
  // Each write item takes 5 bytes, making 19 in all. Here a bit device keeps its full number
  // 0x123, followed by its value.
  EXPECT_EQ(write, (std::vector<std::uint8_t>{0x80, 0x56, 3, 0, 1, 0x23, 0x01, 5, 0, 9, 0x2C,
                                              0x01, 0x34, 0x12, 7, 17, 0, 1, 0}));

  // What one board frame carries: 682 reads, 409 writes.
  EXPECT_EQ(build_random_read(out, items(682, kDeviceDT)), kRandomFrameBytes);
  // Going by the sizes above, 4 + 3 × 682 = 2050 fills kRandomFrameBytes exactly, and 683 items
  // overflow it. For writes, 4 + 5 × 409 = 2049 still fits, but 410 items need 2054 bytes, so 0 is
  // returned.
  EXPECT_EQ(build_random_read(out, items(683, kDeviceDT)), 0u);
  EXPECT_NE(build_random_write(out, items(409, kDeviceDT)), 0u);
  EXPECT_EQ(build_random_write(out, items(410, kDeviceDT)), 0u);
}

TEST(RandomAccess, ItemsTakenAndValuesStored) {
  std::vector<MonitorItem> list = items(5, kDeviceDT);
  list[3].kind = kMonitorListEnd;
  // The count stops before the kMonitorListEnd item at index 3 and reports that the marker ended
  // it. A last argument of 2 caps the count at 2.
  EXPECT_EQ(take_random_items(list.data(), 0, 38).count, 3);
  EXPECT_TRUE(take_random_items(list.data(), 0, 38).ends_with_marker);
  EXPECT_EQ(take_random_items(list.data(), 2, 38).count, 2);
  EXPECT_EQ(take_random_items(list.data(), 0, 2).count, 2);

  std::vector<MonitorItem> read = {{kDeviceX, 0x13, 0, -1}, {kDeviceDT, 0, 0, -1}};
  // status 0xFF, three values announced for two items.
  const std::vector<std::uint8_t> reply = {0, 0, 0xFF, 3, 0, 0x08, 0x00, 0xFE, 0xFF, 1, 1};
  EXPECT_EQ(store_random_values(reply, read), 2) << "never more values than items";
  EXPECT_EQ(read[0].value, 1) << "bit 3 of 0x0008";
  EXPECT_EQ(read[1].value, -2);
  // This reply announces two values but holds only one byte after the count, so nothing is stored.
  const std::vector<std::uint8_t> short_reply = {0, 0, 0xFF, 2, 0, 0x01};
  EXPECT_EQ(store_random_values(short_reply, read), 0) << "never past the reply";
}

}  // namespace
