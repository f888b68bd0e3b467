/*
 * Checks the text check code, which is the XOR of every byte of the text. with_check_code appends
 * it as two upper-case hex digits and a carriage return, so text whose bytes cancel out, or no
 * text at all, gets 00.
 */
#include "plclink/check_code.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CheckCodeCase {
  const char* text;
  const char* framed;
};

TEST(CheckCode, TextGetsItsCodeInUpperCaseHexAndCr) {
  const CheckCodeCase cases[] = {
      {"%EE#0C03", "%EE#0C0376\r"},
      {"%05#0C03", "%05#0C0373\r"},
      {"%01#0C0A", "%01#0C0A05\r"},  // a leading zero digit stays
      {"%EE#RT", "%EE#RT00\r"},      // characters that cancel out
      {"", "00\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plclink::with_check_code(c.text), c.framed) << c.text;
  }
}

TEST(CheckCode, CoversEveryByteIncludingHighOnes) {
  const std::string text = "%EE#\xB1\x7F";
  EXPECT_EQ(plclink::text_check_code(text), '%' ^ 'E' ^ 'E' ^ '#' ^ 0xB1 ^ 0x7F);
}

}  // namespace
