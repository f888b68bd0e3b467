/*
 * Drives a Channel bound to a PlcModel, a FaultScript and a FrameLog with framed text as the PC
 * sends it, and checks the bytes that come back. The tests cover station addressing and broadcast,
 * multi-part answers fetched with "&" continuation requests, repeat requests, requests sent in
 * continued parts, the Ethernet header wrapping, scripted faults and how they pick replies, and
 * the log. The last test checks split_answer on its own. Each fixture holds a single channel, so
 * an answer left open by one call carries over to later calls in the same test. pc_frame and
 * pc_accepts_check_code do the PC's side of framing and checking.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc_side.h"
#include "plcsim/channel.h"
#include "plcsim/check_code.h"
#include "plcsim/command_engine.h"
#include "plcsim/ether_framing.h"

namespace plcsim {
namespace {

using plcsim_test::pc_accepts_check_code;
using plcsim_test::pc_frame;
using plcsim_test::part_data;
using plcsim_test::stored;

class ChannelTest : public ::testing::Test {
 protected:
  // Sends a frame text as the PC frames it; returns the bytes sent back.
  std::string ask(std::string_view text) { return channel.handle(pc_frame(text)).wire; }
  // ask_raw passes the frame unchanged, so a test can send wrong or "**" check codes, missing
  // parts or over-long text that pc_frame would not build.
  std::string ask_raw(std::string_view frame) { return channel.handle(frame).wire; }

  PlcModel model;
  FaultScript faults;
  FrameLog log;
  // The last argument is the channel number; the log test expects it in every entry.
  Channel channel{model, faults, log, 1};
};

TEST_F(ChannelTest, AnswersEchoTheStationAndOnlyPresentStationsAnswer) {
  // Station 5 is made absent and station 2 loses extended commands. Station 3 becomes the line's
  // own station, holding DT0 = 0x0042, which reads back as "4200", low byte first.
  model.set_station_present(5, false);
  StationStatus old_plc;
  old_plc.extended_commands = false;
  model.set_status(2, old_plc);
  model.set_line_station(3);
  model.set_word(3, Area::DT, 0, 0x0042);

  struct Row {
    std::string frame;
    std::string_view expected_start;  // empty: no answer at all
  };
  // Stations 01 to 64 answer while present; 00, 65 and FF stay silent. A lower-case command gets
  // the same code as the unknown "ZZ".
  const Row rows[] = {
      {pc_frame("%01#RT"), "%01$RT"},
      {pc_frame("%EE#RDD0000000000"), "%EE$RD4200"},  // EE is the line's own station (3)
      {pc_frame("%03#RDD0000000000"), "%03$RD4200"},
      {pc_frame("%64#RT"), "%64$RT"},
      {pc_frame("%05#RT"), ""},                       // not present
      {pc_frame("%65#RT"), ""},
      {pc_frame("%00#RT"), ""},
      {pc_frame("%AA#RDD0000000000"), "%AA$RD4200"},  // AA, the line's unit, too
      {pc_frame("%FF#RT"), ""},                       // broadcast: nobody answers
      {pc_frame("<01#RT"), "<01$RT"},
      {pc_frame("<02#RT"), ""},                       // no long frames on an old PLC
      {pc_frame("%02#RT"), "%02$RT"},
      {"%01#RT**\r", "%01$RT"},
      {"%01#RT02\r", "%01!40"},                       // wrong check code
      {"%01#rt" + std::string("**\r"), "%01!42"},
      {"%01X\r", "%01!41"},
      {pc_frame("%01#ZZ"), "%01!42"},
      {pc_frame("%01&"), "%01!43"},                   // nothing to continue
      {pc_frame("%01" + std::string(120, '0')), "%01!41"},  // longer than a frame
  };
  for (const auto& r : rows) {
    std::string reply = ask_raw(r.frame);
    if (r.expected_start.empty()) {
      EXPECT_EQ(reply, "") << r.frame;
      continue;
    }
    // Only the start is compared, because the check code changes with the content. Every answer
    // must still carry a code the PC accepts and end in CR.
    EXPECT_EQ(reply.substr(0, r.expected_start.size()), r.expected_start) << r.frame;
    EXPECT_TRUE(pc_accepts_check_code(reply)) << reply;
    EXPECT_EQ(reply.back(), '\r');
  }
}

TEST_F(ChannelTest, BroadcastWritesReachEveryPresentStationWithoutAnswer) {
  model.set_station_present(9, false);
  // "0500" is DT0 = 5, low byte first, and WCSR00011 sets contact R1. Neither broadcast is
  // answered, yet every present station sampled (1, 2, 17, 64) takes both writes, while absent
  // station 9 keeps DT0 at zero.
  EXPECT_EQ(ask("%FF#WDD0000000000" "0500"), "");
  EXPECT_EQ(ask("%FF#WCSR00011"), "");
  for (int s : {1, 2, 17, 64}) {
    EXPECT_EQ(model.word(s, Area::DT, 0), 5) << s;
    EXPECT_TRUE(model.contact(s, Area::R, 1)) << s;
  }
  EXPECT_EQ(model.word(9, Area::DT, 0), 0);
}

// Fetches a whole answer the way the PC does: the first part, then a
// next-frame request per "&" part. Returns the joined data.
struct Fetched {
  std::vector<std::string> parts;
  std::string data;
};

// Every part must pass the PC's check and fit within limit characters. echo_length is the length
// of the command's echo (2 for RD, 8 for EX003400) and is handed to part_data. A "&" request
// follows as long as the stored part holds "&\r".
Fetched fetch(ChannelTest& t, std::string_view station_prefix, std::string_view command,
              std::size_t echo_length, std::size_t limit,
              const std::function<std::string(std::string_view)>& ask) {
  Fetched f;
  std::string reply = ask(std::string(station_prefix) + "#" + std::string(command));
  // The 1000-round cap ends the loop even if the channel keeps answering with "&" forever.
  for (int guard = 0; guard < 1000; ++guard) {
    f.parts.push_back(reply);
    EXPECT_TRUE(pc_accepts_check_code(reply)) << reply;
    EXPECT_LE(reply.size(), limit) << reply;
    f.data += part_data(reply, echo_length);
    std::string s = stored(reply);
    if (s.find("&\r") == std::string::npos) break;
    reply = ask(std::string(station_prefix) + "&");
  }
  (void)t;
  return f;
}

TEST_F(ChannelTest, LongAnswersComeInContinuedParts) {
  std::string expected;
  // DTn holds 7n for n from 0 to 599, so expected is 2400 characters, and any slice of it checks
  // both order and content.
  for (int i = 0; i < 600; ++i) {
    model.set_word(1, Area::DT, i, static_cast<std::uint16_t>(i * 7));
    expected += word_to_text(static_cast<std::uint16_t>(i * 7));
  }
  auto asker = [this](std::string_view t) { return ask(t); };

  // 27 words fit one normal frame (6 + 108 + 3 characters); 28 do not.
  auto one = fetch(*this, "%01", "RDD0000000026", 2, 118, asker);
  EXPECT_EQ(one.parts.size(), 1u);
  EXPECT_EQ(one.data, expected.substr(0, 27 * 4));
  // 28 words need 6 + 112 + 3 = 121 characters, over the 118 limit, so this answer splits into two
  // parts.
  auto two = fetch(*this, "%01", "RDD0000000027", 2, 118, asker);
  EXPECT_EQ(two.parts.size(), 2u);
  EXPECT_EQ(two.data, expected.substr(0, 28 * 4));

  auto many = fetch(*this, "%01", "RDD0000000099", 2, 118, asker);
  EXPECT_GT(many.parts.size(), 3u);
  EXPECT_EQ(many.data, expected.substr(0, 100 * 4));
  // Only the first part starts with "$RD"; continuation parts carry bare data, and every part ends
  // on a four-character word boundary.
  for (std::size_t i = 0; i < many.parts.size(); ++i) {
    bool first = i == 0;
    EXPECT_EQ(stored(many.parts[i]).substr(0, 3) == "$RD", first) << many.parts[i];
    EXPECT_EQ(part_data(many.parts[i], 2).size() % 4, 0u) << "words stay whole";
  }

  // Long frames: 506 words in one frame, 600 in two.
  auto long_one = fetch(*this, "<01", "RDD0000000505", 2, 2048, asker);
  EXPECT_EQ(long_one.parts.size(), 1u);
  EXPECT_EQ(long_one.data, expected.substr(0, 506 * 4));
  // "<EE" addresses the line's station. The continuation is asked for with "<EE&", and the second
  // part comes back with the same prefix.
  auto long_two = fetch(*this, "<EE", "RDD0000000599", 2, 2048, asker);
  EXPECT_EQ(long_two.parts.size(), 2u);
  EXPECT_EQ(long_two.data, expected);
  EXPECT_EQ(long_two.parts[1].substr(0, 3), "<EE");
}

TEST_F(ChannelTest, NetworkTableInPartsKeepsItsHeaderAndEntriesWhole) {
  NetworkTable table;
  table.header = 0x5A;
  std::string entries;
  // Entry text prints the fields in the order first, third, second. For i = 3, the unit {3, 3,
  // 0x83} becomes "38303".
  for (int i = 0; i < 40; ++i) {
    table.units.push_back({i % 10, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(0x80 + i)});
    char entry[8];
    std::snprintf(entry, sizeof entry, "%X%02X%02X", i % 10, 0x80 + i, i);
    entries += entry;
  }
  model.set_network_table(1, table);
  auto asker = [this](std::string_view t) { return ask(t); };
  auto answer = fetch(*this, "%01", "EX003400", 8, 118, asker);
  ASSERT_GT(answer.parts.size(), 1u);
  // The data starts "28" (hex for 40, the number of units) and the header 0x5A, followed by forty
  // five-character entries. That makes 204 characters, more than one 118-character frame holds.
  EXPECT_EQ(answer.data, "285A" + entries);
  // The four header characters travel in the first part, and no entry is split across parts.
  EXPECT_EQ((part_data(answer.parts[0], 8).size() - 4) % 5, 0u) << "the header goes first";
  for (std::size_t i = 1; i < answer.parts.size(); ++i) {
    EXPECT_EQ(part_data(answer.parts[i], 8).size() % 5, 0u) << "entries stay whole";
  }
}

TEST_F(ChannelTest, ANewCommandAbandonsAnOpenAnswer) {
  // A new command to station 1 drops its open multi-part answer, so a later "&" gets "!43". Open
  // answers for stations 1 and 2 are kept apart.
  std::string first = ask("%01#RDD0000000099");
  ASSERT_NE(stored(first).find("&\r"), std::string::npos);
  EXPECT_EQ(ask("%01#RT").substr(0, 6), "%01$RT");
  EXPECT_EQ(ask("%01&").substr(0, 6), "%01!43");
  // Stations keep their exchanges apart.
  ask("%01#RDD0000000099");
  ask("%02#RDD0000000099");
  EXPECT_EQ(ask("%01&").substr(0, 3), "%01");
  EXPECT_NE(ask("%02&").substr(3, 1), "!");
}

TEST_F(ChannelTest, RepeatRequestSendsTheLastPartAgainAndKeepsTheAnswerOpen) {
  // RQ resends the last reply byte for byte, including any "&", without moving the open answer on.
  // Before any reply has been sent it gets "!43".
  EXPECT_EQ(ask("%01#RQ").substr(0, 6), "%01!43") << "nothing sent yet";
  const std::string first = ask("%01#RDD0000000099");
  EXPECT_EQ(ask("%01#RQ"), first);
  const std::string second = ask("%01&");
  ASSERT_NE(second, first);
  // A spoilt part is asked for again, and comes unspoilt.
  EXPECT_EQ(ask("%01#RQ"), second);
  EXPECT_NE(ask("%01&").substr(3, 1), "!") << "the answer goes on after the repeats";
  EXPECT_EQ(ask("%02#RQ").substr(0, 6), "%02!43") << "each station its own";
}

TEST_F(ChannelTest, ContinuedRequestsAreAcknowledgedAndRunWhenComplete) {
  std::vector<std::string> words;
  for (int i = 0; i < 60; ++i) words.push_back(word_to_text(static_cast<std::uint16_t>(0x100 + i)));
  auto join = [&](int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += words[static_cast<std::size_t>(i)];
    return s;
  };
  // DT0 to DT59 (60 words, 240 characters) are sent in three frames of 20 words. The first two end
  // in "&" and get only a 7-character acknowledgement.
  std::string ack1 = ask("%01#WDD0000000059" + join(0, 20) + "&");
  std::string ack2 = ask("%01" + join(20, 40) + "&");
  // The acknowledgement: start, station, check code, "&", CR. The PC accepts
  // it (its fourth character is neither "$" nor "!") and reads "more to come".
  for (const auto& ack : {ack1, ack2}) {
    EXPECT_EQ(ack.size(), 7u) << ack;
    EXPECT_EQ(ack.substr(0, 3), "%01");
    EXPECT_EQ(ack.substr(5), "&\r");
    EXPECT_TRUE(pc_accepts_check_code(ack));
  }
  EXPECT_EQ(model.word(1, Area::DT, 0), 0) << "nothing runs before the last frame";
  std::string done = ask("%01" + join(40, 60));
  EXPECT_EQ(stored(done).substr(0, 3), "$WD");
  // The words are written only once the last frame arrives, each as 0x100 + i.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(model.word(1, Area::DT, i), 0x100 + i);

  // A continued request that never ends is refused, not held for ever.
  std::string reply = ask("%02#WDD0000000000&");
  std::string chunk(100, '0');
  for (int i = 0; i < 700 && reply.size() == 7; ++i) reply = ask("%02" + chunk + "&");
  EXPECT_EQ(reply.substr(0, 6), "%02!41");
}

TEST_F(ChannelTest, EthernetFramesAreAnsweredWithAHeader) {
  std::string frame = pc_frame("%01#RT");
  // The request header is built for this frame's length. Handing it to handle makes the reply come
  // wrapped in a 12-byte header.
  std::string header = ether_request_header(1, 0x40, frame.size());
  Outcome out = channel.handle(frame, header);
  ASSERT_GE(out.wire.size(), 12u);
  std::string reply_header = out.wire.substr(0, 12);
  std::string reply = out.wire.substr(12);
  // Byte 0 is 0x10 and bytes 2 and 3 hold the reply length, low byte first. Bytes 10 and 11 carry
  // back 0x40 and 1, the values given to ether_request_header.
  EXPECT_EQ(static_cast<unsigned char>(reply_header[0]), 0x10);
  EXPECT_EQ(static_cast<unsigned char>(reply_header[2]) | static_cast<unsigned char>(reply_header[3]) << 8,
            static_cast<int>(reply.size()));
  EXPECT_EQ(static_cast<unsigned char>(reply_header[10]), 0x40) << "back to the PC's station";
  EXPECT_EQ(static_cast<unsigned char>(reply_header[11]), 1);
  EXPECT_EQ(reply.substr(0, 6), "%01$RT");
  EXPECT_EQ(channel.handle(frame).wire.substr(0, 6), "%01$RT") << "a bare frame gets a bare answer";
}

// Holds a fault script line, a check of the spoilt outcome against the clean reply, and whether a
// write sent under the same fault still changes the model.
struct FaultRow {
  std::string_view script;
  std::function<void(const std::string& normal, const Outcome& out)> check;
  bool runs;  // whether the command still runs
};

TEST_F(ChannelTest, EachFaultSpoilsTheReplyAsScripted) {
  // A read whose normal reply has a letter in its check code, so that the
  // lower-case fault shows.
  const std::string command = "%01#RDD0000000000";
  std::string normal;
  // DT0 is raised from 1 until the check code (the two characters before CR) holds a letter;
  // without one, the lower-check row would match the clean reply.
  for (std::uint16_t value = 1;; ++value) {
    model.set_word(1, Area::DT, 0, value);
    normal = channel.handle(pc_frame(command)).wire;
    std::string code = normal.substr(normal.size() - 3, 2);
    if (std::isalpha(static_cast<unsigned char>(code[0])) ||
        std::isalpha(static_cast<unsigned char>(code[1]))) {
      break;
    }
  }
  // Writes DT1 = 7 ("0700", low byte first). The read covers only DT0, so the clean reply stays
  // the same.
  const std::string write = "%01#WDD0000100001" "0700";

  const FaultRow rows[] = {
      {"no-answer", [](const std::string&, const Outcome& o) { EXPECT_EQ(o.wire, ""); EXPECT_FALSE(o.close); }, false},
      {"close", [](const std::string&, const Outcome& o) { EXPECT_EQ(o.wire, ""); EXPECT_TRUE(o.close); }, false},
      {"delay=250", [](const std::string& n, const Outcome& o) { EXPECT_EQ(o.wire, n); EXPECT_EQ(o.delay_ms, 250u); }, true},
      {"wrong-check", [](const std::string& n, const Outcome& o) {
         // wrong-check keeps the length and all text before the code, and swaps in two valid hex
         // digits that fail the PC's check.
         EXPECT_EQ(o.wire.size(), n.size());
         EXPECT_EQ(o.wire.substr(0, n.size() - 3), n.substr(0, n.size() - 3));
         EXPECT_FALSE(pc_accepts_check_code(o.wire));
         EXPECT_TRUE(parse_check_code(o.wire.substr(o.wire.size() - 3, 2)).has_value());
       }, true},
      {"lower-check", [](const std::string& n, const Outcome& o) {
         std::string lower = n;
         for (std::size_t i = n.size() - 3; i < n.size() - 1; ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
         EXPECT_EQ(o.wire, lower);
         EXPECT_FALSE(pc_accepts_check_code(o.wire));
       }, true},
      {"cut", [](const std::string& n, const Outcome& o) { EXPECT_EQ(o.wire, n.substr(0, n.size() / 2)); }, true},
      {"cut=4", [](const std::string& n, const Outcome& o) { EXPECT_EQ(o.wire, n.substr(0, 4)); }, true},
      {"noise", [](const std::string& n, const Outcome& o) {
         ASSERT_GT(o.wire.size(), n.size());
         EXPECT_EQ(o.wire.substr(o.wire.size() - n.size()), n);
         // Noise goes in front of the intact reply and holds no "%", "<" or CR.
         EXPECT_EQ(o.wire.substr(0, o.wire.size() - n.size()).find_first_of("%<\r"), std::string::npos);
       }, true},
      {"noise=AB\\x00C", [](const std::string& n, const Outcome& o) { EXPECT_EQ(o.wire, std::string("AB\0C", 4) + n); }, true},
      {"other-station", [](const std::string& n, const Outcome& o) {
         EXPECT_EQ(o.wire.substr(0, 3), "%02");
         // other-station keeps everything between the station and the check code, and recomputes
         // the code so the PC still accepts it.
         EXPECT_EQ(o.wire.substr(3, n.size() - 6), n.substr(3, n.size() - 6));
         EXPECT_TRUE(pc_accepts_check_code(o.wire));
       }, true},
      {"other-station=7", [](const std::string&, const Outcome& o) { EXPECT_EQ(o.wire.substr(0, 3), "%07"); }, true},
      {"error=A3", [](const std::string&, const Outcome& o) {
         EXPECT_EQ(o.wire.substr(0, 6), "%01!A3");
         EXPECT_TRUE(pc_accepts_check_code(o.wire));
       }, false},
  };
  // Each row is applied twice: first to the read, whose spoilt outcome is checked, then to the
  // write, to see whether DT1 becomes 7. Each fault is used up by one reply. Of the received log
  // entries, the third from last is the faulted read, and it must carry a note with "fault".
  for (const auto& r : rows) {
    SCOPED_TRACE(r.script);
    ASSERT_TRUE(faults.add_text(r.script).ok());
    Outcome out = channel.handle(pc_frame(command));
    r.check(normal, out);
    EXPECT_EQ(faults.pending(), 0u) << "one reply spoilt";
    // Clearing DT1 makes the check at the end see only this row's write.
    model.set_word(1, Area::DT, 1, 0);
    ASSERT_TRUE(faults.add_text(r.script).ok());
    channel.handle(pc_frame(write));
    EXPECT_EQ(model.word(1, Area::DT, 1) == 7, r.runs);
    EXPECT_EQ(channel.handle(pc_frame(command)).wire, normal) << "the next reply is clean";
    auto received = log.entries(Direction::received);
    ASSERT_GE(received.size(), 3u);
    EXPECT_NE(received[received.size() - 3].note.find("fault"), std::string::npos);
  }
}

TEST_F(ChannelTest, FaultsPickRepliesByStationCommandSkipAndTimes) {
  // Only RD frames to station 2 count: the first is skipped, the next two go unanswered, and after
  // that the fault is used up. Frames to other stations or with other commands do not count toward
  // skip or times.
  ASSERT_TRUE(faults.add_text("no-answer station=2 command=RD skip=1 times=2").ok());
  struct Row {
    std::string_view text;
    bool answered;
  };
  const Row rows[] = {
      {"%02#RDD0000000000", true},   // skipped
      {"%01#RDD0000000000", true},   // other station
      {"%02#RT", true},              // other command
      {"%02#RDD0000000000", false},
      {"%02#RDD0000000000", false},
      {"%02#RDD0000000000", true},   // used up
  };
  for (const auto& r : rows) EXPECT_EQ(!ask(r.text).empty(), r.answered) << r.text;

  ASSERT_TRUE(faults.add_text("error=40 command=RT times=all").ok());
  // times=all keeps the fault until clear(). "%EE" reaches the line's station, and its RT errs
  // every time.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ask("%EE#RT").substr(0, 6), "%EE!40");
  faults.clear();
  EXPECT_EQ(ask("%EE#RT").substr(0, 6), "%EE$RT");

  // The further parts of an answer count as the command they belong to.
  ASSERT_TRUE(faults.add_text("no-answer command=RD skip=1").ok());
  // The first part uses up the skip, so the dropped reply is the first continuation. The next "&"
  // still gets a continuation part, whose stored text starts with data rather than "$RD".
  std::string first = ask("%01#RDD0000000099");
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(ask("%01&"), "") << "the second part is lost";
  std::string again = ask("%01&");
  EXPECT_EQ(stored(again).substr(0, 1), part_data(again, 2).substr(0, 1)) << "asked again, it comes";
}

TEST_F(ChannelTest, LogHoldsEveryFrameInOrderWithNotes) {
  // Six entries are expected. The first is the noise; then come the request and reply for %01#RT,
  // and for %05#RT while station 5 is present. Last is a received-only entry once it is absent,
  // noted "no such station". Sequence numbers count from 1.
  channel.note_noise("xyz");
  ask("%01#RT");
  ask("%05#RT");
  model.set_station_present(5, false);
  ask("%05#RT");
  auto entries = log.entries();
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].direction, Direction::noise);
  EXPECT_EQ(entries[1].direction, Direction::received);
  EXPECT_EQ(entries[1].text, pc_frame("%01#RT"));
  EXPECT_EQ(entries[2].direction, Direction::sent);
  EXPECT_EQ(entries[2].text.substr(0, 6), "%01$RT");
  EXPECT_EQ(entries[5].direction, Direction::received);
  EXPECT_NE(entries[5].note.find("no such station"), std::string::npos);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].sequence, i + 1);
    EXPECT_EQ(entries[i].channel, 1u);
  }
}

TEST(SplitAnswer, PartsFitTheFrameAndKeepUnitsWhole) {
  struct Row {
    std::size_t data_length;
    std::size_t unit;
    std::size_t limit;
  };
  // A non-last part must leave room for 7 framing characters (three for start and station, two for
  // the check code, "&" and CR), the last for 6. Row {0, 4, 118} shows that empty data still
  // yields one part holding "$RD"; {30, 4, 20} forces many small parts.
  const Row rows[] = {{0, 4, 118}, {96, 4, 118}, {97, 1, 118}, {400, 4, 118}, {1000, 1, 118},
                      {2024, 4, 2048}, {2400, 4, 2048}, {30, 4, 20}};
  for (const auto& r : rows) {
    std::string data;
    for (std::size_t i = 0; i < r.data_length; ++i) data += static_cast<char>('0' + i % 10);
    auto parts = split_answer("RD", data, r.unit, r.limit);
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      bool last = i + 1 == parts.size();
      EXPECT_LE(parts[i].size() + (last ? 6 : 7), r.limit) << i;
      // Only the first part carries the "$RD" echo. It is stripped so the joined pieces must equal
      // the data exactly.
      std::string piece = i == 0 ? parts[i].substr(3) : parts[i];
      if (!last) {
        EXPECT_EQ(piece.size() % r.unit, 0u);
      }
      joined += piece;
    }
    EXPECT_EQ(parts[0].substr(0, 3), "$RD");
    EXPECT_EQ(joined, data);
  }
}

}  // namespace
}  // namespace plcsim
