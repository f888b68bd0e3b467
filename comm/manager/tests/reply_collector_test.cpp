// What ends a reply and what is dropped before it, for each way of reading.
#include "reply_collector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using commmanager::ReadMode;
using commmanager::ReplyCollector;
using State = ReplyCollector::State;

// What one run of feed_all leaves: the last state, the noise dropped over all chunks, and the
// unread tail of the chunk that ended the reply.
struct Fed {
  State state = State::collecting;
  std::string noise;
  std::string rest;  // what the finished reply left of its last chunk
};

// Feeds the chunks in order with one noise string for all of them, so noise from several chunks
// adds up. On the first state other than collecting, used tells how much of that chunk the reply
// took, the tail becomes rest, and later chunks are never fed. If every chunk leaves it
// collecting, rest stays empty.
Fed feed_all(ReplyCollector& collector, const std::vector<std::string>& chunks) {
  Fed fed;
  for (const std::string& chunk : chunks) {
    std::size_t used = 0;
    fed.state = collector.feed(chunk, fed.noise, used);
    if (fed.state != State::collecting) {
      fed.rest = chunk.substr(used);
      break;
    }
  }
  return fed;
}

TEST(ReplyCollector, EachModeEndsItsReplyWhereItShould) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    ReadMode mode;
    bool answer_mode;
    std::vector<std::string> chunks;
    State state;
    std::string reply;
    std::string noise;
    std::string rest;
  };
  // Text mode drops everything before its start character as noise and stops at CR, and a NUL
  // inside it is stored as a space. Plain skips a leading CR, and in answer mode a reply of "2 \r"
  // goes on to the next CR-ended line while "22\r" ends at once. The modem modes end at the result
  // word before its CR LF, and CONNECT ends without its speed. The binary block is stored behind
  // the bytes 7 and 0, 7 being the length of "~\x01\x00\x02ABC".
  const Case cases[] = {
      {"text", ReadMode::text, false, {"%01$RC", "1**\r"}, State::done, "%01$RC1**\r", "", ""},
      {"text after noise chunks",
       ReadMode::text,
       false,
       {"\xFF~?", "\r\n", "x<01$RC**\rnext"},
       State::done,
       "<01$RC**\r",
       "\xFF~?\r\nx",
       "next"},
      {"text not finished",
       ReadMode::text,
       false,
       {"noise", "%01$R"},
       State::collecting,
       "%01$R",
       "noise",
       ""},
      {"text with a NUL",
       ReadMode::text,
       false,
       {"%01$R\0C**\r"s},
       State::done,
       "%01$R C**\r",
       "",
       ""},
      {"plain", ReadMode::plain, false, {"\r0\r"}, State::done, "0\r", "", ""},
      {"plain, a CR later", ReadMode::plain, false, {"AB", "C\rD"}, State::done, "ABC\r", "", "D"},
      {"plain answer of a caller",
       ReadMode::plain,
       true,
       {"2 \r", "ID12\rx"},
       State::done,
       "2 \rID12\r",
       "",
       "x"},
      {"plain digits in answer mode", ReadMode::plain, true, {"22\r"}, State::done, "22\r", "", ""},
      {"modem command",
       ReadMode::modem_command,
       false,
       {"ATZ\r\r\nO", "K\r\n"},
       State::done,
       "ATZ\r\r\nOK",
       "",
       "\r\n"},
      {"modem dial",
       ReadMode::modem_dial,
       false,
       {"\r\nCONNECT 9600"},
       State::done,
       "\r\nCONNECT",
       "",
       " 9600"},
      {"modem ring", ReadMode::modem_dial, false, {"RING\r"}, State::done, "RING", "", "\r"},
      {"modem ring in answer mode",
       ReadMode::modem_dial,
       true,
       {"RING\r", "\r\nID5\r"},
       State::done,
       "RING\r\r\nID5\r",
       "",
       ""},
      {"modem escape", ReadMode::modem_dial, false, {"x%%%"}, State::done, "x%%%", "", ""},
      // The failure words are answers too, to a command and to a dial.
      {"hang-up answered NO CARRIER",
       ReadMode::modem_command,
       false,
       {"\r\nNO CARR", "IER\r\n"},
       State::done,
       "\r\nNO CARRIER",
       "",
       "\r\n"},
      {"command refused", ReadMode::modem_command, false, {"\r\nERROR\r\n"}, State::done,
       "\r\nERROR", "", "\r\n"},
      {"dial busy", ReadMode::modem_dial, false, {"\r\nBUSY\r\n"}, State::done, "\r\nBUSY", "",
       "\r\n"},
      {"dial not answered", ReadMode::modem_dial, false, {"\r\nNO ANSWER"}, State::done,
       "\r\nNO ANSWER", "", ""},
      {"no dial tone", ReadMode::modem_dial, false, {"\r\nNO DAILTONE\r\n"}, State::done,
       "\r\nNO DAILTONE", "", "\r\n"},
      {"carrier lost", ReadMode::modem_dial, false, {"\r\nNO CARRIER\r\n"}, State::done,
       "\r\nNO CARRIER", "", "\r\n"},
      {"dial refused", ReadMode::modem_dial, false, {"\r\nERROR\r\n"}, State::done, "\r\nERROR",
       "", "\r\n"},
      {"an echo alone goes on", ReadMode::modem_dial, false, {"ATDT0123\r"}, State::collecting,
       "ATDT0123\r", "", ""},
      {"escaped CR",
       ReadMode::esc_text,
       false,
       {"\rA\x1B\rB\r"},
       State::done,
       "A\x1B\rB\r",
       "",
       ""},
      {"image frame: NULs kept, ESC pairs protect a CR, noise before its start",
       ReadMode::image_frame,
       false,
       {"\0\r?<FB0001$\0\x1B"s, "\r\x1B\x1B", "\rnext"},
       State::done,
       "<FB0001$\0\x1B\r\x1B\x1B\r"s,
       "\0\r?"s,
       "next"},
      {"binary block",
       ReadMode::binary_block,
       false,
       {"zz~\x01\x00"s,
        "\x02"
        "ABC!"s},
       State::done,
       "\x07\x00~\x01\x00\x02"
       "ABC"s,
       "zz",
       "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 64 bytes is more than any row's reply, so no row stops for length.
    ReplyCollector collector(c.mode, 64, c.answer_mode);
    const Fed fed = feed_all(collector, c.chunks);
    EXPECT_EQ(fed.state, c.state);
    EXPECT_EQ(collector.reply(), c.reply);
    EXPECT_EQ(fed.noise, c.noise);
    EXPECT_EQ(fed.rest, c.rest);
  }
}

// With a limit of 8, five bytes holding a NUL are taken and marked. Six more bring the reply to
// eleven, past eight, so it stops as too_long, and clear drops both the mark and the started
// state. The other modes get five bytes against a limit of four.
TEST(ReplyCollector, NulsAreMarkedAndTooLongRepliesStop) {
  ReplyCollector text(ReadMode::text, 8);
  std::string noise;
  std::size_t used = 0;
  EXPECT_EQ(text.feed(std::string("%01\0$", 5), noise, used), State::collecting);
  EXPECT_TRUE(text.has_nul());
  EXPECT_EQ(text.feed("RC1**\r", noise, used), State::too_long);
  text.clear();
  EXPECT_FALSE(text.has_nul());
  EXPECT_FALSE(text.started());

  for (ReadMode mode : {ReadMode::plain, ReadMode::modem_command, ReadMode::esc_text}) {
    ReplyCollector collector(mode, 4);
    EXPECT_EQ(collector.feed("ABCDE", noise, used), State::too_long);
  }
  ReplyCollector block(ReadMode::binary_block, 4);
  EXPECT_EQ(block.feed(std::string("~\0\x10", 3) + "xx", noise, used), State::too_long);
}

// On a line whose replies are told apart by their text, a start character
// inside a text reply begins the next one: the reply so far was cut, and
// the start character is left to the next reply.
TEST(ReplyCollector, AStartCharacterInsideATextReplyCutsItWhenAskedTo) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    State state;
    std::string reply;
    std::string rest;
  };
  const Case cases[] = {
      {"a cut answer, then a whole one", {"%01$RD12", "%01$RT**\r"}, State::cut, "%01$RD12",
       "%01$RT**\r"},
      {"a start character alone", {"%<01$RT**\r"}, State::cut, "%", "<01$RT**\r"},
      {"within one chunk", {"x%01$RD%02$RC1**\r"}, State::cut, "%01$RD", "%02$RC1**\r"},
      {"a whole answer", {"%01$RC1**\r%"}, State::done, "%01$RC1**\r", "%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 2049 bytes leave room for every one of these replies, so only a start character or a CR ends
    // one.
    ReplyCollector collector(ReadMode::text, 2049);
    // After this call a start character ends the reply as cut and stays for the next reply. After
    // a finished reply, a lone % is left as rest with the state done.
    collector.restart_at_start();
    const Fed fed = feed_all(collector, c.chunks);
    EXPECT_EQ(fed.state, c.state);
    EXPECT_EQ(collector.reply(), c.reply);
    EXPECT_EQ(fed.rest, c.rest);
  }
  // Without it, the reply takes what comes to its CR (an ESC-protected or
  // Ethernet reader's way).
  ReplyCollector plain_text(ReadMode::text, 2049);
  // These are the same chunks as the first row, but the second % is kept inside, giving one
  // 17-character reply ended by the CR.
  const Fed fed = feed_all(plain_text, {"%01$RD12", "%01$RT**\r"});
  EXPECT_EQ(fed.state, State::done);
  EXPECT_EQ(plain_text.reply(), "%01$RD12%01$RT**\r");
}

}  // namespace
