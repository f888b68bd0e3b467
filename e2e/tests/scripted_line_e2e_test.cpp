// What is no PLC text frame, through the manager program on a
// pseudo-terminal whose far end is the simulator's scripted peer: raw
// texts and bytes, the board-only random access on a COM port, the PHS
// link's answer rules and repeats, and data the PLC sends unasked. The
// peer records each write as it reached the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "platform/endpoint.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/numbered.h"
#include "plclink/phs.h"
#include "plclink/raw.h"
#include "plclink/transport.h"
#include "plcsim/byte_escapes.h"
#include "testsupport/wait.h"

namespace {

using namespace plclink;
using namespace std::string_literals;
using e2e_test::EndToEndTest;

constexpr std::size_t kAreaRead = 2100;

class ScriptedLineTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    peer().set_on(true);
  }

  plcsim::Responder& peer() { return sim_.responder(); }
  void script(const std::vector<std::string>& answers) {
    for (const std::string& answer : answers) {
      ASSERT_TRUE(peer().add_answer(plcsim::escape_bytes(answer)).ok());
    }
  }
  // The writes that reached the line since `from`.
  std::vector<std::string> writes_since(std::size_t from) {
    const auto all = peer().writes();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }

  int send_request(std::uint32_t kind, std::string_view data, std::uint16_t flags) {
    return EndToEndTest::send_request(kind, *request_of(data, flags));
  }
  std::string stored(std::size_t length) {
    std::string area(length, '\0');
    QorInterGetData(record_.task_number, static_cast<std::int32_t>(length), area.data());
    return area;
  }
};

struct Exchange {
  int result = 0;
  std::string got;  // what the caller got back
};

TEST_F(ScriptedLineTest, RawKindsWriteAndStoreAsTheirKindSays) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    std::function<Exchange()> call;
    std::vector<std::string> writes;
    std::string got;
  };
  const Case cases[] = {
      // Nothing goes on the line: the next case's write comes alone.
      {"20: random access on a COM port sends nothing",
       {},
       [&] { return Exchange{send_request(REQ_RANDOM, "\x01\x02\x03"s, 0), ""}; },
       {},
       ""},
      {"110: the bytes as they are, the answer a counted binary block",
       {"zz~\x01\x00\x02" "ABC"s},
       [&] {
         const std::uint8_t data[] = {0x01, 0x00, 0x02};
         std::vector<std::uint8_t> out(64, 0xEE);
         std::int16_t length = 0;
         const int result = DulmoDevSendData(&record_, data, 3, out.data(), &length);
         return Exchange{result, std::string(reinterpret_cast<char*>(out.data()),
                                             static_cast<std::size_t>(std::max<int>(length, 0)))};
       },
       {"\x01\x00\x02"s},
       "~\x01\x00\x02" "ABC"s},
      {"101: framed, the answer from its fourth character",
       {"%01$RC1**\r"},
       [&] {
         std::vector<char> out(118, 'x');
         const int result = P3SendMessage(&record_, 1, "%01#RCSR0000", out.data(), nullptr);
         return Exchange{result, std::string(out.data(), 8)};
       },
       {"%01#RCSR000017\r"},
       "$RC1**\r"s + '\0'},
      {"50: check code over every character, the answer kept through an ESC-protected CR",
       {"%01$RC\x1b\r1**\r"},
       [&] { return Exchange{send_request(REQ_ROUTED_RAW, "%01#RC&", 0), stored(13)}; },
       {"%01#RC&30\r"},
       "%01$RC\x1b\r1**\r"s + '\0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = peer().writes().size();
    script(c.answers);
    const Exchange exchange = c.call();
    EXPECT_EQ(exchange.result, 0);
    EXPECT_EQ(exchange.got, c.got);
    if (!c.writes.empty()) {
      ASSERT_TRUE(testsupport::eventually([&] { return peer().writes().size() >= before + c.writes.size(); }));
    }
    EXPECT_EQ(writes_since(before), c.writes);
  }
}

std::string phs_frame_answer(std::string_view payload) {
  char code[5];
  std::snprintf(code, sizeof code, "%04X",
                PHS_TXRT_Crc(reinterpret_cast<const std::uint8_t*>(payload.data()),
                             static_cast<std::int16_t>(payload.size())));
  return "\xFF\xFF\x02"s + std::string(payload) + code + "\xFF\xFF";
}

// Each rule that ends a PHS answer, with the bytes a PHS site sends.
TEST_F(ScriptedLineTest, EachPhsAnswerRuleEndsItsAnswer) {
  struct Case {
    const char* what;
    PhsOptions options;
    std::string answer;        // what the site sends
    std::int16_t answer_length;
    int result;
    std::string got;           // the caller's answer bytes
  };
  const PhsOptions plain{}, framed{1, 1, 0, 0, 0, 0}, ack_nak{0, 0, 1, 0, 0, 0},
      enq{0, 0, 0, 1, 0, 0}, dle_eot{0, 0, 0, 0, 1, 0}, percent{0, 0, 0, 0, 0, 1};
  const Case cases[] = {
      {"expected length", plain, "WXYZ", 4, 0, "WXYZ"},
      {"0xFF frame after junk, its check code right", framed, "ab" + phs_frame_answer("XYZ"), 3, 0,
       "XYZ"},
      {"0xFF frame whose check code is wrong", framed, "\xFF\xFF\x02XYZ0000\xFF\xFF"s, 3,
       kErrCheckCode, "XYZ"},
      {"ACK alone", ack_nak, "\x06", 2, 0, "\x06"s + '\0'},
      {"NAK and one byte", ack_nak, "\x15\x31", 2, 0, "\x15\x31"},
      {"ENQ alone", enq, "\x05", 1, 0, "\x05"},
      // The expected length must not end the answer before DLE EOT does.
      {"DLE EOT after data", dle_eot, "data\x10\x04", 8, 0, "\x10\x04"s + std::string(6, '\0')},
      {"a run of %, broken once", percent, "%%x%%%", 3, 0, "%%%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = peer().writes().size();
    script({c.answer});
    const std::uint8_t payload[] = {'P', 'Q', 'R'};
    std::vector<std::uint8_t> got(static_cast<std::size_t>(c.answer_length), 0xEE);
    EXPECT_EQ(CommX_PHS(&record_, c.options, 3, payload, c.answer_length, got.data()), c.result);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.got);
    const std::string sent = c.options.wrap != 0 ? phs_frame_answer("PQR") : "PQR";
    EXPECT_EQ(writes_since(before), std::vector<std::string>{sent});
  }
}

// A checked PHS text: the modem's echo is passed over, an answer to another
// frame is dropped, and a spoilt or missing answer has the frame written
// again, up to three times.
TEST_F(ScriptedLineTest, CheckedPhsTextsPassOverEchoesAndRepeat) {
  constexpr int kCheckedAndMatched = 3;
  const std::string frame = "AB01" "02\r";  // "AB01" and its check code
  struct Case {
    const char* what;
    bool echo;
    std::vector<std::string> answers;
    int result;
    std::string got;
    std::size_t writes;
  };
  const Case cases[] = {
      {"the modem's echo passed over", true, {"ABOK**\r"}, 0, "ABOK**\r", 1},
      {"another frame's answer dropped", false, {"XYNO**\rABOK**\r"}, 0, "ABOK**\r", 1},
      {"a wrong check code written again", false, {"ABOK00\r", "ABOK**\r"}, 0, "ABOK**\r", 2},
      {"three repeats, then the error", false, {"ABOK00\r", "ABOK00\r", "ABOK00\r", "ABOK00\r"},
       kErrCheckCode, "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer().set_echo(c.echo);
    const std::size_t before = peer().writes().size();
    script(c.answers);
    char got[16] = {};
    EXPECT_EQ(PHSfunc(&record_, kCheckedAndMatched, "AB01", sizeof got, got), c.result);
    EXPECT_EQ(std::string(got), c.got);
    EXPECT_EQ(writes_since(before), std::vector<std::string>(c.writes, frame));
  }
  peer().set_echo(false);
}

// Kind 27 reads what the PLC sends by itself and writes nothing.
TEST_F(ScriptedLineTest, DataThePlcSendsUnaskedIsRead) {
  const auto sent = [&] { return sim_.frame_log().entries(plcsim::Direction::sent).size(); };
  const std::size_t before = sent();
  ASSERT_TRUE(peer().say("%01$RC1**\\r").ok());
  ASSERT_TRUE(testsupport::eventually([&] { return sent() == before + 1; }));
  std::vector<char> out(32, 'x');
  ASSERT_EQ(QorRecData(&record_, static_cast<std::uint16_t>(out.size()), out.data()), 0);
  EXPECT_EQ(std::string(out.data()), "%01$RC1**\r");
  EXPECT_EQ(QorRecData(&record_, static_cast<std::uint16_t>(out.size()), out.data()), kErrNoReply)
      << "nothing more came";
  EXPECT_TRUE(peer().writes().empty());
}

}  // namespace
