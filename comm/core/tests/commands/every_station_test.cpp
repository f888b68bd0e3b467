// Frames to every station ("FF") against the stand-in manager, which
// stores a reply for them as the reply area an earlier request left would
// hold it: nobody answers such a frame, so no command may take what the
// area holds for its own answer. Commands that only set something end with
// the send's result; those whose result is data from an answer end with
// -10099 (no reply) and leave their outputs as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "command_fixture.h"
#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "plclink/plclink.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;
using testsupport::ScriptRule;

constexpr int kEveryStation = 255;

TEST(ToEveryStation, OnlyTheStationTextAfterTheStartCharacterCounts) {
  struct Case {
    const char* frame;
    bool every_station;
  };
  const Case cases[] = {
      {"%FF#WCSR00001", true}, {"<FF#ETRT", true},      {"%FF&", true},
      {"%FF", true},           {"%01#RDD0070000700", false}, {"%EE#RT", false},
      {"FF#WCSR00001", false}, {"$FF", false},          {"!FF", false},
      {"%F", false},           {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(addressed_to_every_station(c.frame), c.every_station) << c.frame;
  }
}

class ToEveryStationTest : public ScriptedManagerTest {};

TEST_F(ToEveryStationTest, CommandsTakeNoEarlierAnswerForTheirOwn) {
  // What taking the area's reply would give: -41 to the commands that set
  // something, a good answer with data to the reads.
  const std::string refused = stored("!41");
  const std::int32_t empty_list[] = {2, 2};
  const std::int16_t values[] = {1, 2};
  const unsigned char data[] = {0x01, 0xAB};
  char reply[kReplyReadSize];
  std::memset(reply, 'x', sizeof reply);

  // Outputs, each holding a value no answer below would give it.
  char text[32] = "before";
  std::int16_t w1 = -1, w2 = -1, w3 = -1;
  std::int16_t count = 2, h1 = -1;
  std::int32_t h2 = -1, h3 = -1;
  CgEntry entries[2] = {};
  CgEntry record{0x0102, -1, -1, -1, -1};
  std::int16_t a = -1, c = -1;
  char b = 'b', d = 'd', e = 'e';
  std::uint32_t n = 2;
  std::int16_t range[2] = {-1, -1};
  unsigned char buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  std::int32_t read = -1, value = -1, sent = -1, written_value = -1;
  unsigned char s1 = 0xEE, s5 = 0xEE, s6 = 0xEE;
  std::int16_t s2 = -1;
  std::int32_t s3 = -1, s4 = -1;

  run_frame_cases({
      // Commands that only set something.
      {"CG00", [](OpenRecord& o) { return QorCG00(&o, kEveryStation, 0x12, 0x345678); },
       "%FF#CG0012345678", REQ_TEXT, refused, kOk},
      {"CG03", [](OpenRecord& o) { return QorCG03(&o, kEveryStation, 0x0102, 0x0304); },
       "%FF#CG03" "0201" "0403", REQ_TEXT, refused, kOk},
      {"CG05", [](OpenRecord& o) { return QorCG05(&o, kEveryStation, 7); }, "%FF#CG05" "0700",
       REQ_TEXT, refused, kOk},
      {"CG09", [&](OpenRecord& o) { return QorCG09(&o, kEveryStation, 0x0102, 0x10, 2, values); },
       "%FF#CG09" "0201" "000010" "000002" "0100" "0200", REQ_TEXT, refused, kOk},
      {"FW", [](OpenRecord& o) { return QorETFW(&o, kEveryStation); }, "<FF#FW", REQ_TEXT, refused,
       kOk},
      {"a caller's own frame",
       [&](OpenRecord& o) { return QorSendRec(&o, 0, "%FF#WCSR00001**\r", reply); },
       "%FF#WCSR00001", REQ_TEXT, refused, kOk},
      // Reads: the answer that would pass is an earlier read's.
      {"EX00RT10", [&](OpenRecord& o) { return QorExRT10(&o, kEveryStation, text); },
       "%FF#EX00RT10", REQ_TEXT, stored("$EX00RT10UNIT-A"), kErrBadReply},
      {"3D00", [&](OpenRecord& o) { return Qor3D00(&o, kEveryStation, &w1, &w2, &w3); },
       "%FF#3D00", REQ_TEXT, stored("$3D00" "0100" "0200" "0300"), kErrBadReply},
      {"CG020",
       [&](OpenRecord& o) {
         return QorCG020(&o, kEveryStation, &count, &h1, &h2, &h3, entries);
       },
       "%FF#CG020", REQ_TEXT,
       stored("$CG020" "0100" "0B0A" "123456" "0000FF" "0100" "0001" "00ABCD" "000002" "000003"),
       kErrBadReply},
      {"CG021", [&](OpenRecord& o) { return QorCG021(&o, kEveryStation, &record); },
       "%FF#CG021" "0201", REQ_TEXT, stored("$CG021" "0201" "0403" "00000A" "0000FF" "100000"),
       kErrBadReply},
      {"CG022", [&](OpenRecord& o) { return QorCG022(&o, kEveryStation, &a, &b, &c, &d, &e); },
       "%FF#CG022", REQ_TEXT, stored("$CG022" "AB" "7F" "00" "1234" "0A" "FF"), kErrBadReply},
      {"CG0D", [&](OpenRecord& o) { return QorCG0D(&o, kEveryStation, 0x0102, 0x10, &n, range); },
       "%FF#CG0D" "0201" "000010" "000002", REQ_TEXT, stored("$CG0D000002" "0100" "0200"),
       kErrBadReply},
      {"ETRD",
       [&](OpenRecord& o) {
         return QorETRD(&o, kEveryStation, 1, 0x1000, 4, buffer, &read, &value);
       },
       "<FF#ETRDM001000", REQ_TEXT, stored("$ETRD001200" "00112233"), kErrBadReply},
      {"ETRT",
       [&](OpenRecord& o) {
         return QorETRT(&o, kEveryStation, &s1, &s2, &s3, &s4, nullptr, nullptr, &s5, &s6, nullptr,
                        nullptr);
       },
       "<FF#ETRT", REQ_TEXT,
       stored("$ETRT" "3" "12AB" "000100" "FFFFFF" "000000000000" "7F" "80"), kErrBadReply},
      // A write whose answer says where the unit wants the next bytes.
      {"ETWD",
       [&](OpenRecord& o) {
         return QorETWD(&o, kEveryStation, 1, 0x20, 2, data, &sent, &written_value);
       },
       "<FF#ETWDM000020000002" "01AB", REQ_TEXT, stored("$ETWD000022"), kErrBadReply},
      // Routes last: they stay the task's route.
      {"LC", [&](OpenRecord& o) { return QorLC(&o, kEveryStation, 0, 0, 0, 0, 0, empty_list); },
       "%FF#LC0000000000", REQ_ROUTE, refused, kOk},
      {"LC2",
       [](OpenRecord& o) { return QorLC2(&o, kEveryStation, 1, 2, 3, 0, 0, nullptr, nullptr); },
       "%FF#LC01020300" "00", REQ_ROUTE, refused, kOk},
  });
  EXPECT_EQ(std::string(reply, sizeof reply), std::string(sizeof reply, '\0'))
      << "a caller's buffer gets an empty reply";
  EXPECT_STREQ(text, "before");
  EXPECT_EQ(std::vector<std::int16_t>({w1, w2, w3}), std::vector<std::int16_t>(3, -1));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::vector<std::int32_t>({h1, h2, h3}), std::vector<std::int32_t>(3, -1));
  EXPECT_EQ(entries[0].first, 0);
  EXPECT_EQ(record.second, -1);
  EXPECT_EQ(record.value1, -1);
  EXPECT_EQ(std::vector<int>({a, b, c, d, e}), std::vector<int>({-1, 'b', -1, 'd', 'e'}));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::vector<std::int16_t>(range, range + 2), std::vector<std::int16_t>(2, -1));
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 4), std::vector<unsigned char>(4, 0xEE));
  EXPECT_EQ(std::vector<std::int32_t>({read, value, written_value}),
            std::vector<std::int32_t>(3, -1));
  EXPECT_EQ(sent, 2) << "what went out is told before the send";
  EXPECT_EQ(std::vector<int>({s1, s2, s3, s4, s5, s6}),
            std::vector<int>({0xEE, -1, -1, -1, 0xEE, 0xEE}));
}

// A write continued over frames goes on when the station asks for the next
// frame; to every station nobody asks, and every frame goes in turn.
TEST_F(ToEveryStationTest, AContinuedWriteSendsEveryFrame) {
  start({{std::to_string(REQ_TEXT), "", stored("!41"), 0}});
  std::vector<std::int16_t> values(30);
  std::string words;
  for (int i = 0; i < 30; ++i) {
    values[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(0x0100 + i);
    char word[5];
    std::snprintf(word, sizeof word, "%02X01", i);
    words += word;
  }
  EXPECT_EQ(QorCG09(&record_, kEveryStation, 0x0102, 0x10, 30, values.data()), kOk);
  // 22 values fit behind the command's head, 27 behind "%FF".
  const std::string head = "%FF#CG09" "0201" "000010" "00001E";
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{head + words.substr(0, 4 * 22) + "&",
                                                     "%FF" + words.substr(4 * 22)}));
}

// Reads on the template as the commands run them when they classify a
// reply before decoding it: one frame, one with the echo checked, or the
// first part of an answer in parts. For a frame to every station the reply
// area holds an earlier request's good answer, and the request still holds
// the frame's own text; neither is a reply. Each read ends -10099 with an
// empty reply, no decoder sees a part, and no next part is asked for.
TEST_F(ToEveryStationTest, TemplateReadsTakeNeitherTheAreaNorTheirOwnFrameForAReply) {
  enum class Read { classified, echo_checked, in_parts };
  struct Case {
    const char* name;
    const char* frame;
    std::string area;  // what the reply area holds
    Read read;
  };
  const Case cases[] = {
      {"registers", "%FF#RDD0070000700", stored("$RD3300"), Read::classified},
      {"contacts, long frame", "<FF#RCSR0001", stored("$RC1"), Read::classified},
      {"status text", "%FF#EX00RT10", stored("$EX00RT10UNIT-A"), Read::echo_checked},
      {"registers in parts", "%FF#RDD0000000040", "$RD0100**&\r", Read::in_parts},
      {"next part", "%FF&", stored("0200"), Read::classified},
  };
  std::vector<ScriptRule> rules;
  for (const Case& c : cases) rules.push_back({std::to_string(REQ_TEXT), c.frame, c.area, 0});
  start(rules);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskCommand command(record_);
    ASSERT_EQ(command.status(), kOk);
    command.new_request(kEveryStation);
    ASSERT_TRUE(command.format_frame("%s", c.frame));
    if (c.read == Read::in_parts) ASSERT_EQ(command.lock_transaction(), kOk);
    ASSERT_EQ(command.send(REQ_TEXT, c.read == Read::in_parts ? 0 : 1), kOk);
    std::vector<std::string> decoded;
    auto decode = [&](std::string_view part) {
      decoded.emplace_back(part);
      return kOk;
    };
    int result = kOk;
    switch (c.read) {
      case Read::classified: result = command.classify_reply(); break;
      case Read::echo_checked: result = classify_echoed_response(command, "EX00RT10"); break;
      case Read::in_parts:
        take_part(command, decode);
        result = fetch_further_parts(command, kEveryStation, decode, [] {}, kStartNormal, 0,
                                     StationNames::with_broadcast);
        break;
    }
    EXPECT_EQ(result, kErrBadReply);
    EXPECT_EQ(command.result(), kErrBadReply);
    EXPECT_EQ(command.data(), std::string_view()) << "the reply";
    EXPECT_TRUE(decoded.empty()) << "decoded: " << decoded.front();
  }
  std::vector<std::string> sent;
  for (const Case& c : cases) sent.emplace_back(c.frame);
  EXPECT_EQ(frame_texts(), sent) << "one frame each";
}

// The exported classifier reads no reply for a frame to every station
// either: its caller built and sent the record itself.
TEST_F(ToEveryStationTest, GetResponseReadsNoReplyForAFrameToEveryStation) {
  start({});
  QorInterSetData(record_.task_number, 10, "$RD330016");
  RequestRecord request{};
  request.task_number = record_.task_number;
  std::strcpy(request.data, "%FF#WCSR00001");
  EXPECT_EQ(QorGetResponse(&request), kErrBadReply);
  EXPECT_EQ(request.result, kErrBadReply);
  EXPECT_STREQ(request.data, "");
  std::strcpy(request.data, "%01#RDD0070000700");
  EXPECT_EQ(QorGetResponse(&request), kOk);
  EXPECT_STREQ(request.data, "$RD330016");
}

}  // namespace
