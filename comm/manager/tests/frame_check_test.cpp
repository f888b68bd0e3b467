// The check code and the reply acceptance of text frames.
#include "frame_check.h"

#include <gtest/gtest.h>

#include <string>

#include "plclink/codes.h"

namespace {

using namespace commmanager;
using plclink::kErrCheckCode;
using plclink::kOk;

TEST(FrameCheck, FramesGoOutWithTheirCheckCode) {
  struct Case {
    std::string_view text;
    WriteMode mode;
    std::string_view wire;
  };
  const Case cases[] = {
      {"%01#RCSR0000", WriteMode::frame, "%01#RCSR000017\r"},
      // A frame that continues: the code covers the text before the "&".
      {"%01&", WriteMode::frame, "%0124&\r"},
      {"%01&", WriteMode::raw_frame, "%01&02\r"},
      {"ATZ\r", WriteMode::as_is, "ATZ\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(framed_text(c.text, c.mode), c.wire) << c.text;
  }
}

TEST(FrameCheck, RepliesPassOnlyWithTheirOwnCheckCode) {
  struct Case {
    std::string_view reply;
    bool has_nul;
    int expected;
  };
  const Case cases[] = {
      {"%01$RC120\r", false, kOk},
      {"%01$RC1**\r", false, kOk},
      {"%01$RC121\r", false, kErrCheckCode},
      {"%01$RC0100\r", false, kErrCheckCode},  // the code of a shorter reply
      {"%01$RC01001a\r", false, kErrCheckCode},
      // More parts follow: the "&" is not covered.
      {"%0112345678"
       "2C&\r",
       false, kOk},
      {"%0112345678"
       "2C\r",
       false, kOk},
      {"%0112345678"
       "2D&\r",
       false, kErrCheckCode},
      // A NUL never passes, whatever the code says.
      {"%01$RC1**\r", true, kErrCheckCode},
      {"%01$RC120\r", true, kErrCheckCode},
      {"\r", false, kErrCheckCode},
      {"**\r", false, kErrCheckCode},
      {"%01$RC1:0\r", false, kErrCheckCode},  // ':' is no digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test_check_code(c.reply, c.has_nul), c.expected)
        << c.reply << (c.has_nul ? " with a NUL" : "");
  }
}

// A raw frame's reply is covered byte for byte up to its code: binary data
// may hold NUL bytes and "&", which are no marks there.
TEST(FrameCheck, RawRepliesAreCoveredByteForByte) {
  using namespace std::string_view_literals;
  struct Case {
    std::string reply;
    int expected;
  };
  const Case cases[] = {
      {framed_text("<01$RC\x1b\r1"sv, WriteMode::raw_frame), kOk},
      {framed_text("<01\0\0&\x1b\r"sv, WriteMode::raw_frame), kOk},
      {"<01$RC1**\r", kOk},
      {"%0112345678" "2C&\r", kErrCheckCode},  // the "&" is no continuation here
      {"<01$RC1**", kErrCheckCode},            // no CR
      {"**\r", kErrCheckCode},
      {"<01$RC11F\r", kErrCheckCode},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test_raw_check_code(c.reply), c.expected) << c.reply;
  }
}

TEST(FrameCheck, OnlyRepliesToTheFrameWrittenAreTaken) {
  struct Case {
    std::string_view reply;
    std::string_view written;
    bool taken;
  };
  const Case cases[] = {
      {"%01$RC1**\r", "%01#RCSR000017\r", true},
      {"%02$RC1**\r", "%01#RCSR000017\r", false},     // another station
      {"%01$RD0100**\r", "%01#RCSR000017\r", false},  // another command
      {"%01!40**\r", "%01#RCSR000017\r", true},
      {"%02!40**\r", "%01#RCSR000017\r", false},
      {"%EE$RD0100**\r", "%EE#RDD0010000100**\r", true},
      // The extended commands compare six characters.
      {"%01$EX00RT01**\r", "%01#EX00RT00**\r", true},
      {"%01$EX00RT01**\r", "%01#EX00RD00**\r", false},
      // Data parts of a long answer and acknowledgements carry no mark.
      {"%0112345678"
       "2C&\r",
       "%0124&\r", true},
      {"%0124&\r", "%01#WDD0010000100**&\r", true},
      {"%0\r", "%01#RCSR000017\r", true},
      {"%01$\r", "%01#RCSR000017\r", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reply_answers(c.reply, c.written), c.taken) << c.reply << " to " << c.written;
  }
}

TEST(FrameCheck, PlcErrorCodesReadAsTheCallersLibraryReadsThem) {
  struct Case {
    std::string_view code;
    int value;
  };
  const Case cases[] = {{"40", 40},  {"41", 41}, {"4A", 4}, {"A3", 163}, {"FF", 255},
                        {"a3", 163}, {"0", 0},   {"", 0},   {"G1", 0},   {"401", 40}};
  for (const Case& c : cases) EXPECT_EQ(plc_error_code(c.code), c.value) << c.code;
}

}  // namespace
