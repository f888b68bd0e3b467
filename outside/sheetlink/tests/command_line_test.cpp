// sheetctl's command line and batch files, read without a main program.
#include "command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using namespace sheetctl;
using sheetlink_test::field;

// Each argument list here must be rejected. The trailing comments name the limit that each one
// crosses.
TEST(CommandLine, RefusesWhatTheRecordsCannotCarry) {
  const std::string long_name(256, 'n');
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"--timeout", "0", "status"},
      {"frobnicate"},
      {"request", "2", "1"},                           // no device
      {"request", "4", "1", "DT1"},                    // no such kind
      {"request", "2", "256", "DT1"},                  // station
      {"request", "2", "1", "DTXY1"},                  // device letters over 3
      {"request", "2", "1", "DT123456"},               // number over 5
      {"request", "2", "1", "DT"},                     // no number
      {"request", "2", "1", "DT1A0"},                  // a hexadecimal digit only at the end
      {"request", "3", "1", "DT1", "--text", std::string(33, 't')},
      {"request", "3", "1", "DT1", "--text", "日本語の文字を十七字まで書いてみる"},  // 34 bytes
      {"request", "3", "1", "DT1", "--form", "17", "--text", "t"},    // a text of more than 16 words
      {"request", "3", "1", "DT1", "--form", "32767", "--text", "t"},
      {"request", "2", "1", "DT1", "--value", "1e999"},
      {"request", "2", "1", "DT1", "--form"},
      {"request", "2", "1", "DT1", "--value", "1", "--colour", "3"},
      {"command", "5"},
      {"command", "1", "--sheet", long_name},
      {"command", "1", "--book", long_name},
      {"event", "V1000"},                              // word 100
      {"event", "1600"},
      {"event", "V12", "2"},
      {"cyclic", "0", "1", "60"},
      {"cyclic", "101", "1", "60"},
      {"cyclic", "1", "2", "60"},
      {"collect", "maybe"},
      {"mail-reset", "100", "a", "b"},
      {"mail-reset", "1", "a"},
      {"mail-reset", "1", std::string(300, 'p'), "b"},
      {"messages", "--ack", "1"},
      {"watch", "--count", "-1"},
  };
  for (const auto& args : refused) {
    std::string shown;
    // Arguments are cut to 20 characters so that the 256- and 300-character ones keep the failure
    // message short.
    for (const auto& a : args) shown += "[" + a.substr(0, 20) + "]";
    EXPECT_FALSE(parse_command_line(args)) << shown;
  }
}

TEST(CommandLine, FillsTheRequestRecords) {
  // --timeout comes before the subcommand and ends up in timeout_ms. The other options fill the
  // request, value and extra records.
  auto parsed = parse_command_line({"--timeout", "2500", "request", "3", "7", "DT9999", "--form", "3", "--text",
                                    "温度ok", "--cell", "5,-2", "--definition", "12", "--item-station", "7"});
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->timeout_ms, 2500u);
  const auto& r = std::get<RequestCommand>(parsed->command);
  EXPECT_EQ(field(r.request.kind), 3);
  EXPECT_EQ(field(r.request.station), 7);
  EXPECT_STREQ(r.request.device, "DT");
  EXPECT_STREQ(r.request.number, "9999");
  EXPECT_EQ(field(r.request.form), 3);
  EXPECT_STREQ(r.value.text, "\x89\xb7\x93\x78ok") << "kept in the Japanese code page";
  // A background colour that is not given is stored as -1, not 0.
  EXPECT_EQ(field(r.value.back_colour), -1);
  EXPECT_EQ(field(r.extra.cell[0]), 5);
  EXPECT_EQ(field(r.extra.cell[1]), -2);
  EXPECT_EQ(field(r.extra.definition), 12);
  EXPECT_EQ(field(r.extra.station), 7);

  parsed = parse_command_line({"request", "1", "0", "R10F", "--operation", "2", "--bits", "-1"});
  ASSERT_TRUE(parsed) << parsed.error().message;
  const auto& contact = std::get<RequestCommand>(parsed->command);
  EXPECT_STREQ(contact.request.number, "10F");
  // memcpy reads the first four bytes of the value area as an int32, so --bits -1 should set all
  // 32 bits.
  std::int32_t bits = 0;
  std::memcpy(&bits, &contact.value.value, sizeof bits);
  EXPECT_EQ(bits, -1) << "the state taken from the first 32 bits of the value area";

  // Form 16 is the upper bound, and an empty --text still counts as a value being given.
  parsed = parse_command_line({"request", "3", "1", "DT0", "--form", "16", "--text", ""});
  ASSERT_TRUE(parsed) << "16 words is the longest text: " << parsed.error().message;
  EXPECT_FALSE(parse_batch("3 1 DT0 --form 17 --text t\n")) << "in a batch file too";

  // Kind 5 takes "-" as its device, which leaves the device field empty.
  parsed = parse_command_line({"request", "5", "3", "-", "--operation", "0"});
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_STREQ(std::get<RequestCommand>(parsed->command).request.device, "");
}

// The main program writes a word or text request's value before it reads
// the device back, so one without its value would write 0 or an empty text.
TEST(CommandLine, AWordOrTextRequestNeedsTheValueItWrites) {
  // refusal is a piece of text the error message must contain: the option the request lacks.
  struct Case {
    std::vector<std::string> args;
    const char* refusal;  // nullptr: taken
  };
  const std::vector<Case> cases = {
      {{"request", "2", "1", "DT1"}, "--value"},
      {{"request", "2", "255", "DT1", "--form", "2"}, "--value"},
      {{"request", "2", "1", "DT1", "--bits", "5"}, "--value"},
      {{"request", "3", "1", "DT1", "--form", "2"}, "--text"},
      {{"request", "3", "1", "DT1", "--value", "3"}, "--text"},
      {{"request", "2", "1", "DT1", "--value", "0"}, nullptr},
      {{"request", "3", "1", "DT1", "--text", ""}, nullptr},
      {{"request", "1", "1", "R10", "--operation", "1"}, nullptr},
      {{"request", "5", "1", "-", "--operation", "0"}, nullptr},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_command_line(c.args);
    // Every case has at least four arguments, so indexes 1 to 3 (kind, station, device) always
    // exist.
    const std::string shown = c.args[1] + " " + c.args[2] + " " + c.args[3];
    if (c.refusal == nullptr) {
      EXPECT_TRUE(parsed) << shown << ": " << parsed.error().message;
      continue;
    }
    ASSERT_FALSE(parsed) << shown;
    EXPECT_NE(parsed.error().message.find(c.refusal), std::string::npos) << parsed.error().message;
  }
  const auto batch = parse_batch("2 1 DT0 --value 1\n2 1 DT1\n");
  ASSERT_FALSE(batch) << "in a batch file too";
  EXPECT_NE(batch.error().message.find("line 2"), std::string::npos) << batch.error().message;
}

TEST(CommandLine, ReadsEventsByNameOrNumber) {
  struct Case {
    const char* text;
    int number;  // -1: refused
  };
  // The expected numbers fit a decimal word times 16 plus a last hexadecimal bit. V12 is 1*16+2 =
  // 18 and V99F is 99*16+15 = 1599, the highest. V1234 would be 123*16+4 = 1972 and is refused, as
  // are a hexadecimal letter before the last place (V9A0) and a bare V.
  const Case cases[] = {{"V0", 0}, {"V12", 18}, {"v1f", 31}, {"V99F", 1599}, {"1599", 1599}, {"0", 0},
                        {"V", -1}, {"V9A0", -1}, {"VG", -1}, {"V1234", -1}, {"-1", -1}, {"x", -1}};
  for (const Case& c : cases) {
    const auto n = parse_event(c.text);
    if (c.number < 0) {
      EXPECT_FALSE(n) << c.text;
    } else {
      EXPECT_EQ(n, c.number) << c.text;
    }
  }
}

TEST(CommandLine, ABatchFileIsOneRequestPerLineAndNeverEmptyOrTooLong) {
  // Comment lines, blank lines, leading spaces and a CRLF ending are all accepted, and only the
  // two request lines count.
  auto items = parse_batch("# comment\n\n  2 1 DT0 --value 5\r\n1 1 R100 --form 1 --operation 1\n");
  ASSERT_TRUE(items) << items.error().message;
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ(field((*items)[0].value.value), 5.0);
  EXPECT_EQ(field((*items)[1].request.form), 1);

  // Input with no request line, whether empty or only comments, is refused rather than sending an
  // empty batch.
  EXPECT_FALSE(parse_batch("")) << "sending nothing";
  EXPECT_FALSE(parse_batch("# only a comment\n"));
  const auto bad = parse_batch("2 1 DT0 --value 1\n2 1 DTXY0 --value 1\n");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("line 2"), std::string::npos) << bad.error().message;
  // --cell is accepted on a single request but refused on a batch line.
  EXPECT_FALSE(parse_batch("2 1 DT0 --value 1 --cell 1,2\n")) << "cells belong to single requests";

  std::string full;
  // Builds exactly kBatchItemMax lines, each with its own device number, which is the most the
  // batch table holds.
  for (std::size_t i = 0; i < sheetlink::kBatchItemMax; ++i) full += "2 1 DT" + std::to_string(i) + " --value 1\n";
  EXPECT_TRUE(parse_batch(full));
  EXPECT_FALSE(parse_batch(full + "2 1 DT0 --value 1\n")) << "one more than the table holds";
}

}  // namespace
