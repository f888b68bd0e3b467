// Commands to every station (station 255, "FF") through the manager
// program to the simulated PLC on a pseudo-terminal. Nobody answers such
// a frame, so no command may end with 0 and the answer an earlier request
// left in its task's reply area: each row first runs a request that
// leaves a good answer there (a read of DT700, or the same command to
// station 1), then its command to every station, and looks at what it
// returns, what the stations heard and what the reply area holds. On a
// network-H board, whose requests name the station by number, a write to
// every station reaches each station.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "line_world.h"
#include "plccmd/plccmd.h"
#include "plclink/plclink.h"
#include "plcsim/simulator.h"
#include "testsupport/wait.h"

namespace {

using namespace plclink;
using e2e_test::EndToEndTest;

constexpr std::int16_t kStation = 1;
constexpr std::int16_t kEveryStation = 255;
constexpr std::int16_t kNoBank = -1;

// Four characters a word, low byte first, as frames carry words.
std::string words_text(const std::vector<std::int16_t>& words, std::size_t from, std::size_t n) {
  std::string text;
  char word[5];
  for (std::size_t i = from; i < from + n; ++i) {
    const auto value = static_cast<std::uint16_t>(words[i]);
    std::snprintf(word, sizeof word, "%02X%02X", value & 0xFFu, value >> 8);
    text += word;
  }
  return text;
}

std::vector<std::int16_t> ramp(int count, int from) {
  std::vector<std::int16_t> words;
  for (int i = 0; i < count; ++i) words.push_back(static_cast<std::int16_t>(from + i));
  return words;
}

class EveryStationE2eTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    // Station 1 takes the long frames of the unit commands and answers
    // the status text read.
    plcsim::StationStatus status = sim_.model().status(kStation);
    status.extended_commands = true;
    status.other_status[10] = "UNIT-A";
    sim_.model().set_status(kStation, status);
    sim_.model().edit_memory(kStation, [](plcsim::StationMemory& memory) {
      memory.data_3d00 = {0x0100, 0x0200, 0x0300};
    });
  }
};

TEST_F(EveryStationE2eTest, NoCommandTakesTheAnswerOfTheRequestBefore) {
  std::array<std::int16_t, 1> dt700{};
  const auto read_dt700 = [&](OpenRecord& r) {
    return QorWrdRead(&r, kStation, kDeviceDT, 700, kNoBank, 1, dt700.data());
  };
  const std::vector<std::int16_t> range = ramp(30, 0x0100);
  const std::vector<std::int16_t> area = ramp(40, 0x3C00);
  std::vector<std::int16_t> area_read(40);
  std::int16_t count = 0;
  char text[64] = {};
  std::int16_t w1 = 0, w2 = 0, w3 = 0;
  std::array<unsigned char, 8> bytes{};
  const std::array<unsigned char, 4> data = {0xDE, 0xAD, 0xBE, 0xEF};
  std::int32_t read = 0, next = 0, sent = 0;
  unsigned char s1 = 0, s5 = 0, s6 = 0;
  std::int16_t s2 = 0;
  std::int32_t s3 = 0, s4 = 0;
  std::array<char, 4> unit_bytes{};
  char reply[kReplyReadSize] = {};
  const std::int32_t no_stations[] = {2, 2};

  struct Case {
    const char* name;
    std::function<int(OpenRecord&, std::int16_t station)> command;
    // What runs first and leaves a good answer in the reply area: the same
    // command to station 1 where only its own answer would pass, else a
    // read of DT700.
    bool same_command_first;
    int result;
    std::vector<std::string> frames;  // what the stations heard of the command
  };
  const Case cases[] = {
      // Commands that only set something: the send's result.
      {"configuration setting",
       [](OpenRecord& r, std::int16_t s) { return QorCG00(&r, s, 0x12, 0x345678); }, false, kOk,
       {"%FF#CG0012345678"}},
      {"configuration range, two frames",
       [&](OpenRecord& r, std::int16_t s) {
         return QorCG09(&r, s, 0x0102, 0x10, 30, range.data());
       },
       false, kOk,
       {"%FF#CG09" "0201" "000010" "00001E" + words_text(range, 0, 22) + "&",
        "%FF" + words_text(range, 22, 8)}},
      {"configuration area, two frames",
       [&](OpenRecord& r, std::int16_t s) { return QorCG110(&r, s, 40, area.data()); }, false, kOk,
       {"%FF#CG110" + words_text(area, 0, 26) + "&", "%FF" + words_text(area, 26, 14)}},
      {"unit FW", [](OpenRecord& r, std::int16_t s) { return QorETFW(&r, s); }, false, kOk,
       {"<FF#FW"}},
      {"a caller's own frame",
       [&](OpenRecord& r, std::int16_t) { return QorSendRec(&r, 0, "%FF#WCSR00001**\r", reply); },
       false, kOk, {"%FF#WCSR00001"}},
      // Commands whose result is data from the answer: no reply (-10099).
      {"status text", [&](OpenRecord& r, std::int16_t s) { return QorExRT10(&r, s, text); }, true,
       kErrBadReply, {"%FF#EX00RT10"}},
      {"3D00 words", [&](OpenRecord& r, std::int16_t s) { return Qor3D00(&r, s, &w1, &w2, &w3); },
       true, kErrBadReply, {"%FF#3D00"}},
      {"unit memory read",
       [&](OpenRecord& r, std::int16_t s) {
         return QorETRD(&r, s, 1, 0x20, 8, bytes.data(), &read, &next);
       },
       true, kErrBadReply, {"<FF#ETRDM000020"}},
      {"unit status",
       [&](OpenRecord& r, std::int16_t s) {
         return QorETRT(&r, s, &s1, &s2, &s3, &s4, nullptr, nullptr, &s5, &s6, nullptr, nullptr);
       },
       true, kErrBadReply, {"<FF#ETRT"}},
      {"unit memory write",
       [&](OpenRecord& r, std::int16_t s) {
         return QorETWD(&r, s, 0, 0x100, 4, data.data(), &sent, &next);
       },
       true, kErrBadReply, {"<FF#ETWDB000100000004DEADBEEF"}},
      {"configuration area read",
       [&](OpenRecord& r, std::int16_t s) { return QorCG100(&r, s, 40, area_read.data(), &count); },
       true, kErrBadReply, {"%FF#CG100"}},
      {"unit data read",
       [&](OpenRecord& r, std::int16_t s) { return QorETRDFull(&r, s, 0, 4, unit_bytes.data()); },
       true, kErrBadReply, {"<FF#ETRDB000000"}},
      {"unit data write",
       [&](OpenRecord& r, std::int16_t s) { return QorETWDFull(&r, s, 0, 4, data.data()); }, true,
       kErrBadReply, {"<FF#ETWDB000000000004DEADBEEF"}},
      // Last: the route stays the task's.
      {"route",
       [&](OpenRecord& r, std::int16_t s) { return QorLC(&r, s, 0, 0, 0, 0, 0, no_stations); },
       false, kOk, {"%FF#LC0000000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.same_command_first ? c.command(record_, kStation) : read_dt700(record_), kOk);
    char area_before[kReplyReadSize] = {};
    QorInterGetData(record_.task_number, sizeof area_before, area_before);
    ASSERT_NE(area_before[0], '\0') << "an answer is left in the reply area";

    const std::size_t heard_before = requests().size();
    EXPECT_EQ(c.command(record_, kEveryStation), c.result);
    // The frames are written when the command returns; the simulator
    // reads them on its own thread.
    EXPECT_TRUE(testsupport::eventually(
        [&] { return requests().size() >= heard_before + c.frames.size(); }));
    const std::vector<std::string> heard = requests();
    EXPECT_EQ(std::vector<std::string>(heard.begin() + static_cast<std::ptrdiff_t>(heard_before),
                                       heard.end()),
              c.frames);
    char area_after[kReplyReadSize] = {};
    QorInterGetData(record_.task_number, sizeof area_after, area_after);
    EXPECT_EQ(area_after[0], '\0') << "the reply area after a frame nobody answers";
  }
  EXPECT_EQ(reply[0], '\0') << "a caller's buffer gets an empty reply";
}

// The caller's task on network-H board 0, which is the simulator's board
// front end on a Unix socket of the test's own.
class EveryStationBoardE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(world_.start(1)); }
  e2e_test::LineWorld world_{e2e_test::Line::board};
};

// The board request of a frame to every station names station 255: every
// station of the PLC takes the write, and each reads the value back.
TEST_F(EveryStationBoardE2eTest, AWriteToEveryStationReachesEachStation) {
  OpenRecord& task = world_.task(1);
  char reply[kReplyReadSize];
  std::memset(reply, 'x', sizeof reply);
  EXPECT_EQ(QorSendRec(&task, 0, "%FF#WDD0070000700" "3412**\r", reply), kOk);
  EXPECT_EQ(reply[0], '\0') << "nobody answers";
  for (const std::int16_t station : {1, 2}) {
    SCOPED_TRACE(station);
    std::int16_t word = 0;
    EXPECT_EQ(QorWrdRead(&task, station, kDeviceDT, 700, kNoBank, 1, &word), kOk);
    EXPECT_EQ(word, 0x1234);
  }
  std::vector<std::string> writes;
  for (const std::string& frame : world_.frames_of("WD")) writes.push_back(frame.substr(0, 21));
  EXPECT_EQ(writes, std::vector<std::string>{"%FF#WDD00700007003412"});
}

}  // namespace
