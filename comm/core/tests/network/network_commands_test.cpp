// The link configuration, link-unit and network table commands against the
// stand-in manager: frames and request kinds, the lock of the two-frame
// reads, decoded outputs, argument errors that send nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "plclink/plclink.h"
#include "transport/transaction_lock.h"

namespace {

using namespace plclink;
using plclink_test::FrameCase;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;
using plclink_test::task_mutex_free;

// Tests the link configuration (LC and LC2), link-unit and network-table commands through
// ScriptedManagerTest. Most tests pass FrameCase rows to run_frame_cases(), each row giving the
// call, the frame text it must send, the request kind, the scripted reply and the expected result.
// An empty frame text marks an argument error that must send nothing. The reads through a route
// send an LC route frame and then the table or status frame to the unit, and the tests check that
// the transaction lock and the task mutex are free afterwards. Replies that do not repeat the
// command, or carry the wrong number of bytes, are rejected and leave the outputs alone.
class NetworkCommandTest : public ScriptedManagerTest {};

TEST_F(NetworkCommandTest, RouteFramesCarryTheirHeadsAndLists) {
  // Station lists start with the list's length and a size field, followed by the stations: {4, 4,
  // 1, 2} sends stations 1 and 2 as "0102".
  const std::int32_t list[] = {4, 4, 1, 2};
  const std::int32_t empty_list[] = {2, 2};
  // Station 170 goes out as three digits, so the tail reads "170" followed by "05".
  const std::int32_t with_170[] = {4, 3, 170, 5};
  const std::int32_t short_list[] = {3, 4, 1, 2};
  const std::int32_t bad_station[] = {4, 4, 120, 2};
  const std::int32_t negative[] = {4, 4, -1, 2};
  // The case name gives the rule: a size above twice the count plus 2 is refused.
  const std::int32_t bad_size[] = {4, 5, 1, 2};
  // 62 entries: the length, the size 2, and 30 pairs of stations, 60 stations in all, which no
  // frame holds.
  std::vector<std::int32_t> long_list(2 + 2 * 30, 1);
  long_list[0] = static_cast<std::int32_t>(long_list.size());
  long_list[1] = 2;
  const std::uint8_t route1[] = {1, 99, 3};
  const std::uint8_t route2[] = {0, 5, 99};
  const std::uint8_t zero_route[] = {0};
  // In these frames station 0 is written as EE, 255 as FF and 170 as AA, and other stations as two
  // decimal digits.
  run_frame_cases({
      {"LC", [&](OpenRecord& o) { return QorLC(&o, 0, 1, 0, 0, 0, 1, list); },
       "%EE#LC0100000001" "0102", REQ_ROUTE, stored("$LC"), 0},
      {"LC hexadecimal head, AA, 170 in a list",
       [&](OpenRecord& o) { return QorLC(&o, 170, 2, 0x1A, 0xB, 0xFF, 1, with_170); },
       "%AA#LC021A0BFF01" "17005", REQ_ROUTE, stored("!41"), -41},
      {"LC FF", [&](OpenRecord& o) { return QorLC(&o, 255, 0, 0, 0, 0, 0, empty_list); },
       "%FF#LC0000000000", REQ_ROUTE, stored("$LC"), 0},
      {"LC2", [&](OpenRecord& o) { return QorLC2(&o, 7, 0x101, 0x2AB, 0x3CD, 0, 3, route1, route2); },
       "%07#LC01ABCD0003" "019903" "000599", REQ_ROUTE, stored("$LC"), 0},
      {"LC2 no lists", [&](OpenRecord& o) { return QorLC2(&o, 0, 1, 2, 3, 0, 0, nullptr, nullptr); },
       "%EE#LC01020300" "00", REQ_ROUTE, stored("$LC"), 0},
      // Argument errors: nothing is sent and the task mutex is free.
      {"LC station slot outside the list",
       [&](OpenRecord& o) { return QorLC(&o, 0, 1, 0, 0, 0, 1, short_list); }, "", REQ_ROUTE, "",
       kErrBadArgument},
      {"LC station 120", [&](OpenRecord& o) { return QorLC(&o, 0, 1, 0, 0, 0, 1, bad_station); },
       "", REQ_ROUTE, "", kErrBadArgument},
      {"LC negative station", [&](OpenRecord& o) { return QorLC(&o, 0, 1, 0, 0, 0, 1, negative); },
       "", REQ_ROUTE, "", kErrBadArgument},
      {"LC size above 2 count + 2", [&](OpenRecord& o) { return QorLC(&o, 0, 1, 0, 0, 0, 1, bad_size); },
       "", REQ_ROUTE, "", kErrBadArgument},
      {"LC no list", [](OpenRecord& o) { return QorLC(&o, 0, 1, 0, 0, 0, 1, nullptr); }, "",
       REQ_ROUTE, "", kErrBadArgument},
      // 60 stations do not fit a frame.
      {"LC longer than a frame",
       [&](OpenRecord& o) { return QorLC(&o, 0, 1, 0, 0, 0, 30, long_list.data()); }, "",
       REQ_ROUTE, "", kErrBadArgument},
      {"LC2 eight pairs", [&](OpenRecord& o) { return QorLC2(&o, 0, 1, 2, 3, 0, 8, route1, route2); },
       "", REQ_ROUTE, "", kErrBadArgument},
      {"LC2 route1 number 0",
       [&](OpenRecord& o) { return QorLC2(&o, 0, 1, 2, 3, 0, 1, zero_route, zero_route); }, "",
       REQ_ROUTE, "", kErrBadArgument},
      {"LC2 station 100", [&](OpenRecord& o) { return QorLC2(&o, 100, 1, 2, 3, 0, 0, nullptr, nullptr); },
       "", REQ_ROUTE, "", kErrBadArgument},
  });
}

TEST_F(NetworkCommandTest, NetworkInformationGoesThroughTheRouteUnderTheLock) {
  // Four frames are scripted, but only three are sent: the failing route of the second call stops
  // it before its table.
  start({
      {"16", "%EE#LC0103050001" "0203", stored("$LC"), 0},
      {"10", "%05#34", stored("$34" "04" "5A" "001" "802" "21F" "003"), 0},
      {"16", "%EE#LC01000C0001" "0203", stored("!41"), 0},
      {"10", "%06#34", stored("$34" "01" "00" "00"), 0},
  });
  const std::int32_t stations[] = {2, 3};
  NetUnitEntry out[4];
  // Entries are preset to 0x77 so that fields the decoder skips stand out.
  for (NetUnitEntry& entry : out) entry = {0x77, 0x77, 0x77, 0x77};
  std::int16_t count = -1;
  std::int16_t value = -1;
  EXPECT_EQ(QorGetNetworkInfo(&record_, 5, 1, 1, 1, stations, 0, out, &count, &value), 0);
  // The table "04" "5A" holds four three-character entries: a kind digit, then a two-hex-digit
  // station ("21F" is kind 2, station 0x1F).
  EXPECT_EQ(count, 4);
  EXPECT_EQ(value, 0x5A);
  // Number counts the entries not of kind 8 (1, 2, 3), and kind 8 gets 0. Index counts within each
  // kind: the kind-0 entries get 1 and 2, the kind-2 entry gets 1.
  const std::array<int, 4> numbers = {1, 0, 2, 3};
  const std::array<int, 4> kinds = {0, 8, 2, 0};
  const std::array<int, 4> units = {1, 2, 0x1F, 3};
  const std::array<int, 4> indices = {1, 0x77, 1, 2};  // kind 8 keeps its index
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].number, numbers[i]) << i;
    EXPECT_EQ(out[i].kind, kinds[i]) << i;
    EXPECT_EQ(out[i].station, units[i]) << i;
    EXPECT_EQ(out[i].index, indices[i]) << i;
  }
  // The route failed: no table of another network is read.
  EXPECT_EQ(QorGetNetworkInfo(&record_, 6, 1, 0, 1, stations, 0, out, &count, &value), -41);
  // A failed route leaves count and value at 0, not at the earlier call's 4 and 0x5A.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(value, 0);

  const auto sent = frames();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].kind, REQ_ROUTE);
  // The route frame goes to station 0, written as EE, whatever station the table is read from.
  EXPECT_EQ(sent[0].station, 0);
  EXPECT_EQ(sent[1].text, "%05#34");
  EXPECT_EQ(sent[1].kind, REQ_TEXT);
  // The table read is made with kRequestOneTry.
  EXPECT_EQ(sent[1].flags, kRequestOneTry);
  EXPECT_EQ(sent[2].text, "%EE#LC01000C0001" "0203");
  // The transaction lock taken for the route-and-table pair is released, including after the
  // failed route.
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, kManager));
  EXPECT_TRUE(task_mutex_free(record_.task_number));

  const std::vector<std::int32_t> many(120, 1);  // 60 stations a list: past a frame
  EXPECT_EQ(QorGetNetworkInfo(&record_, 5, 1, 1, 60, many.data(), 0, out, &count, &value),
            kErrBadArgument);
  EXPECT_EQ(QorGetNetworkInfo(&record_, 5, 1, 1, 1, nullptr, 0, out, &count, &value),
            kErrBadArgument);
}

TEST_F(NetworkCommandTest, LinkStatusIsReadFromTheUnitBehindTheRoute) {
  start({
      {"16", "%EE#LC0108050001" "0102", stored("$LC"), 0},
      {"10", "%07#MH000200", stored("$MH" "40" "01020304" "FFFFFFFF"), 0},
      {"16", "%EE#LC01080C0001" "0102", stored("$LC"), 0},
  });
  const std::int32_t stations[] = {1, 2};
  std::int32_t out[2] = {5, 5};
  // The unit's third field, 7, names the station of the status frame ("%07").
  NetUnitEntry unit{1, 0, 7, 1};
  EXPECT_EQ(QorHReadLinkStatus(&record_, 0, 1, &unit, 1, 1, stations, out), 0);
  // Each status word is read from four bytes, low byte first: "01020304" becomes 0x04030201 and
  // "FFFFFFFF" becomes -1.
  EXPECT_EQ(out[0], 0x04030201);
  EXPECT_EQ(out[1], -1);
  // A unit at station 0 is refused after the route frame.
  unit.station = 0;
  // The route frame of this call is still sent; only then is station 0 refused, and both outputs
  // are set to 0.
  EXPECT_EQ(QorHReadLinkStatus(&record_, 0, 1, &unit, 1, 0, stations, out), kErrBadArgument);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%EE#LC0108050001" "0102", "%07#MH000200",
                                                     "%EE#LC01080C0001" "0102"}));
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

// The reads through a route go with a single try, whose answers the
// manager does not hold against the frame: a late answer to another frame
// must not pass for the route's or the table's.
TEST_F(NetworkCommandTest, ReadsThroughTheRouteTakeOnlyTheirOwnAnswers) {
  // Each route and read gets an answer that does not fit it: "$35" for a "34" table, "$0C" for an
  // LC route, and "$LA" for an MH status read.
  start({
      {"16", "#LC", stored("$LC"), 0},
      {"10", "%05#34", stored("$35" "01" "5A" "001"), 0},
      {"16", "#LC", stored("$0C"), 0},
      {"16", "#LC", stored("$LC"), 0},
      {"10", "%07#MH000200", stored("$MH" "40" "01020304" "FFFFFFFF" "0700"), 0},
      {"16", "#LC", stored("$LC"), 0},
      {"10", "%08#MH000200", stored("$LA" "40" "01020304" "FFFFFFFF"), 0},
  });
  const std::int32_t stations[] = {2, 3};
  NetUnitEntry out[4] = {};
  std::int16_t count = -1;
  std::int16_t value = -1;
  EXPECT_EQ(QorGetNetworkInfo(&record_, 5, 1, 1, 1, stations, 0, out, &count, &value),
            kErrBadReply)
      << "another command's table";
  EXPECT_EQ(count, 0);
  EXPECT_EQ(QorGetNetworkInfo(&record_, 6, 1, 1, 1, stations, 0, out, &count, &value),
            kErrBadReply)
      << "another command's answer to the route";
  std::int32_t status[2] = {5, 5};
  NetUnitEntry unit{1, 0, 7, 1};
  // Extra characters after the two status words do not make the reply rejected.
  EXPECT_EQ(QorHReadLinkStatus(&record_, 0, 1, &unit, 1, 1, stations, status), kOk)
      << "the unit's status bytes after the map";
  EXPECT_EQ(status[0], 0x04030201);
  unit.station = 8;
  EXPECT_EQ(QorHReadLinkStatus(&record_, 0, 1, &unit, 1, 1, stations, status), kErrBadReply)
      << "another command's answer";
  // A rejected status reply leaves the output zeroed, not holding the earlier 0x04030201.
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%EE#LC0103050001" "0203", "%05#34",
                                                     "%EE#LC0103050001" "0203",
                                                     "%EE#LC0108050001" "0203", "%07#MH000200",
                                                     "%EE#LC0108050001" "0203", "%08#MH000200"}))
      << "no table is read after a route that did not answer as one";
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, kManager));
}

// The single frames of the link units and the tables: each takes only an
// answer that repeats its command, and, where the frame fixes how many
// bytes come, exactly that many.
TEST_F(NetworkCommandTest, SingleFrameReadsTakeOnlyTheirOwnAnswers) {
  std::array<std::uint8_t, 7> address{};
  std::array<std::uint8_t, 4> four{};
  // A value list: capacity 8 and fill index 2, the first value slot.
  std::vector<std::int32_t> list = {8, 2, 0, 0, 0, 0, 0, 0};
  NetworkTableEntry entries[4] = {};
  std::uint16_t count = 0;
  std::int16_t header = 0;
  std::int16_t first = 0;
  std::int16_t second = 0;
  char text[kReplyReadSize] = {};
  std::int16_t o1 = 0, o2 = 0, o3 = 0;
  // Rows run in order against one set of outputs; the checks after the loop show which replies
  // wrote into them.
  run_frame_cases({
      {"LA", [&](OpenRecord& o) { return QorLA(&o, 1, address.data()); }, "%01#LA", REQ_TEXT,
       stored("$LA40" "010203040506FE"), 0},
      {"LA answered by L8", [&](OpenRecord& o) { return QorLA(&o, 2, address.data()); }, "%02#LA",
       REQ_TEXT, stored("$L840" "010203040506FE"), kErrBadReply},
      {"MH08", [&](OpenRecord& o) { return QorMH08(&o, 3, 2, 5, four.data()); }, "%03#MH080205",
       REQ_TEXT, stored("$MH" "02030405"), 0},
      {"MH08 answered for six bytes", [&](OpenRecord& o) { return QorMH08(&o, 4, 2, 5, four.data()); },
       "%04#MH080205", REQ_TEXT, stored("$MH" "020304050607"), kErrBadReply},
      {"MH08 answered by 39", [&](OpenRecord& o) { return QorMH08(&o, 5, 2, 5, four.data()); },
       "%05#MH080205", REQ_TEXT, stored("$39" "02030405"), kErrBadReply},
      {"MH08 refused", [&](OpenRecord& o) { return QorMH08(&o, 6, 2, 5, four.data()); },
       "%06#MH080205", REQ_TEXT, stored("!41"), -41},
      {"HLA answered by MH", [&](OpenRecord& o) { return QorHLA(&o, 7, text); }, "%07#LA",
       REQ_TEXT, stored("$MH40010203040506FE"), kErrBadReply},
      {"39", [&](OpenRecord& o) { return Qor39(&o, 8, 7, &o1, &o2, &o3); }, "%08#390707",
       REQ_TEXT, stored("$39" "07" "0A" "0B" "0C"), 0},
      {"39 answered for unit 6", [&](OpenRecord& o) { return Qor39(&o, 9, 7, &o1, &o2, &o3); },
       "%09#390707", REQ_TEXT, stored("$39" "06" "01" "02" "03"), kErrBadReply},
      {"link information answered for unit 6",
       [&](OpenRecord& o) { return qor_link_info_read(&o, 10, 7, list.data()); }, "%10#390707",
       REQ_TEXT, stored("$39" "06" "01" "02" "03"), kErrBadReply},
      {"34 answered by EX0034", [&](OpenRecord& o) { return Qor34(&o, 11, entries, &count, &header); },
       "%11#34", REQ_TEXT, stored("$EX" "01" "5A" "001"), kErrBadReply},
      {"EX0034 answered for sub-code 07",
       [&](OpenRecord& o) { return QorEx34(&o, 12, &first, &count, &second, entries); },
       "%12#EX003400", REQ_TEXT, stored("$EX003407" "01" "33" "08501"), kErrBadReply},
      {"EX0034 refused",
       [&](OpenRecord& o) { return QorEx34(&o, 13, &first, &count, &second, entries); },
       "%13#EX003400", REQ_TEXT, stored("!42"), -42},
  });
  // 0xFE comes from the first, accepted LA. The rejected LA reply did not overwrite it.
  EXPECT_EQ(address[6], 0xFE) << "the other command's bytes are not taken";
  EXPECT_EQ(four, (std::array<std::uint8_t, 4>{2, 3, 4, 5}));
  EXPECT_EQ(o1, 0xA);
  EXPECT_EQ(list[1], 2) << "nothing stored of another unit's answer";
  // The rejected table reads leave count at 0.
  EXPECT_EQ(count, 0);
}

TEST_F(NetworkCommandTest, LinkUnitsNameTheirStations) {
  char text[kReplyReadSize];
  run_frame_cases({
      {"L8 1000 is AA", [](OpenRecord& o) { return QorL8(&o, 1000, 0x112); }, "%AA#L812",
       REQ_TEXT, stored("$L8"), 0},
      {"L8 170 is a number", [](OpenRecord& o) { return QorL8(&o, 170, 0x12); }, "%170#L812",
       REQ_TEXT, stored("$L8"), 0},
      {"MH04 1000", [](OpenRecord& o) { return QorMH04(&o, 1000, 3); }, "%AA#MH0403", REQ_TEXT,
       stored("$MH"), 0},
      {"MH01 EE", [](OpenRecord& o) { return QorMH01(&o, 0, 0x1A, 0x2B); }, "%EE#MH011A2B",
       REQ_TEXT, stored("$MH"), 0},
      {"MH02", [](OpenRecord& o) { return QorMH02(&o, 2, 1); }, "%02#MH0201", REQ_TEXT,
       stored("!A3"), -163},
      {"MH05", [](OpenRecord& o) { return QorMH05(&o, 2, 5); }, "%02#MH0505", REQ_TEXT,
       stored("$MH"), 0},
      {"MH07", [](OpenRecord& o) { return QorMH07(&o, 2, 7); }, "%02#MH0707", REQ_TEXT,
       stored("$MH"), 0},
      {"43", [](OpenRecord& o) { return Qor43(&o, 0, -2); }, "%EE#4300FFFFFFFE", REQ_TEXT,
       stored("$43"), 0},
      {"HLA 170 is AA", [&](OpenRecord& o) { return QorHLA(&o, 170, text); }, "%AA#LA",
       REQ_TEXT, stored("$LA40010203040506FE"), 0},
      {"MH00 64", [&](OpenRecord& o) { return QorMH00(&o, 64, 2, 0, text); }, "%64#MH000200",
       REQ_TEXT, stored("$MH40"), 0},
      // Outside 1 to 64 and 170 no frame could name the unit.
      {"HLA 0", [&](OpenRecord& o) { return QorHLA(&o, 0, text); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"MH00 65", [&](OpenRecord& o) { return QorMH00(&o, 65, 2, 0, text); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"MH08 past a byte", [](OpenRecord& o) {
         std::uint8_t out[4];
         // 256 cannot be written as a single byte, so the call is refused.
         return QorMH08(&o, 1, 0, 256, out);
       },
       "", REQ_TEXT, "", kErrBadArgument},
  });
}

TEST_F(NetworkCommandTest, LinkUnitRepliesFillOnlyWholeOutputs) {
  start({
      {"10", "%01#LA", stored("$LA40" "010203040506FE"), 0},
      {"10", "%02#LA", stored("$LA40" "0102030405"), 0},
      {"10", "%03#MH000201", stored("$MH" "400203"), 0},
      {"10", "%04#MH06F0", stored("$MH" "F0F1"), 0},
      {"10", "%05#MH080205", stored("$MH" "02030405"), 0},
      {"10", "%06#MH080502", stored("$MH"), 0},
      {"10", "%07#LA", stored("!41"), 0},
      {"10", "%AA#LA", stored("$LA00" "11"), 0},
  });
  std::array<std::uint8_t, 7> address{};
  EXPECT_EQ(QorLA(&record_, 1, address.data()), 0);
  // A full reply gives six address bytes and then the trailing 0xFE.
  EXPECT_EQ(address, (std::array<std::uint8_t, 7>{1, 2, 3, 4, 5, 6, 0xFE}));
  // "0102030405" is short of the seven bytes, so nothing of it is written.
  EXPECT_EQ(QorLA(&record_, 2, address.data()), kErrBadReply);
  EXPECT_EQ(address[6], 0xFE) << "untouched";
  EXPECT_EQ(QorLA(&record_, 7, address.data()), -41);

  std::array<std::uint8_t, 3> bytes{};
  // The frame carries only the low bytes of 0x102 and 0x201 ("0201"), and three bytes are read
  // back.
  EXPECT_EQ(QorMH00New(&record_, 3, 0x102, 0x201, 3, bytes.data()), 0);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 3>{0x40, 2, 3}));
  // The reply holds two bytes, so asking for three is rejected, while asking for two is accepted.
  EXPECT_EQ(QorMH06(&record_, 4, 0xF0, 3, bytes.data()), kErrBadReply);
  EXPECT_EQ(QorMH06(&record_, 4, 0xF0, 2, bytes.data()), 0);
  EXPECT_EQ(bytes[1], 0xF1);
  std::array<std::uint8_t, 5> four{};
  EXPECT_EQ(QorMH08(&record_, 5, 2, 5, four.data()), 0);
  // Four bytes for the range 2 to 5, and the fifth slot keeps its 0.
  EXPECT_EQ(four, (std::array<std::uint8_t, 5>{2, 3, 4, 5, 0}));
  // A reversed range (5 to 2) reads no bytes and still succeeds.
  EXPECT_EQ(QorMH08(&record_, 6, 5, 2, four.data()), 0) << "no bytes to take";

  char text[kReplyReadSize];
  // Filling the buffer with 'x' shows that QorHLA writes the terminator after the copied reply
  // text.
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(QorHLA(&record_, 170, text), 0);
  // HLA copies the whole reply text, head included, into the caller's buffer.
  EXPECT_STREQ(text, stored("$LA00" "11").c_str());
  EXPECT_EQ(frame_texts().back(), "%AA#LA");
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, kManager));
}

TEST_F(NetworkCommandTest, LinkInformationGoesIntoTheValueList) {
  start({
      {"10", "%01#390707", stored("$39" "07" "0A" "0B" "0C"), 0},
      {"10", "%02#390101", stored("$39" "01" "0A"), 0},
  });
  std::vector<std::int32_t> list = {8, 2, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(qor_link_info_read(&record_, 1, 7, list.data()), 0);
  // The three values 0xA, 0xB and 0xC go into slots 2 to 4, and the fill index moves to 5.
  EXPECT_EQ(list, (std::vector<std::int32_t>{8, 5, 0xA, 0xB, 0xC, 0, 0, 0}));
  // Capacity 4 from fill index 2: two values, then full.
  std::vector<std::int32_t> small = {4, 2, 0, 0, -9};
  EXPECT_EQ(qor_link_info_read(&record_, 1, 7, small.data()), kErrBadArgument);
  // Storing stops at capacity: the element past it keeps -9, and the call returns kErrBadArgument
  // with the fill index as shown.
  EXPECT_EQ(small, (std::vector<std::int32_t>{4, 3, 0xA, 0xB, -9}));
  EXPECT_EQ(qor_link_info_read(&record_, 2, 1, list.data()), kErrBadReply);
  // "$39" "01" "0A" carries one value where three are expected, so nothing is stored.
  EXPECT_EQ(list[1], 5) << "a short reply stores nothing";
  // A list whose fill index is outside its value slots: nothing is sent.
  const std::size_t sent = frames().size();
  std::vector<std::int32_t> bad = {8, 1, 0, 0, 0, 0, 0, 0};
  // Fill index 1 lies before the first value slot.
  EXPECT_EQ(qor_link_info_read(&record_, 1, 7, bad.data()), kErrBadArgument);
  EXPECT_EQ(qor_link_info_read(&record_, 1, 7, nullptr), kErrBadArgument);
  EXPECT_EQ(frames().size(), sent);
}

TEST_F(NetworkCommandTest, ExtendedLinkInformationIsReadOverEveryPart) {
  // A part ending in "**&\r" has more parts after it, and the read asks for each one with "%01&".
  // The "B03" entry continues with "04" in the next part.
  start({
      {"10", "%01#EX003400", "$EX003400" "03" "0A" "A0102" "B03**&\r", 0},
      {"10", "%01&", "04" "C0506**&\r", 0},
      {"10", "%01&", stored(""), 0},
      {"10", "%02#EX003400", "$EX003400" "03" "00" "A0102" "B0304" "C0506**&\r", 0},
      {"10", "%02#RCC", stored("$RC0000"), 0},
      {"10", "%03#EX003400", stored("$EX003407" "01" "00" "A0102"), 0},
      {"10", "%04#EX003400", "$EX003400" "02" "00" "A0102**&\r", 0},
      {"10", "%04&", stored("$EX003400" "B03"), 0},
  });
  std::vector<std::int32_t> list(16, 0);
  list[0] = 16;
  list[1] = 5;
  EXPECT_EQ(qor_link_info_readex(&record_, 1, 0, list.data()), 0);
  // Slots 2 to 4 take the head's sub-code 0, count 3 and the value 0xA. From the fill index 5 come
  // the entries, each a letter value and two numbers.
  EXPECT_EQ(list, (std::vector<std::int32_t>{16, 14, 0, 3, 0xA, 0xA, 1, 2, 0xB, 3, 4, 0xC, 5, 6,
                                             0, 0}));
  // Three frames: the command and two requests for further parts, the last answered with an empty
  // body.
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%01#EX003400", "%01&", "%01&"}));
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, kManager));

  // A first part that answers another sub-code, and a later part that is
  // the first of some answer: neither is taken.
  std::vector<std::int32_t> other(16, 0);
  other[0] = 16;
  other[1] = 5;
  EXPECT_EQ(qor_link_info_readex(&record_, 3, 0, other.data()), kErrBadReply);
  EXPECT_EQ(other[1], 5);
  // The second part arrives carrying a first part's head, "$EX003400", so it is rejected after
  // "%04&" was sent.
  EXPECT_EQ(qor_link_info_readex(&record_, 4, 0, other.data()), kErrBadReply);
  EXPECT_EQ(frame_texts().back(), "%04&");

  // A list that fills up while the unit holds more parts: the unit's
  // answer is ended before the next command.
  std::vector<std::int32_t> seven = {7, 5, 0, 0, 0, 0, 0};
  EXPECT_EQ(qor_link_info_readex(&record_, 2, 0, seven.data()), kErrBadArgument);
  // The head fills slots 2 to 4, and one entry's value and first number fill slots 5 and 6, which
  // fills the list.
  EXPECT_EQ(seven, (std::vector<std::int32_t>{7, 6, 0, 3, 0, 0xA, 1}));
  // Because the unit still held parts, the read sends this frame to end its answer before
  // returning.
  EXPECT_EQ(frame_texts().back(), "%02#RCCR00000000");

  // Lists the read cannot fill: nothing is sent.
  const std::size_t sent = frames().size();
  std::vector<std::int32_t> low_fill = {16, 4, 0, 0};
  // Fill index 4 lies inside the head's slots, so the call is refused.
  EXPECT_EQ(qor_link_info_readex(&record_, 1, 0, low_fill.data()), kErrBadArgument);
  std::vector<std::int32_t> six = {6, 5, 0, 0, 0, 0};
  // Capacity 6 is refused here, where capacity 7 was accepted above.
  EXPECT_EQ(qor_link_info_readex(&record_, 1, 0, six.data()), kErrBadArgument);
  EXPECT_EQ(frames().size(), sent);
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

TEST_F(NetworkCommandTest, NetworkTablesAreDecodedIntoTheCallersEntries) {
  start({
      {"10", "%AA#34", stored("$34" "04" "5A" "001" "802" "21F" "003"), 0},
      {"10", "%01#34", stored("$34" "00" "01"), 0},
      {"10", "%02#34", stored("!41"), 0},
      {"10", "%03#EX003400", stored("$EX003400" "02" "33" "08501" "80002"), 0},
      {"10", "%04#EX003407", stored("$EX003407" "02" "33" "08501" "80002"), 0},
      {"10", "%05#34", "$34" "02" "00" "001**&\r", 0},
  });
  NetworkTableEntry entries[4];
  // 0x77 and 0x7777 presets show the fields a decoder leaves untouched.
  for (NetworkTableEntry& e : entries) e = {0x77, 0x77, 0x7777, 0x7777};
  std::uint16_t count = 99;
  std::int16_t header = 99;
  EXPECT_EQ(Qor34(&record_, 170, entries, &count, &header), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(header, 0x5A);
  const std::array<int, 4> sequences = {1, 0, 2, 3};
  // The kind-8 entry keeps its preset second field, as the index did in the route read.
  const std::array<int, 4> seconds = {1, 0x7777, 1, 2};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].sequence, sequences[i]) << i;
    EXPECT_EQ(entries[i].second, seconds[i]) << i;
  }
  EXPECT_EQ(entries[2].value, 0x1F);
  // "$34" "00" "01": no entries, and header 1.
  EXPECT_EQ(Qor34(&record_, 1, entries, &count, &header), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(header, 1);
  entries[0].value = 0x4444;
  // A refusal sets count and header to 0 and writes no entry.
  EXPECT_EQ(Qor34(&record_, 2, entries, &count, &header), -41);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(header, 0);
  EXPECT_EQ(entries[0].value, 0x4444) << "entries untouched on an error";

  std::int16_t first = 99;
  std::int16_t second = 99;
  EXPECT_EQ(QorEx34(&record_, 3, &first, &count, &second, entries), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(second, 0x33);
  // The five-character entry "08501" keeps 0x85 whole in the plain extended read.
  EXPECT_EQ(entries[0].second, 0x85) << "the plain extended read keeps bit 7";
  std::uint8_t flags[2] = {9, 9};
  // The _02 variant asks for sub-code 7 and splits 0x85 into flag 1 and second field 5. The entry
  // "80002" gives flag 0 and sequence 0.
  EXPECT_EQ(QorEx34_02(&record_, 4, 7, &first, &count, &second, flags, entries), 0);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(entries[0].second, 5);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(entries[1].sequence, 0);
  // A table in parts is not one frame's: more parts follow.
  EXPECT_EQ(Qor34(&record_, 5, entries, &count, &header), kMoreFrames);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

}  // namespace
