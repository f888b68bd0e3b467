// The simulator behind its real front ends: a pseudo-terminal and TCP.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "line_client.h"
#include "plcsim/answer_hold.h"
#include "plcsim/command_engine.h"
#include "plcsim/ether_framing.h"
#include "plcsim/line_time.h"
#include "plcsim/simulator.h"
#include "testsupport/wait.h"

namespace plcsim {
namespace {

using plcsim_test::connect_tcp;
using plcsim_test::LineClient;
using plcsim_test::open_serial;
using plcsim_test::pc_accepts_check_code;
using plcsim_test::pc_frame;

// Port 0 lets the system choose a free port; tcp_port() reports the one taken.
SimulatorOptions pty_and_tcp() {
  SimulatorOptions options;
  options.pty = true;
  options.tcp_server = TcpAddress{"127.0.0.1", 0};
  return options;
}

TEST(SimulatorPty, AnswersOverTheSerialLine) {
  Simulator sim(pty_and_tcp());
  ASSERT_TRUE(sim.start().ok());
  ASSERT_FALSE(sim.pty_path().empty());
  // Words go on the line low byte first: 0x1234 in DT100 reads back as "3412".
  sim.model().set_word(1, Area::DT, 100, 0x1234);
  LineClient client(open_serial(sim.pty_path()));

  auto reply = client.ask("%01#RDD0010000100");
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, pc_frame("%01$RD3412"));
  // Station EE is answered, and the checks show its write landing in station 1's DT101. "CDAB"
  // read low byte first is 0xABCD.
  reply = client.ask("%EE#WDD0010100101" "CDAB");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->substr(0, 6), "%EE$WD");
  EXPECT_EQ(sim.model().word(1, Area::DT, 101), 0xABCD);
  // Station FF gets no answer within 200 ms, yet its write of "0100" (the word 1) is found in
  // station 33's DT0.
  EXPECT_EQ(client.ask("%FF#WDD0000000000" "0100", 200), std::nullopt);
  EXPECT_EQ(sim.model().word(33, Area::DT, 0), 1);
}

TEST(SimulatorPty, AnswersOnlyAtItsOwnBaudRate) {
  SimulatorOptions options;
  options.pty = true;
  Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  // The client opens at 19200 while the simulator runs at another rate. The frame is heard and
  // logged, with a note naming 19200, but it is not answered.
  LineClient client(open_serial(sim.pty_path(), 19200));
  EXPECT_EQ(client.ask("%01#RT", 300), std::nullopt);
  auto received = sim.frame_log().entries(Direction::received);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_NE(received[0].note.find("19200"), std::string::npos) << received[0].note;

  platform::SerialSettings settings;
  settings.baud = 9600;
  // At 9600 the same request is answered, so the simulator's rate in this setup is 9600.
  ASSERT_TRUE(client.line().configure(settings).ok());
  EXPECT_TRUE(client.ask("%01#RT"));
  // set_baud changes the rate while running: the 9600 client is ignored again until it moves to
  // 19200 as well.
  sim.set_baud(19200);
  EXPECT_EQ(client.ask("%01#RT", 300), std::nullopt);
  settings.baud = 19200;
  ASSERT_TRUE(client.line().configure(settings).ok());
  EXPECT_TRUE(client.ask("%01#RT"));
}

// With line time the bytes keep the pace of a serial line: the frame log
// shows each frame taking its bytes' time on the line and the answer
// beginning after the turnaround, and the last byte of the answer is not
// there before the log says it ended.
TEST(SimulatorPty, KeepsTheLinesPaceWithLineTime) {
  // Each case sets the line's rate and format, the turnaround before an answer, noise bytes sent
  // ahead of the frame, and the request.
  struct Case {
    std::uint32_t baud;
    const char* format;
    std::uint32_t turnaround_ms;
    const char* noise;  // written just before the frame, in the same write
    const char* request;
  };
  const Case cases[] = {
      {9600, "8N1", 0, "", "%01#RDD0010000100"},
      {9600, "8N1", 0, "", "%01#RDD0010000123"},
      {19200, "7E2", 15, "xy", "%01#RDD0010000103"},
      {115200, "8O1", 0, "", "%01#RDD0010000123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.baud) + " " + c.format + " " + c.request);
    SimulatorOptions options;
    options.pty = true;
    options.baud = c.baud;
    auto format = parse_line_format(c.format);
    ASSERT_TRUE(format.ok());
    options.line_time = LineTime{*format, c.turnaround_ms};
    Simulator sim(options);
    ASSERT_TRUE(sim.start().ok());
    LineClient client(open_serial(sim.pty_path(), c.baud));

    const std::string frame = pc_frame(c.request);
    // The clock is read before the write, so every log time can be compared with the moment the
    // first byte could have entered the line.
    const std::int64_t written_us = log_time_us(LineClock::now());
    // Noise and frame go in a single write, so only the simulator's line timing can separate them
    // in the log.
    client.send_raw(std::string(c.noise) + frame);
    auto reply = client.reply(5000);
    const std::int64_t done_us = log_time_us(LineClock::now());
    ASSERT_TRUE(reply);
    EXPECT_TRUE(pc_accepts_check_code(*reply)) << *reply;

    auto us = [&](std::size_t bytes) {
      return std::chrono::duration_cast<std::chrono::microseconds>(line_time(bytes, c.baud, *format)).count();
    };
    const auto received = sim.frame_log().entries(Direction::received);
    const auto sent = sim.frame_log().entries(Direction::sent);
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(sent.size(), 1u);
    const LogEntry& in = received[0];
    const LogEntry& out = sent[0];
    const std::size_t noise = std::string_view(c.noise).size();
    // The frame cannot start before the noise bytes have had their time on the line. The minus one
    // allows for rounding to microseconds.
    EXPECT_GE(in.start_us, written_us + us(noise) - 1);
    // The frame's logged span equals line_time for its byte count at this rate and format, within
    // a microsecond.
    EXPECT_NEAR(in.end_us - in.start_us, us(frame.size()), 1);
    // The answer begins one turnaround after the request ends: 15 ms in the 7E2 case, at once in
    // the others.
    EXPECT_NEAR(out.start_us - in.end_us, c.turnaround_ms * 1000, 1);
    EXPECT_NEAR(out.end_us - out.start_us, us(reply->size()), 1);
    EXPECT_GE(done_us, out.end_us) << "the answer's last byte came before the line could carry it";
    // The whole exchange takes at least the line time of every byte plus the turnaround. Three
    // microseconds of slack cover the rounding of three separate spans.
    EXPECT_GE(done_us - written_us, us(noise + frame.size() + reply->size()) + c.turnaround_ms * 1000 - 3);
    if (noise > 0) {
      const auto noises = sim.frame_log().entries(Direction::noise);
      ASSERT_EQ(noises.size(), 1u);
      EXPECT_NEAR(noises[0].end_us - noises[0].start_us, us(noise), 1);
      // The noise entry ends where the frame begins, so both sit back to back on the line's
      // timeline.
      EXPECT_NEAR(noises[0].end_us, in.start_us, 1);
    }
  }
}

TEST(SimulatorPty, AThousandRequestsInARowComeBackWhole) {
  SimulatorOptions options;
  options.pty = true;
  Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  LineClient client(open_serial(sim.pty_path()));
  int good = 0;
  for (int i = 0; i < 1000; ++i) {
    // The value i*37+1 wraps in 16 bits. Addresses repeat after 500, so the second half of the
    // loop rewrites words already written.
    std::uint16_t value = static_cast<std::uint16_t>(i * 37 + 1);
    int address = i % 500;
    char text[64];
    // "%%" prints one '%'. The start and end addresses are the same five digits, so each request
    // covers a single word.
    std::snprintf(text, sizeof text, "%%01#WDD%05d%05d%s", address, address, word_to_text(value).c_str());
    auto written = client.ask(text);
    std::snprintf(text, sizeof text, "%%01#RDD%05d%05d", address, address);
    auto read = client.ask(text);
    bool ok = written && read && *written == pc_frame("%01$WD") &&
              *read == pc_frame("%01$RD" + word_to_text(value));
    if (!ok) {
      ADD_FAILURE() << "request " << i << ": " << written.value_or("(none)") << " / "
                    << read.value_or("(none)");
      // The loop stops at the first bad pair, so one fault shows once instead of flooding the
      // output.
      break;
    }
    ++good;
  }
  EXPECT_EQ(good, 1000);
  // Nothing is left unread, and the simulator logged no noise: every byte of the thousand
  // exchanges belonged to a frame.
  EXPECT_EQ(client.leftover(), "");
  EXPECT_EQ(sim.frame_log().entries(Direction::noise).size(), 0u);
}

TEST(SimulatorPty, SurvivesMalformedInputAndKeepsAnswering) {
  SimulatorOptions options;
  options.pty = true;
  Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  LineClient client(open_serial(sim.pty_path()));
  // The fixed seed makes the garbage the same on every run.
  std::mt19937 random(12345);
  std::string garbage;
  for (int i = 0; i < 20000; ++i) garbage += static_cast<char>(random() & 0xFF);
  const std::string inputs[] = {
      garbage,
      "%" + std::string(5000, 'A') + "\r",
      "%01#" + std::string(3000, '9') + "\r",
      "%\r%0\r%01\r%01#\r%01#RD\r<01#EX00RD00\r%01#WDD00000000009\r",
      std::string("%01#RDD00000\0\0\0\0\0\r", 18),
      "%01#WDD0000099999" + std::string(40, 'F') + "**\r",
      "%99&**\r%01&**\r%01ZZ**\r%EE**&\r",
  };
  // All inputs go out without waiting: random bytes, endless and overlong frames, cut-short
  // frames, embedded NULs, bad hex and unknown commands.
  for (const auto& input : inputs) client.send_raw(input);
  // Whatever was answered, the simulator is still there and answers right.
  for (int i = 0; i < 50; ++i) {
    // Whatever answers the garbage produced are drained here; the first 100 ms of silence ends the
    // loop.
    if (!client.reply(100)) break;
  }
  auto reply = client.ask("%01#RT");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->substr(0, 6), "%01$RT");
  EXPECT_TRUE(pc_accepts_check_code(*reply));
}

TEST(SimulatorPty, FaultsShowOnTheLine) {
  SimulatorOptions options;
  options.pty = true;
  Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  LineClient client(open_serial(sim.pty_path()));
  // The undisturbed RT answer serves as the reference for each fault below.
  std::string normal = *client.ask("%01#RT");

  ASSERT_TRUE(sim.faults().add_text("noise=xyz").ok());
  auto noisy = client.ask("%01#RT");
  // The noise fault puts its text in front of the normal answer.
  EXPECT_EQ(noisy, "xyz" + normal);
  ASSERT_TRUE(sim.faults().add_text("delay=300").ok());
  client.send("%01#RT");
  EXPECT_EQ(client.reply(100), std::nullopt) << "not yet";
  // The answer after the noise fault comes without "xyz", so that fault affected only the answer
  // before. The delayed answer is missing at 100 ms but arrives within 2 s.
  EXPECT_EQ(client.reply(2000), normal) << "but later";
  ASSERT_TRUE(sim.faults().add_text("cut=5").ok());
  // With cut=5 only five characters go out. The ask times out, and those characters wait in the
  // client's leftover.
  EXPECT_EQ(client.ask("%01#RT", 300), std::nullopt);
  EXPECT_EQ(client.leftover(), normal.substr(0, 5));
}

// A pause in the middle of a reply: its first characters come, the rest
// waits for the pause and then follows, and the reply is whole. With line
// time the frame log's span of the reply holds the pause too.
TEST(SimulatorPty, APausedReplyStopsAfterItsFirstCharacters) {
  // This matches the 500 in every fault text and gives the least time the faulted exchange can
  // take.
  constexpr std::uint32_t kPauseMs = 500;
  struct Case {
    const char* fault;
    bool line_time;
    std::size_t first;  // characters before the pause
  };
  const Case cases[] = {
      {"pause=500 after=6", false, 6},
      {"pause=500", true, 8},  // half of the 17 characters
      {"pause=500 after=16", true, 16},
      {"pause=500 after=0", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    SimulatorOptions options;
    options.pty = true;
    if (c.line_time) options.line_time = LineTime{*parse_line_format("8N1"), 0};
    Simulator sim(options);
    ASSERT_TRUE(sim.start().ok());
    sim.model().set_word(1, Area::DT, 100, 0x1234);
    sim.model().set_word(1, Area::DT, 101, 0x5678);
    LineClient client(open_serial(sim.pty_path()));
    const std::string normal = pc_frame("%01$RD34127856");
    // This unfaulted exchange becomes sent[0], so the faulted reply is sent[1].
    ASSERT_EQ(client.ask("%01#RDD0010000101"), normal);

    ASSERT_TRUE(sim.faults().add_text(c.fault).ok());
    const LineInstant written = LineClock::now();
    client.send("%01#RDD0010000101");
    // The client waits only until the first characters before the pause have arrived; with after=0
    // that is none.
    ASSERT_TRUE(client.at_least(c.first));
    EXPECT_EQ(client.leftover(), normal.substr(0, c.first)) << "the rest waits for the pause";
    EXPECT_EQ(client.reply(5000), normal);
    // The whole exchange took at least the pause.
    EXPECT_GE(LineClock::now() - written, std::chrono::milliseconds(kPauseMs));
    const auto sent = sim.frame_log().entries(Direction::sent);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].text, normal);
    EXPECT_EQ(sent[1].note, "fault: pause");
    if (c.line_time) {
      // The options leave baud unset and 9600 is used for the line time. The span is 17 bytes of
      // line time plus the 500 ms pause.
      const auto span_us = std::chrono::duration_cast<std::chrono::microseconds>(
          line_time(normal.size(), 9600, *parse_line_format("8N1")) +
          std::chrono::milliseconds(kPauseMs));
      EXPECT_NEAR(sent[1].end_us - sent[1].start_us, span_us.count(), 1);
    }
  }
}

// Held answers: every frame is still heard and run while its answer
// waits; the release sends the answers in order and the line answers at
// once again. A frame log listener may hold and release as frames come
// (on the line's own thread): a held answer then goes out before the one
// to the frame that brought the release.
TEST(SimulatorPty, HeldAnswersWaitInOrderForTheRelease) {
  SimulatorOptions options;
  options.pty = true;
  Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  sim.model().set_word(1, Area::DT, 100, 0x1111);
  sim.model().set_word(1, Area::DT, 101, 0x2222);
  LineClient client(open_serial(sim.pty_path()));
  AnswerHold& hold = sim.answer_hold();

  // The hold starts before any frame is sent, so all three answers wait.
  hold.hold();
  client.send("%01#RDD0010000100");
  client.send("%01#WDD0010100101" "3412");
  client.send("%01#RDD0010100101");
  // waiting() counts the held answers. The frames arrive over time, so the test polls until all
  // three are there.
  ASSERT_TRUE(testsupport::eventually([&] { return hold.waiting() == 3; }));
  EXPECT_EQ(sim.frame_log().entries(Direction::received).size(), 3u) << "every frame heard";
  // The write ran while its answer was held: "3412" low byte first is 0x1234.
  EXPECT_EQ(sim.model().word(1, Area::DT, 101), 0x1234) << "and run";
  EXPECT_EQ(client.reply(1), std::nullopt) << "no answer has gone out";

  hold.release();
  EXPECT_EQ(hold.waiting(), 0u);
  // The release empties the queue at once. The answers come in the order their frames came.
  EXPECT_EQ(client.reply(), pc_frame("%01$RD1111"));
  EXPECT_EQ(client.reply(), pc_frame("%01$WD"));
  // The third read sees the value written by the second frame, so the frames were run in order,
  // not only answered in order.
  EXPECT_EQ(client.reply(), pc_frame("%01$RD3412"));
  EXPECT_EQ(client.ask("%01#RDD0010000100"), pc_frame("%01$RD1111")) << "answered at once again";

  // The listener runs for each log entry on the line's own thread. A received DT100 read starts a
  // hold, and a received RT releases it before the RT's own answer goes out.
  sim.frame_log().set_listener([&hold](const LogEntry& entry) {
    if (entry.direction != Direction::received) return;
    if (entry.text.find("#RDD00100") != std::string::npos) hold.hold();
    if (entry.text.find("#RT") != std::string::npos) hold.release();
  });
  client.send("%01#RDD0010000100");
  client.send("%01#RT");
  EXPECT_EQ(client.reply(), pc_frame("%01$RD1111")) << "the held answer first";
  const auto status = client.reply();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->substr(0, 6), "%01$RT");
  // The RT frame's release also ended the hold, so nothing is held afterwards.
  EXPECT_FALSE(hold.held());
  // The listener is removed before the test ends, because it refers to the hold by reference.
  sim.frame_log().set_listener(nullptr);
}

// What is no text frame meets the scripted peer: each write gets the next
// answer (echoed first when asked), a write past the last answer none, and
// unasked data goes out whether the peer is on or not.
TEST(SimulatorPty, ScriptedPeerAnswersEachWriteInTurn) {
  using namespace std::string_literals;
  Simulator sim(pty_and_tcp());
  ASSERT_TRUE(sim.start().ok());
  LineClient client(open_serial(sim.pty_path()));
  Responder& peer = sim.responder();

  // Escapes such as "\r" in the text become bytes on the line, as the reply shows with a real
  // carriage return.
  ASSERT_TRUE(peer.say("%01unasked\\r").ok()) << "off: unasked data still goes out";
  EXPECT_EQ(client.reply(), "%01unasked\r");

  peer.set_on(true);
  ASSERT_TRUE(peer.add_answer("\\x00\\x06\\r").ok());
  ASSERT_TRUE(peer.add_answer("second\\r").ok());
  ASSERT_FALSE(peer.add_answer("\\xZZ").ok());
  // These bytes are no text frame, so the scripted peer takes them and sends its first answer.
  client.send_raw("\xFF\xFF\x02"s + '\0' + "AB");
  EXPECT_EQ(client.reply(), "\0\x06\r"s);
  peer.set_echo(true);
  // With echo on, the write's own bytes come back first, then the next answer.
  client.send_raw("ATD\r");
  EXPECT_EQ(client.reply(), "ATD\r") << "the echo";
  EXPECT_EQ(client.reply(), "second\r");
  EXPECT_EQ(peer.answers_left(), 0u);
  peer.set_echo(false);
  // No answers are left, so this write gets nothing. The peer and the frame log still record it,
  // and the log notes that it was not answered.
  client.send_raw("last");
  // No reply comes to wait for, so the test polls until the peer has recorded its third write.
  ASSERT_TRUE(testsupport::eventually([&] { return peer.writes().size() == 3; }));
  EXPECT_EQ(peer.writes(), (std::vector<std::string>{"\xFF\xFF\x02"s + '\0' + "AB", "ATD\r", "last"}));
  const auto received = sim.frame_log().entries(Direction::received);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_NE(received[2].note.find("not answered"), std::string::npos);

  // Switched off, the line speaks text frames again.
  peer.set_on(false);
  sim.model().set_word(1, Area::DT, 0, 7);
  // After the peer is switched off, text frames are answered by the simulator again; 7 reads as
  // "0700".
  EXPECT_EQ(client.ask("%01#RDD0000000000"), pc_frame("%01$RD0700"));
}

TEST(SimulatorTcp, AnswersFramesWithAndWithoutHeaderOnManyConnections) {
  Simulator sim(pty_and_tcp());
  ASSERT_TRUE(sim.start().ok());
  ASSERT_NE(sim.tcp_port(), 0);
  LineClient a(connect_tcp(sim.tcp_port()));
  LineClient b(connect_tcp(sim.tcp_port()));

  std::string frame = pc_frame("%01#WDD0000000000" "0200");
  // The request carries the unit header for station 1 and PC station 64, sized to the text frame.
  a.send_raw(ether_request_header(1, 64, frame.size()) + frame);
  auto with_header = a.reply();
  ASSERT_TRUE(with_header);
  ASSERT_GT(with_header->size(), 12u);
  // The reply keeps a 12-byte header starting with 0x10, and the text frame follows it.
  EXPECT_EQ(static_cast<unsigned char>((*with_header)[0]), 0x10);
  EXPECT_EQ(with_header->substr(12), pc_frame("%01$WD"));

  // Connection b sends a bare frame and gets a bare answer. It reads the word a wrote, so both
  // connections share one model.
  auto bare = b.ask("%01#RDD0000000000");
  EXPECT_EQ(bare, pc_frame("%01$RD0200"));
  // A long answer in parts over TCP, fetched with next-frame requests.
  auto first = b.ask("%01#RDD0000000099");
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("&\r"), std::string::npos);
  auto next = b.ask("%01&");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->substr(0, 3), "%01");

  auto log = sim.frame_log().entries(Direction::received);
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(log[0].channel, log[1].channel) << "each connection is a channel of its own";
  // The log keeps the request's header on its entry; for a plain header that is 12 bytes.
  EXPECT_EQ(log[0].header.size(), 12u);
}

TEST(SimulatorTcp, ListensOnAPortAUnitSettingCanName) {
  Simulator sim(pty_and_tcp());
  ASSERT_TRUE(sim.start().ok());
  // Even with a port chosen by the system, the port taken lies between 1 and 32767.
  EXPECT_GE(sim.tcp_port(), 1);
  EXPECT_LE(sim.tcp_port(), 32767);
}

// A reply in pieces comes whole in the end, header included, and so does
// one paused in the middle of its frame; a bare one comes without the
// header its request had.
TEST(SimulatorTcp, SplitPausedAndBareRepliesOverTheHeader) {
  Simulator sim(pty_and_tcp());
  ASSERT_TRUE(sim.start().ok());
  LineClient pc(connect_tcp(sim.tcp_port()));
  const std::string frame = pc_frame("%01#RT");
  // The same request with its header is sent for every case, so each reply can be compared with
  // the first.
  const std::string request = ether_request_header(1, 64, frame.size()) + frame;
  pc.send_raw(request);
  const std::optional<std::string> whole = pc.reply();
  ASSERT_TRUE(whole);
  ASSERT_GT(whole->size(), 12u);

  // With split=5 the reply arrives in pieces but comes whole in the end, header included.
  ASSERT_TRUE(sim.faults().add_text("split=5").ok());
  pc.send_raw(request);
  EXPECT_EQ(pc.reply(), whole);

  ASSERT_TRUE(sim.faults().add_text("pause=500 after=4").ok());
  pc.send_raw(request);
  // The pause's after=4 counts characters of the frame, not of the header: 12 header bytes plus 4
  // arrive before the pause.
  ASSERT_TRUE(pc.at_least(12 + 4));
  EXPECT_EQ(pc.leftover(), whole->substr(0, 12 + 4)) << "the header and four characters";
  EXPECT_EQ(pc.reply(), whole);

  // The bare fault drops the header, so only the text frame comes back.
  ASSERT_TRUE(sim.faults().add_text("bare").ok());
  pc.send_raw(request);
  EXPECT_EQ(pc.reply(), whole->substr(12));

  const auto sent = sim.frame_log().entries(Direction::sent);
  // Four sent entries: the plain reply, then the split, paused and bare ones. The split entry
  // keeps the header it sent, and the bare entry has none.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[1].note, "fault: split");
  EXPECT_EQ(sent[1].header, whole->substr(0, 12));
  EXPECT_EQ(sent[2].note, "fault: pause");
  EXPECT_EQ(sent[3].header, "");
}

// The unit's connections hold their answers too: each connection's wait
// in order (a delayed one among them) and go out at the release, in
// order; a connection that ended before the release takes its answers
// with it, and the unit answers new connections at once again.
TEST(SimulatorTcp, HeldAnswersWaitInOrderOnEachConnection) {
  SimulatorOptions options;
  options.tcp_server = TcpAddress{"127.0.0.1", 0};
  Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  sim.model().set_word(1, Area::DT, 100, 0x1111);
  AnswerHold& hold = sim.answer_hold();
  LineClient a(connect_tcp(sim.tcp_port()));
  LineClient b(connect_tcp(sim.tcp_port()));

  // The hold and a delay fault on the DT100 read are both in force. The delayed answer waits in
  // the queue like the others.
  hold.hold();
  ASSERT_TRUE(sim.faults().add_text("delay=50 command=RDD00100").ok());
  a.send("%01#RDD0010000100");
  a.send("%01#WDD0010100101" "3412");
  ASSERT_TRUE(testsupport::eventually([&] { return hold.waiting() == 2; }));
  EXPECT_EQ(sim.model().word(1, Area::DT, 101), 0x1234) << "every frame heard and run";
  // The frame on b goes out only after both of a's answers are held, which fixes the order across
  // connections.
  b.send("%01#RDD0010100101");
  ASSERT_TRUE(testsupport::eventually([&] { return hold.waiting() == 3; }));
  EXPECT_EQ(a.reply(1), std::nullopt) << "no answer has gone out";
  EXPECT_EQ(b.reply(1), std::nullopt);

  hold.release();
  // Each connection gets its own answers in order, the delayed one first.
  EXPECT_EQ(a.reply(), pc_frame("%01$RD1111"));
  EXPECT_EQ(a.reply(), pc_frame("%01$WD"));
  const auto answered = b.reply();
  ASSERT_TRUE(answered);
  // b's read sees a's write of "3412", because frames are run as they come even while answers are
  // held.
  EXPECT_EQ(answered->substr(0, 10), "%01$RD3412");

  {
    hold.hold();
    // This connection closes at the end of the block with its answer still held. The release then
    // has nowhere to send it.
    LineClient gone(connect_tcp(sim.tcp_port()));
    gone.send("%01#RT");
    ASSERT_TRUE(testsupport::eventually([&] { return hold.waiting() == 1; }));
  }
  hold.release();
  // After that release, a's new request is answered without waiting.
  const auto status = a.ask("%01#RT");
  ASSERT_TRUE(status) << "answered at once again";
  EXPECT_EQ(status->substr(0, 6), "%01$RT");
}

TEST(SimulatorTcp, CloseFaultEndsTheConnectionAndNewOnesAreServed) {
  SimulatorOptions options;
  options.tcp_server = TcpAddress{"127.0.0.1", 0};
  Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  // The close fault ends the first connection that sends a frame: no answer comes, and the client
  // sees the connection closed.
  ASSERT_TRUE(sim.faults().add_text("close").ok());
  LineClient a(connect_tcp(sim.tcp_port()));
  EXPECT_EQ(a.ask("%01#RT"), std::nullopt);
  EXPECT_TRUE(a.closed());
  LineClient b(connect_tcp(sim.tcp_port()));
  // The length is given because the bytes include NULs. These 16 bytes start like a unit header
  // and then hold garbage, yet the connection still answers the next frame.
  b.send_raw(std::string("\x10\x00\xFF\xFF garbage \x00\x01\x02", 16));
  EXPECT_TRUE(b.ask("%01#RT"));
}

TEST(SimulatorTcp, ClientModeConnectsToThePcAndComesBackAfterAClose) {
  // The test plays the PC and listens; in client mode the simulator is the side that connects.
  auto listener = platform::TcpListener::listen("127.0.0.1", 0);
  ASSERT_TRUE(listener.ok());
  SimulatorOptions options;
  options.tcp_client = TcpAddress{"127.0.0.1", listener->port()};
  Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());

  // accept waits up to 3000 ms for the simulator's connection.
  auto accepted = listener->accept(3000);
  ASSERT_TRUE(accepted.ok());
  LineClient unit(std::move(*accepted));
  auto reply = unit.ask("%01#RT");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->substr(0, 6), "%01$RT");

  // The close fault drops the connection. The simulator then connects again, and the new
  // connection is answered.
  ASSERT_TRUE(sim.faults().add_text("close").ok());
  EXPECT_EQ(unit.ask("%01#RT"), std::nullopt);
  auto again = listener->accept(3000);
  ASSERT_TRUE(again.ok()) << "the unit connects again";
  LineClient unit2(std::move(*again));
  EXPECT_TRUE(unit2.ask("%01#RT"));
}

TEST(SimulatorTcp, ClientModeConnectsFromTheAddressItIsGiven) {
  auto listener = platform::TcpListener::listen("127.0.0.1", 0);
  ASSERT_TRUE(listener.ok());
  SimulatorOptions options;
  options.tcp_client = TcpAddress{"127.0.0.1", listener->port()};
  // The outgoing connection is bound to this loopback address, and the listener sees it as the
  // peer.
  options.tcp_client_from = "127.0.0.5";
  Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  auto accepted = listener->accept(3000);
  ASSERT_TRUE(accepted.ok());
  EXPECT_EQ(accepted->peer_address(), "127.0.0.5");
  LineClient unit(std::move(*accepted));
  EXPECT_TRUE(unit.ask("%01#RT"));
}

TEST(Simulator, StartFailsCleanlyAndStopsEverything) {
  // Options with no front end make start fail.
  Simulator none;
  EXPECT_FALSE(none.start().ok());
  // A port someone else listens on already: the TCP front end cannot start
  // after the pseudo-terminal has.
  auto holder = platform::TcpListener::listen("127.0.0.1", 0);
  ASSERT_TRUE(holder.ok());
  SimulatorOptions taken;
  taken.pty = true;
  taken.tcp_server = TcpAddress{"127.0.0.1", holder->port()};
  // The pseudo-terminal starts, and the taken port then stops the TCP front end. start fails and
  // leaves nothing running: running() is false and the pty path is empty again.
  Simulator bad(taken);
  EXPECT_FALSE(bad.start().ok());
  EXPECT_FALSE(bad.running());
  EXPECT_TRUE(bad.pty_path().empty());
}

}  // namespace
}  // namespace plcsim
