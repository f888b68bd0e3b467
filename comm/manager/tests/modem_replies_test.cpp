// What the modem line reads out of a modem's answers, as tables.
#include "modem_replies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace commmanager;

TEST(ModemReplies, DialAnswersInDigitsAndWords) {
  struct Row {
    const char* reply;
    bool words;
    DialAnswer answer;
  };
  const Row rows[] = {
      {"1\r", false, DialAnswer::connected},
      {"5\r", false, DialAnswer::connected},   // connect codes vary with the speed
      {"10\r", false, DialAnswer::connected},
      {"12\r", false, DialAnswer::connected},
      {"2\r", false, DialAnswer::ringing},
      {"0\r", false, DialAnswer::failed},
      {"3\r", false, DialAnswer::failed},
      {"4\r", false, DialAnswer::failed},
      {"6\r", false, DialAnswer::failed},
      {"7\r", false, DialAnswer::failed},
      {"8\r", false, DialAnswer::failed},
      {"x%%%", false, DialAnswer::connected},
      // Text that is no result code does not connect: an echoed dial,
      // noise, a number too long to be a code.
      {"ATDT0123\r", false, DialAnswer::other},
      {"\xFF\xFE\r", false, DialAnswer::other},
      {"1234\r", false, DialAnswer::other},
      {"\r\nCONNECT 9600", true, DialAnswer::connected},
      {"\r\nRING", true, DialAnswer::ringing},
      {"%%%", true, DialAnswer::connected},
      {"\r\nBUSY", true, DialAnswer::failed},
      {"\r\nNO ANSWER", true, DialAnswer::failed},
      {"\r\nNO CARRIER", true, DialAnswer::failed},
      {"\r\nERROR", true, DialAnswer::failed},
      {"\r\nNO DAILTONE", true, DialAnswer::failed},
      {"ATDT0123\r", true, DialAnswer::other},
      {"\r\nOK", true, DialAnswer::other},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(read_dial_answer(row.reply, row.words), row.answer)
        << row.reply << (row.words ? " (words)" : " (digits)");
  }
}

// What the line brings while a reply is awaited: the modem's word for a
// lost call, or its code 3 on a line of its own, ends the call; a 3 that
// is part of a reply or of another code does not.
TEST(ModemReplies, LostCallIsHeardAmongTheLinesBytes) {
  struct Row {
    const char* heard;
    bool words;
    bool lost;
  };
  const Row rows[] = {
      {"\r\nNO CARRIER\r\n", true, true},
      {"%01$RD00\r\r\nNO CARRIER\r\n", true, true},
      {"NO CARR", true, false},  // not all of it yet
      {"\r\nBUSY\r\n", true, false},
      {"3\r", false, true},
      {"%01$RD0003\r3\r", false, true},
      {"\n3\r", false, true},
      {"%01$RD0003\r", false, false},  // the 3 ends a reply
      {"13\r", false, false},
      {"3", false, false},  // its CR still to come
      {"3\r", true, false},  // a modem in words says it in words
      {"\r\nNO CARRIER\r\n", false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(says_call_lost(row.heard, row.words), row.lost)
        << row.heard << (row.words ? " (words)" : " (digits)");
  }
}

TEST(ModemReplies, StatusTextsAndTheirCodes) {
  struct Row {
    const char* reply;
    bool words;
    std::string text;
    std::optional<int> code;
  };
  const Row rows[] = {
      {"\r\nRING\r\n\r\nID=0312345678", true, "2", kModemRing},
      {"\r\nCONNECT 2400", true, "10", kModemConnect},
      {"\r\nNO CARRIER", true, "3", kModemNoCarrier},
      {"\r\nERROR", true, "4", kModemError},
      {"\r\nNO DAILTONE", true, "6", kModemNoDialtone},
      {"\r\nBUSY", true, "7", kModemBusy},
      {"\r\nNO ANSWER", true, "8", kModemNoAnswer},
      {"abc%%%", true, "10", kModemConnect},
      {"\r\nOK", true, "\r\nOK", std::nullopt},
      {"2\rID=0312345678", false, "2\rID=0312345678", kModemRing},
      {"10", false, "10", kModemConnect},
      {"3", false, "3", kModemNoCarrier},
      {"hello", false, "hello", std::nullopt},
  };
  for (const Row& row : rows) {
    const StatusText status = read_status_text(row.reply, row.words);
    EXPECT_EQ(status.text, row.text) << row.reply;
    EXPECT_EQ(status.code, row.code) << row.reply;
  }
  EXPECT_EQ(read_status_text(std::string(300, 'x'), true).text.size(), kStatusTextLimit);
  EXPECT_EQ(read_status_text(std::string(300, '9'), false).text.size(), kStatusTextLimit);
}

TEST(ModemReplies, CallerNumberIsTakenFromTheFirstZeroAndNeverPastTheReply) {
  struct Row {
    const char* reply;
    std::optional<std::string> number;
  };
  const Row rows[] = {
      {"\r\nRING\r\n\r\nID=0312345678\r\n", "0312345678\r\n"},
      {"2\rID=09012345678901234567", "090123456789012"},
      {"\r\nRING\r\n\r\nID=PRIVATE\r\n", std::nullopt},
      {"\r\nRING", std::nullopt},
      {"0", "0"},
  };
  for (const Row& row : rows) EXPECT_EQ(caller_number(row.reply), row.number) << row.reply;
}

TEST(ModemReplies, EscapeCharacterFromTheInitialisationText) {
  struct Row {
    const char* init;
    char escape;
  };
  const Row rows[] = {
      {"ATV1E0S0=1S2=43", '+'}, {"ATS2=200", '+'}, {"ats2=33", '!'}, {"ATS2=127", '\x7F'},
      {"ATS2=128", '+'},        {"ATS2=", '+'},    {"ATE0", '+'},     {"", '+'},
      {"ATS2=0431", '+'},  // three digits at most: 43
  };
  for (const Row& row : rows) EXPECT_EQ(escape_character(row.init), row.escape) << row.init;
}

// A modem echoes each command as it came until told not to: the answer
// is what follows the whole echo and its line end. A reply that is the
// echo alone has no answer yet; one that is not the echo is the answer.
TEST(ModemReplies, TheAnswerFollowsTheModemsEcho) {
  struct Row {
    const char* reply;
    const char* command;
    std::optional<std::string_view> answer;
    bool took_initialisation;
  };
  const Row rows[] = {
      // Digits: a read ends at CR, so the echo and the answer come apart.
      {"ATE0V0S0=0S12=10\r", "ATE0V0S0=0S12=10", std::nullopt, false},
      {"0\r", "ATE0V0S0=0S12=10", "0\r", true},
      {"ATE0V0\r0\r", "ATE0V0", "0\r", true},
      {"ATE0V0\r4\r", "ATE0V0", "4\r", false},
      {"4\r", "ATE0V0", "4\r", false},
      {"ATE0V0", "ATE0V0\r", std::nullopt, false},  // the command as it went out
      {"\nATE0V0\r", "ATE0V0", std::nullopt, false},
      // Words: the answer comes with the echo.
      {"ATZ\r\r\nOK", "ATZ", "OK", true},
      {"\r\nOK", "ATZ", "\r\nOK", true},
      {"ATZ\r\r\nERROR", "ATZ", "ERROR", false},
      {"ATH0\r\r\nNO CARRIER", "ATH0", "NO CARRIER", false},
      // Not the echo of the command: the reply is the answer.
      {"ATE0\r", "ATE0V0", "ATE0\r", false},
      {"ATE0V0S0\r", "ATE0V0", "ATE0V0S0\r", false},
      {"ate0v0\r", "ATE0V0", "ate0v0\r", false},
      {"\r\n", "ATZ", "\r\n", false},
      {"", "ATZ", "", false},
      {"0\r", "", "0\r", true},
      {"OK", "OK", std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(row.reply))
                                    << " after " << row.command);
    const std::optional<std::string_view> answer = answer_after_echo(row.reply, row.command);
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(took_initialisation(answer.value_or("")), row.took_initialisation);
  }
}

TEST(ModemReplies, AnswersOfCommandsAndDialTexts) {
  EXPECT_TRUE(modem_said("0\r", false, {kModemOk}));
  EXPECT_TRUE(modem_said("3\r", false, {kModemOk, kModemNoCarrier}));
  EXPECT_FALSE(modem_said("4\r", false, {kModemOk, kModemNoCarrier}));
  EXPECT_FALSE(modem_said("10\r", false, {kModemOk}));
  EXPECT_TRUE(modem_said("\r\nOK", true, {kModemOk}));
  EXPECT_TRUE(modem_said("\r\nNO CARRIER", true, {kModemOk, kModemNoCarrier}));
  EXPECT_FALSE(modem_said("\r\nERROR", true, {kModemOk, kModemNoCarrier}));

  for (const char* good : {"ATDT0123", "ATDP 03-1234,5", "ATX3DT0123W456"}) {
    EXPECT_TRUE(dial_text_acceptable(good)) << good;
  }
  for (const char* bad : {"", "ATDT0123\rATZ", "ATDT0123\n", "ATDT\x1B", "ATDT\x7F"}) {
    EXPECT_FALSE(dial_text_acceptable(bad)) << bad;
  }
}

}  // namespace
