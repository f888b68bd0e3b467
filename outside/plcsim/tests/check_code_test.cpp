/*
 * Checks the check code: the exclusive or of the covered characters, written as two upper-case hex
 * digits and placed before any trailing "&". Received codes are accepted in either case, or as
 * "**". The file also checks how parse_frame splits a frame into start, station, body and
 * continuation mark, and that build_frame output passes the PC's check.
 */
#include <gtest/gtest.h>

#include "pc_side.h"
#include "plcsim/check_code.h"
#include "plcsim/frame.h"

namespace plcsim {
namespace {

TEST(CheckCode, MatchesTheExclusiveOrOfTheCoveredCharacters) {
  struct Row {
    std::string_view text;
    std::uint8_t code;
  };
  // For "%01#RT": 0x25 ^ 0x30 ^ 0x31 ^ 0x23 ^ 0x52 ^ 0x54 = 0x01. An empty text gives 0.
  const Row rows[] = {
      {"", 0x00},
      {"%", 0x25},
      {"%01#RT", 0x01},
      {"%EE#RT", 0x25 ^ 'E' ^ 'E' ^ '#' ^ 'R' ^ 'T'},
      {"<01#RDD0000000005", static_cast<std::uint8_t>(plcsim_test::xor_of("<01#RDD0000000005"))},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(check_code(r.text), r.code) << r.text;
  }
  EXPECT_EQ(format_check_code(0x01), "01");
  EXPECT_EQ(format_check_code(0xAB), "AB");
  EXPECT_EQ(format_check_code(0x0F), "0F");
}

TEST(CheckCode, FramingPutsTheCodeBeforeTheContinuationMark) {
  EXPECT_EQ(add_check_code("%01#RT"), "%01#RT01\r");
  EXPECT_EQ(add_check_code("%01#WDD0000000001&"), plcsim_test::pc_frame("%01#WDD0000000001&"));
  // For "%01&" the code covers only "%01" and sits between the station and "&".
  std::string framed = add_check_code("%01&");
  EXPECT_EQ(framed.substr(framed.size() - 2), "&\r");
  EXPECT_EQ(framed.substr(3, 2), format_check_code(check_code("%01")));
}

TEST(CheckCode, ReceivedCodesAreReadInEitherCaseAndStarsPass) {
  struct Row {
    std::string_view covered;
    std::string_view digits;
    bool ok;
  };
  std::string code = format_check_code(check_code("%01#RCCX00000001"));  // has a letter
  std::string lower = code;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A code matches if its two hex digits equal the computed code in either case, or if it is "**".
  // A single digit, a half star or a non-hex digit fails.
  const Row rows[] = {
      {"%01#RT", "01", true},   {"%01#RT", "**", true},    {"%01#RT", "10", false},
      {"%01#RT", "0G", false},  {"%01#RT", "1", false},    {"%01#RT", "*1", false},
      {"%01#RCCX00000001", code, true}, {"%01#RCCX00000001", lower, true},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(check_code_matches(r.covered, r.digits), r.ok) << r.covered << " " << r.digits;
  }
}

TEST(Frame, ParsesStartStationBodyAndContinuation) {
  struct Row {
    std::string frame;
    bool parsed;
    char start;
    std::string station;
    std::string body;
    bool continued;
    bool readable;
    bool check_ok;
  };
  // "%01#RT0\r" still parses: the two characters before CR are taken as the code, leaving body
  // "#R" and a failing check. "%01X\r" and "%01\r" parse but are unreadable. A one-digit station,
  // a "$" start or a missing CR does not parse at all.
  const Row rows[] = {
      {plcsim_test::pc_frame("%01#RT"), true, '%', "01", "#RT", false, true, true},
      {plcsim_test::pc_frame("<EE#RDD0000000001"), true, '<', "EE", "#RDD0000000001", false, true, true},
      {plcsim_test::pc_frame("%05&"), true, '%', "05", "", true, true, true},
      {plcsim_test::pc_frame("%05#WDD0000000001&"), true, '%', "05", "#WDD0000000001", true, true, true},
      {"%01#RT**\r", true, '%', "01", "#RT", false, true, true},
      {"%01#RT02\r", true, '%', "01", "#RT", false, true, false},
      {"%01#RT0\r", true, '%', "01", "#R", false, true, false},
      {"%01X\r", true, '%', "01", "", false, false, false},
      {"%01\r", true, '%', "01", "", false, false, false},
      {"%0\r", false, 0, "", "", false, false, false},
      {"$01#RT01\r", false, 0, "", "", false, false, false},
      {"%01#RT01", false, 0, "", "", false, false, false},
  };
  for (const auto& r : rows) {
    auto f = parse_frame(r.frame);
    ASSERT_EQ(f.has_value(), r.parsed) << r.frame;
    if (!f) continue;
    EXPECT_EQ(f->start, r.start) << r.frame;
    EXPECT_EQ(f->station, r.station) << r.frame;
    EXPECT_EQ(f->continued, r.continued) << r.frame;
    EXPECT_EQ(f->readable, r.readable) << r.frame;
    if (r.readable) {
      EXPECT_EQ(f->body, r.body) << r.frame;
      EXPECT_EQ(f->check_ok, r.check_ok) << r.frame;
    }
  }
}

TEST(Frame, BuiltFramesPassThePcCheck) {
  for (bool more : {false, true}) {
    std::string f = build_frame('%', "01", "$RD3412", more);
    EXPECT_TRUE(plcsim_test::pc_accepts_check_code(f)) << f;
    EXPECT_EQ(f.substr(0, 10), "%01$RD3412");
    EXPECT_EQ(f.substr(f.size() - (more ? 2 : 1)), more ? "&\r" : "\r");
  }
  // station_number accepts only two decimal digits, so "EE" and "1" give no value.
  EXPECT_EQ(station_text(7), "07");
  EXPECT_EQ(station_number("64"), 64);
  EXPECT_FALSE(station_number("EE"));
  EXPECT_FALSE(station_number("1"));
}

}  // namespace
}  // namespace plcsim
