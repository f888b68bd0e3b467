// A caller's task on an Ethernet unit: the core library starts an Ethernet
// manager, which connects to the bundled simulator's TCP unit (or, in
// server mode, takes the unit that connects to it); the simulator's frame
// log shows each frame with the header it came in.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ethernet_fixture.h"
#include "platform/socket.h"
#include "plccmd/word_commands.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/device_names.h"
#include "plclink/raw.h"
#include "plclink/routing_api.h"
#include "plclink/task_lifecycle.h"
#include "plclink/transport.h"
#include "plcsim/byte_escapes.h"
#include "plcsim/simulator.h"
#include "testsupport/wait.h"

namespace {

using namespace plclink;
using plcsim::Area;
using plcsim::Direction;
using testsupport::eventually;

constexpr std::int16_t kNoBank = -1;
using e2e_test::EtherSettings;
using e2e_test::kUnitStation;
using namespace std::string_literals;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

// The check code of a raw frame: the exclusive-or of every byte, "%02X".
std::string check_code_of(std::string_view text) {
  unsigned code = 0;
  for (const char c : text) code ^= static_cast<unsigned char>(c);
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", code);
  return digits;
}

// The CRC-16 of a frame as it follows the frame, "%04X".
std::string crc_of(std::string_view text) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X",
                static_cast<unsigned>(CalculateCRC(text.data(), static_cast<std::uint32_t>(text.size())) & 0xFFFF));
  return digits;
}

// The unit header in front of `length` payload bytes: to the unit from the
// computer (station 64 to 1) in its usual or its variant form, or back.
std::string header_to_unit(std::size_t length, bool variant = false) {
  return bytes({0x10, 0, static_cast<int>(length), 0, variant ? 4 : 3, 0, variant ? 0 : 3, 0, 0, 0,
                kUnitStation, 64});
}
// A frame behind its 16-bit length, low byte first, as the task stores it.
std::string counted(const std::string& frame) {
  return bytes({static_cast<int>(frame.size() & 0xFF), static_cast<int>(frame.size() >> 8)}) + frame;
}
std::string from_unit(std::string_view payload, int header) {
  if (header != 1) return std::string(payload);
  return bytes({0x10, 0, static_cast<int>(payload.size()), 0, 3, 0, 3, 0, 0, 0, 64, kUnitStation}) +
         std::string(payload);
}

class EthernetTest : public e2e_test::EthernetTaskTest {
 protected:
  int read(int station, std::int16_t& value, OpenRecord* record = nullptr) {
    OpenRecord& r = record != nullptr ? *record : record_;
    last_manager_ = r.manager_index;
    return QorWrdRead(&r, static_cast<std::int16_t>(station), kDeviceDT, 100, kNoBank, 1, &value);
  }
  // Starts the task in server mode and a unit that connects to it with
  // DT100 = 0x5150.
  void start_server_unit(std::unique_ptr<plcsim::Simulator>& unit) {
    ASSERT_NO_FATAL_FAILURE(EthernetTaskTest::start_server_unit(unit));
    unit->model().set_word(kUnitStation, Area::DT, 100, 0x5150);
  }

  // The unit's scripted peer, for what is no text frame.
  plcsim::Responder& peer() { return sim_->responder(); }
  void script(const std::string& answer) {
    ASSERT_TRUE(peer().add_answer(plcsim::escape_bytes(answer)).ok());
  }
  // Sends one raw request of `kind` for the task as the core library
  // does, with the flags no export of it sets; the manager's result.
  int send_request(std::uint32_t kind, std::string_view data, std::uint16_t flags) {
    auto request = std::make_unique<RequestRecord>();
    request->task_number = record_.task_number;
    request->station = kUnitStation;
    request->flags = flags;
    std::memcpy(request->data, data.data(), data.size());
    request->data_length = static_cast<std::int16_t>(data.size());
    CopyDataRecord descriptor{kind, sizeof *request, request.get()};
    const std::uint32_t manager =
        QorGetDataHandle(nullptr)->manager_windows[record_.manager_index - 1];
    last_manager_ = record_.manager_index;
    return QorSendMessage(&record_, 0, manager, platform::kMsgCopyData, 0, &descriptor);
  }
  // The first `length` bytes of the task's reply area.
  std::string stored(std::size_t length) {
    std::string area(length, '\0');
    QorInterGetData(record_.task_number, static_cast<std::int32_t>(length), area.data());
    return area;
  }
  std::vector<plcsim::LogEntry> answers() { return sim_->frame_log().entries(Direction::sent); }
};

// The exact header in front of each frame on the line: HEADER 1 without a
// route and through each form of route, HEADER 2 none at all.
TEST_F(EthernetTest, EachHeaderFormGoesOnTheLine) {
  struct Case {
    const char* what;
    int header;
    const char* route;  // the task's link-configuration text
    int station;        // the station the read goes to
    std::string station_part;  // header bytes 8 on
  };
  const Case cases[] = {
      {"HEADER 1, no route", 1, "", kUnitStation, bytes({0, 0, 1, 64})},
      {"HEADER 2", 2, "", kUnitStation, ""},
      {"route to the unit's own station", 1, "%EE#0C1A", kUnitStation, bytes({0, 0, 1, 64})},
      {"one hop to a unit", 1, "%EE#0C1A", 5, bytes({1, 1, 1, 5, 64, 0x0A})},
      {"one hop without a unit digit", 1, "%EE#0C1x", 5, bytes({1, 1, 1, 5, 64})},
      {"link route without hops", 1, "%EE#LC0103050000", 5, bytes({0, 0})},
      {"link route of two hops", 1, "%EE#LC01030500020203" "0405", 5,
       bytes({2, 2, 2, 3, 5, 64, 4, 5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start({c.header, 5});
    if (*c.route != '\0') {
      ASSERT_EQ(QorAppSetLCData(&record_, (std::string(c.route) + "**\r").c_str()), 0);
    }
    sim_->model().set_word(c.station, Area::DT, 100, 0x1234);
    std::int16_t value = 0;
    ASSERT_EQ(read(c.station, value), 0);
    EXPECT_EQ(value, 0x1234);
    const auto frames = received();
    ASSERT_EQ(frames.size(), 1u);
    const std::string& text = frames[0].text;
    EXPECT_EQ(text.substr(0, 4), (c.station == 5 ? "%05#" : "%01#"));
    if (c.header == 2) {
      EXPECT_EQ(frames[0].header, "");
    } else {
      EXPECT_EQ(frames[0].header,
                bytes({0x10, 0, static_cast<int>(text.size()), 0, 3, 0, 3, 0}) + c.station_part);
    }
    stop();
  }
}

// A reply that comes in pieces (the header cut, the text cut) is read whole.
TEST_F(EthernetTest, RepliesInPiecesAreJoined) {
  // A reply cut into single bytes takes the unit a pause per byte; the
  // reply wait is long enough for that on a loaded machine, so the one
  // frame per read checked below does not depend on the speed.
  start({.timeout_s = 30});
  sim_->model().set_word(kUnitStation, Area::DT, 100, 0x0BAD);
  for (const char* fault : {"split=5", "split=1", "split=13"}) {
    SCOPED_TRACE(fault);
    ASSERT_TRUE(sim_->faults().add_text(fault).ok());
    std::int16_t value = 0;
    ASSERT_EQ(read(kUnitStation, value), 0);
    EXPECT_EQ(value, 0x0BAD);
  }
  EXPECT_EQ(received().size(), 3u) << "each frame went out once";
}

// What each fault of the unit gives the caller, and how often the frame
// went out: a failed try closes the connection, and the next one connects
// again; RETRY 0 leaves one try.
TEST_F(EthernetTest, FaultsOfTheUnitEndInTheirCodes) {
  struct Case {
    const char* fault;
    int retry;
    int expected;
    std::size_t frames;
    std::size_t connections;
  };
  const Case cases[] = {
      {"close", 5, 0, 2, 2},
      {"close", 0, kErrEtherReceive, 1, 1},
      {"wrong-check", 5, 0, 2, 2},
      {"wrong-check times=all", 0, kErrEtherCheckCode, 1, 1},
      {"other-station", 0, kErrEtherNoReply, 1, 1},
      {"bare", 0, kErrEtherReceive, 1, 1},
      {"no-answer", 0, kErrEtherNoReply, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + " RETRY " + std::to_string(c.retry));
    start({1, c.retry});
    sim_->faults().clear();
    ASSERT_TRUE(sim_->faults().add_text(c.fault).ok());
    std::int16_t value = 0;
    EXPECT_EQ(read(kUnitStation, value), c.expected);
    const auto frames = received();
    EXPECT_EQ(frames.size(), c.frames);
    std::set<std::uint32_t> channels;
    for (const auto& f : frames) channels.insert(f.channel);
    EXPECT_EQ(channels.size(), c.connections);
    sim_->faults().clear();
    stop();
  }
}

// A raw text is the caller's whole message: it goes on the line as it
// stands (inside the header with HEADER 1), with no check code or CR of
// the manager's own, and the caller gets the answer to its CR as the unit
// sent it, check code untested: whole for a raw text, from its fourth
// character for a short message. An answer whose check code does not hold
// may be noise before the real one, so its text stays owed: the next text
// to the station is preceded by a status read that hears it out.
TEST_F(EthernetTest, RawTextsGoOutAsTheyStandAndComeBackAsAnswered) {
  const std::string text = "%01#RDD0010000100**\r";
  const std::string settle = "%01#RT01\r";
  for (const int header : {1, 2}) {
    SCOPED_TRACE("HEADER " + std::to_string(header));
    start({header, 5});
    sim_->model().set_word(kUnitStation, Area::DT, 100, 0x1234);
    ASSERT_TRUE(sim_->faults().add_text("wrong-check times=1").ok());
    std::array<char, kRawAnswerBytes> whole{};
    ASSERT_EQ(DevSendData(&record_, kUnitStation, text.c_str(), whole.data()), 0);
    std::array<char, kP3AnswerBytes> message{};
    ASSERT_EQ(P3SendMessage(&record_, kUnitStation, text.c_str(), message.data(), nullptr), 0);

    const auto frames = received();
    ASSERT_EQ(frames.size(), 3u) << "each text went out once, the status read between";
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::string& sent_text = i == 1 ? settle : text;
      EXPECT_EQ(frames[i].text, sent_text);
      EXPECT_EQ(frames[i].header,
                header == 2 ? "" : bytes({0x10, 0, static_cast<int>(sent_text.size()), 0, 3, 0, 3,
                                          0, 0, 0, 1, 64}));
    }
    const auto sent = answers();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].text.substr(0, 10), "%01$RD3412");
    EXPECT_NE(sent[0].note, "") << "the first answer's check code was spoilt";
    EXPECT_EQ(std::string(whole.data()), sent[0].text);
    EXPECT_EQ(std::string(message.data()), sent[2].text.substr(3));
    sim_->faults().clear();
    stop();
  }
}

// A raw text is read by the rule of every line: taken as it comes, check
// code untested, but a reply whose check code holds and that answers
// another station's command is passed over, for one try too (station -2
// asks for one try). The unit sends such a reply of station 2 before each
// answer; the caller gets its own.
TEST_F(EthernetTest, ARawTextTakesNoOtherStationsAnswerToAnotherCommand) {
  const std::string text = "%01#RDD0010000100**\r";
  for (const char* stray : {"%02$XQ0100**\\r", "%02$RZ0100**\\r"}) {
    SCOPED_TRACE(stray);
    start({2, 5});
    sim_->model().set_word(kUnitStation, Area::DT, 100, 0x0055);
    ASSERT_TRUE(
        sim_->faults().add_text(std::string("noise=") + stray + " command=RDD times=all").ok());
    for (const std::int16_t station : {std::int16_t{kUnitStation}, std::int16_t{-2}}) {
      SCOPED_TRACE(station);
      std::array<char, kRawAnswerBytes> whole{};
      ASSERT_EQ(DevSendData(&record_, station, text.c_str(), whole.data()), 0);
      EXPECT_EQ(std::string(whole.data()).substr(0, 10), "%01$RD5500");
    }
    std::array<char, kP3AnswerBytes> message{};
    ASSERT_EQ(P3SendMessage(&record_, kUnitStation, text.c_str(), message.data(), nullptr), 0);
    EXPECT_EQ(std::string(message.data()).substr(0, 7), "$RD5500");
    sim_->faults().clear();
    stop();
  }
}

// A raw text that gets no answer, or an answer without its CR, ends after
// the unit's time-out with -10039; the connection is closed, and the next
// text connects again and is answered.
TEST_F(EthernetTest, RawTextsWithoutAWholeAnswerEndAfterTheWait) {
  const std::string text = "%01#RDD0010000100**\r";
  start();
  sim_->model().set_word(kUnitStation, Area::DT, 100, 0x0042);
  std::array<char, kRawAnswerBytes> out{};
  for (const char* fault : {"no-answer", "cut=6"}) {
    SCOPED_TRACE(fault);
    sim_->faults().clear();
    ASSERT_TRUE(sim_->faults().add_text(fault).ok());
    EXPECT_EQ(DevSendData(&record_, kUnitStation, text.c_str(), out.data()), kErrEtherNoReply);
  }
  sim_->faults().clear();
  ASSERT_EQ(DevSendData(&record_, kUnitStation, text.c_str(), out.data()), 0);
  EXPECT_EQ(std::string(out.data()).substr(0, 10), "%01$RD4200");
  const auto frames = received();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_NE(frames[1].channel, frames[0].channel);
  EXPECT_NE(frames[2].channel, frames[1].channel);
}

// Without a text the request only looks: nothing waiting gives 0 and an
// empty answer at once; an answer that a text sent without reading left
// on the line is picked up by a later look.
TEST_F(EthernetTest, ARawLookTakesWhatIsWaiting) {
  const std::string text = "%01#RDD0010000100**\r";
  start();
  sim_->model().set_word(kUnitStation, Area::DT, 100, 0x0777);
  std::array<char, kRawAnswerBytes> out{};
  out.fill('x');
  ASSERT_EQ(DevSendData(&record_, kUnitStation, "", out.data()), 0);
  EXPECT_EQ(out[0], '\0');
  ASSERT_EQ(DevSendData(&record_, kUnitStation, text.c_str(), nullptr), 0);
  ASSERT_TRUE(eventually([&] {
    return DevSendData(&record_, kUnitStation, "", out.data()) == 0 && out[0] != '\0';
  }));
  const auto sent = answers();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::string(out.data()), sent[0].text);
  EXPECT_EQ(received().size(), 1u) << "a look sends nothing";
}

// Two tasks of one unit share the manager and its one connection; the
// second keeps it when the first goes.
TEST_F(EthernetTest, TwoTasksShareOneConnection) {
  start();
  ASSERT_EQ(QorFileOpen(&second_, "E2E"), 0);
  ASSERT_EQ(QorStart(window_->id(), &second_), 0);
  EXPECT_EQ(second_.manager_index, record_.manager_index);
  sim_->model().set_word(kUnitStation, Area::DT, 100, 42);
  std::int16_t first = 0;
  std::int16_t second = 0;
  ASSERT_EQ(read(kUnitStation, first), 0);
  ASSERT_EQ(read(kUnitStation, second, &second_), 0);
  ASSERT_EQ(QorClose(&record_), 0);
  ASSERT_EQ(read(kUnitStation, second, &second_), 0);
  EXPECT_EQ(first, 42);
  EXPECT_EQ(second, 42);
  const auto frames = received();
  ASSERT_EQ(frames.size(), 3u);
  for (const auto& f : frames) EXPECT_EQ(f.channel, frames[0].channel);
}

// Server mode (no port code gives it: the record is set so): the unit
// connects to the manager's computer port, the server check finds it with
// its address, the connect makes it the task's unit, and reads go over the
// connection it made.
TEST_F(EthernetTest, ServerModeTakesTheUnitThatConnects) {
  std::unique_ptr<plcsim::Simulator> connecting;
  ASSERT_NO_FATAL_FAILURE(start_server_unit(connecting));
  plcsim::Simulator& unit = *connecting;

  ASSERT_TRUE(eventually([&] { return QorServerCheck(&record_) == kMgrServerConnected; }, 15000));
  EXPECT_STREQ(record_.unit_name, "127.0.0.1");
  EXPECT_NE(record_.unit_word, 0);
  ASSERT_EQ(QorServerConnect(&record_), 0);

  std::int16_t value = 0;
  ASSERT_EQ(read(kUnitStation, value), 0);
  EXPECT_EQ(value, 0x5150);
  std::array<std::int16_t, 1> written = {0x0777};
  ASSERT_EQ(QorWrdWrite(&record_, kUnitStation, kDeviceDT, 101, kNoBank, 1, written.data()), 0);
  EXPECT_EQ(unit.model().word(kUnitStation, Area::DT, 101), 0x0777);
  EXPECT_EQ(unit.frame_log().entries(Direction::received).size(), 2u);
  EXPECT_EQ(received().size(), 0u) << "nothing went to the other unit";
}

// The unit's connection drops (it restarts): the task listens again, the
// unit's next connection is reported by the server check and used after
// the connect. The check never answers "task not open" for the open task.
TEST_F(EthernetTest, ServerModeTakesTheUnitAgainWhenItConnectsAgain) {
  std::unique_ptr<plcsim::Simulator> connecting;
  ASSERT_NO_FATAL_FAILURE(start_server_unit(connecting));
  plcsim::Simulator& unit = *connecting;

  bool refused = false;
  const auto unit_reported = [&] {
    const int checked = QorServerCheck(&record_);
    refused = refused || checked == kErrTaskNotOpen;
    return checked == kMgrServerConnected;
  };
  ASSERT_TRUE(eventually(unit_reported, 15000));
  ASSERT_EQ(QorServerConnect(&record_), 0);
  std::int16_t value = 0;
  ASSERT_EQ(read(kUnitStation, value), 0);
  EXPECT_EQ(QorServerCheck(&record_), kMgrServerConnected) << "the task has its unit";

  // The unit drops the connection instead of answering, and connects again.
  ASSERT_TRUE(unit.faults().add_text("close command=RD").ok());
  EXPECT_NE(read(kUnitStation, value), 0);
  EXPECT_TRUE(eventually(unit_reported, 15000)) << "the unit's new connection is reported";
  EXPECT_FALSE(refused) << "never -10007 for the open task";
  EXPECT_STREQ(record_.unit_name, "127.0.0.1");
  ASSERT_EQ(QorServerConnect(&record_), 0);
  value = 0;
  EXPECT_EQ(read(kUnitStation, value), 0) << "reads go over the new connection";
  EXPECT_EQ(value, 0x5150);
}

// Raw frames go by their kind's rules whatever the connection's header:
// raw bytes (110) are a whole frame with no header and come back as a "~"
// frame with its length field; a routed raw frame (50) goes in the
// header's variant form with the check code over every byte, NUL and "&"
// included, or with a CRC when the request asks, and comes back
// ESC-stuffed; an image frame (120) goes in the usual header with its CRC.
TEST_F(EthernetTest, RawFramesGoOutAndComeBackByTheirKindsRules) {
  const std::string routed = "<01#RC\0&\x1b\rX"s;
  const std::string routed_reply = "<01$RC\0\x1b\r1"s;
  const std::string image = "<FB0001#\x1b" "CY\0\x1b\r"s;
  const std::string image_reply = "<FB0001$\x1b" "CY\0"s;
  struct Case {
    const char* what;
    std::function<std::string(int header)> answer;  // what the unit sends back
    std::function<int(std::string& got)> call;       // what the caller gets back
    std::function<std::string(int header)> write;    // what reached the unit
    std::string got;
  };
  const auto with_code = [](const std::string& text) { return text + check_code_of(text) + "\r"; };
  const auto with_crc = [](const std::string& text) { return text + crc_of(text) + "\r"; };
  const Case cases[] = {
      {"110: the bytes alone, the answer a counted \"~\" frame",
       [](int) { return "zz~\x01\x00\x02" "ABC"s; },
       [&](std::string& got) {
         const std::uint8_t data[] = {0x01, 0x00, 0x02};
         std::vector<std::uint8_t> out(64, 0xEE);
         std::int16_t length = 0;
         const int result = DulmoDevSendData(&record_, data, 3, out.data(), &length);
         got.assign(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(std::max<int>(length, 0)));
         return result;
       },
       [](int) { return "\x01\x00\x02"s; },
       "~\x01\x00\x02" "ABC"s},
      {"50: the variant header, a check code over every byte",
       [&](int header) { return from_unit(with_code(routed_reply), header); },
       [&](std::string& got) {
         const int result = send_request(REQ_ROUTED_RAW, routed, kRequestOneTry);
         got = stored(with_code(routed_reply).size() + 1);
         return result;
       },
       [&](int header) {
         const std::string frame = with_code(routed);
         return (header == 1 ? header_to_unit(frame.size(), true) : "") + frame;
       },
       with_code(routed_reply) + '\0'},
      {"50 with a CRC asked for",
       [&](int header) { return from_unit(with_crc(routed_reply), header); },
       [&](std::string& got) {
         const int result = send_request(REQ_ROUTED_RAW, routed, kRequestOneTry | kRequestImage);
         got = stored(with_crc(routed_reply).size() + 1);
         return result;
       },
       [&](int header) {
         const std::string frame = with_crc(routed);
         return (header == 1 ? header_to_unit(frame.size(), true) : "") + frame;
       },
       with_crc(routed_reply) + '\0'},
      {"120: the usual header, the answer behind its length",
       [&](int header) { return from_unit(with_crc(image_reply), header); },
       [&](std::string& got) {
         const int result = send_request(REQ_IMAGE, image, kRequestImage);
         got = stored(with_crc(image_reply).size() + 2);
         return result;
       },
       [&](int header) {
         const std::string frame = with_crc(image);
         return (header == 1 ? header_to_unit(frame.size()) : "") + frame;
       },
       counted(with_crc(image_reply))},
  };
  for (const int header : {1, 2}) {
    start({header, 5});
    peer().set_on(true);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", HEADER " + std::to_string(header));
      const std::size_t before = peer().writes().size();
      script(c.answer(header));
      std::string got;
      EXPECT_EQ(c.call(got), 0);
      EXPECT_EQ(got, c.got);
      const auto writes = peer().writes();
      ASSERT_EQ(writes.size(), before + 1);
      EXPECT_EQ(writes.back(), c.write(header));
    }
    peer().set_on(false);
    stop();
  }
}

// A raw frame whose answer fails (a spoilt check code or CRC, an answer
// cut short) ends with the failure's code and closes the connection, so
// that nothing left of it is taken for the next answer: the next exchange
// connects again and is answered.
TEST_F(EthernetTest, AFailedRawAnswerClosesTheConnection) {
  const std::string routed = "<01#RC"s;
  const std::string routed_reply = "<01$RC1"s;
  // A "~" frame with its CRC: the head gives 5, six bytes follow it.
  const std::string block = "~\x01\x00\x05" "A"s;
  const std::string image = "<FB0002#\x1b" "CY"s;
  const std::string image_reply = "<FB0002$\x1b" "CY"s;
  struct Case {
    const char* what;
    std::uint32_t kind;
    std::string data;
    std::uint16_t flags;
    std::string spoilt;  // the answer that fails
    int failed;
    std::string good;    // the next answer
    std::string stored;  // what the task gets from it
  };
  const Case cases[] = {
      {"50 with a spoilt check code", REQ_ROUTED_RAW, routed, kRequestOneTry,
       from_unit(routed_reply + "00\r", 1), kErrEtherCheckCode,
       from_unit(routed_reply + check_code_of(routed_reply) + "\r", 1),
       routed_reply + check_code_of(routed_reply) + "\r"},
      {"110 with a spoilt CRC", REQ_RAW_DATA, "\x01\x02"s, kRequestImage, block + "0000\r",
       kErrEtherCrc, block + crc_of(block) + "\r",
       counted(block + crc_of(block) + "\r")},
      {"120 cut short", REQ_IMAGE, image, kRequestImage, from_unit(image_reply, 1),
       kErrEtherNoReply, from_unit(image_reply + crc_of(image_reply) + "\r", 1),
       counted(image_reply + crc_of(image_reply) + "\r")},
  };
  start();
  peer().set_on(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_->frame_log().clear();
    script(c.spoilt);
    script(c.good);
    EXPECT_EQ(send_request(c.kind, c.data, c.flags), c.failed);
    ASSERT_EQ(send_request(c.kind, c.data, c.flags), 0);
    EXPECT_EQ(stored(c.stored.size()), c.stored);
    const auto frames = received();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].text, frames[0].text) << "the same frame went out again";
    EXPECT_NE(frames[1].channel, frames[0].channel) << "on a new connection";
  }
}

// A raw frame's look (request flag 0x0100) sends nothing: an answer that
// waits is taken by its kind's rules, and nothing waiting ends at once
// with 0 and an empty answer, never the last one.
TEST_F(EthernetTest, ARawFrameLookTakesWhatIsWaiting) {
  const std::string routed_reply = "<01$RC1**\r"s;
  const std::string image_reply = "<FB0003$\x1b" "CY\r"s;
  struct Case {
    const char* what;
    std::uint32_t kind;
    std::string waiting;  // what the unit sends by itself
    std::string stored;
  };
  const Case cases[] = {
      {"110", REQ_RAW_DATA, "~\x01\x00\x00" "B"s, counted("~\x01\x00\x00" "B"s)},
      {"50", REQ_ROUTED_RAW, from_unit(routed_reply, 1), routed_reply},
      {"120", REQ_IMAGE, from_unit(image_reply, 1), counted(image_reply)},
  };
  start();
  peer().set_on(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(peer().say(plcsim::escape_bytes(c.waiting)).ok());
    ASSERT_TRUE(eventually([&] {
      return send_request(c.kind, "", kRequestReceiveOnly) == 0 && stored(1) != "\0"s;
    }));
    EXPECT_EQ(stored(c.stored.size()), c.stored);
    EXPECT_EQ(send_request(c.kind, "", kRequestReceiveOnly), 0) << "nothing waits now";
    EXPECT_EQ(stored(c.stored.size()), std::string(c.stored.size(), '\0'));
  }
  EXPECT_EQ(received().size(), 0u) << "a look sends nothing";
}

}  // namespace
