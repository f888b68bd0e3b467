// The image-device message and frame: built byte for byte, and the
// answers checked field by field, as pure functions.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "image_device/image_frames.h"
#include "plclink/codes.h"
#include "records/frame_sequence.h"

namespace {

using namespace plclink;

// Builds the message with a one-entry selector list and keeps only the bytes that
// build_image_message reports. The returned length is used as the end of the copy, so each message
// passed here must fit in kImageMessageMost bytes.
std::vector<std::uint8_t> message(std::uint16_t command, std::uint16_t selector,
                                  std::uint16_t type, std::vector<std::uint8_t> data = {}) {
  std::array<std::uint8_t, kImageMessageMost> out{};
  const std::uint16_t list[] = {selector};
  const int length = build_image_message(out, command, list, type, data);
  return {out.begin(), out.begin() + length};
}

// A refused frame has a negative length and becomes the empty string, which the oversize check
// below compares against.
std::string frame_of(std::uint16_t sequence, const std::vector<std::uint8_t>& m) {
  std::array<char, kImageFrameMost> out{};
  const int length = build_image_frame(out, sequence, m);
  return length < 0 ? std::string() : std::string(out.data(), static_cast<std::size_t>(length));
}

TEST(ImageFrames, BuiltByteForByte) {
  EXPECT_EQ(message(0, 0, 0), (std::vector<std::uint8_t>{0x31, 0x30, 0, 0, 0x31, 0x30, 1, 0, 0, 0,
                                                          0x31, 0x30, 0, 0, 0, 0}));
  // The head shows sequence 1 as "0001". The literal is split after "\x1B" so that 'C' is not read
  // as another hex digit of the escape. The 16 message bytes are given with an explicit length
  // because they hold NULs; none of them needs stuffing, so they follow "CYA0" unchanged.
  EXPECT_EQ(frame_of(1, message(0, 0, 0)),
            std::string("<FB0001#\x1B" "CYA0") +
                std::string("\x31\x30\0\0\x31\x30\x01\0\0\0\x31\x30\0\0\0\0", 16));

  // A byte the line would take for framing goes with an ESC before it.
  const auto plain = frame_of(1, message(0, 0, 0, {0x41}));
  // 0x3C is '<', the frame's start character. It goes out as ESC '<', one byte more than the plain
  // 'A' (0x41) frame, and as the last data byte it ends the frame.
  const auto stuffed = frame_of(1, message(0, 0, 0, {0x3C}));
  EXPECT_EQ(stuffed.size(), plain.size() + 1);
  EXPECT_EQ(stuffed.substr(stuffed.size() - 2), "\x1B<");

  // A message whose stuffed form does not fit is never built.
  EXPECT_EQ(build_image_message(std::span<std::uint8_t>(), 0, {}, 0, {}), -1);
  const std::vector<std::uint8_t> cr_name(1020, 0x0D);
  // The message itself builds (2040 bytes), but its stuffed form does not fit a frame, so
  // build_image_frame fails and frame_of gives "".
  EXPECT_EQ(frame_of(1, message(770, 480, 35, cr_name)), "") << "2040 bytes, 4056 stuffed";

  // The CRC comes back as exactly four hexadecimal characters with no terminator, hence the
  // four-byte buffer and the explicit length in the comparison. "123456789" is the usual CRC check
  // input.
  char crc[4];
  const std::string check = "123456789";
  image_frame_crc(check, crc);
  EXPECT_EQ(std::string(crc, 4), "29B1");

  // The number fits the four head digits: after 9999 it starts again at 1, and 0 is treated the
  // same way.
  EXPECT_EQ(next_frame_sequence(9999), 1);
  EXPECT_EQ(next_frame_sequence(0), 1);
  EXPECT_EQ(next_frame_sequence(41), 42);
}

// Every frame is checked against sequence 1, and each case changes one field of the good frame, so
// the returned code names that field. Frames cut before the checks finish ("short", "cut after the
// mark") give kErrBadReply instead of a field code.
TEST(ImageFrames, AnswerFramesChecked) {
  const std::string esc(1, '\x1B');
  struct Case {
    const char* name;
    std::string frame;
    int result;
  };
  // After the head, '$' marks an answer and '!' a refusal followed by two digits. 40 and 41 have
  // codes of their own, and any other pair, such as 07, gives kErrImageDevice; any other mark
  // gives kErrImageMark.
  const Case cases[] = {
      {"good", "<FB0001$" + esc + "CYA0" "\x31\x30", kOk},
      {"short", "<FB000", kErrBadReply},
      {"start", "%FB0001$" + esc + "CYA0", kErrImageStart},
      {"kind", "<FC0001$" + esc + "CYA0", kErrImageFrameKind},
      {"other number", "<FB0002$" + esc + "CYA0", kErrImageSequence},
      {"refused 40", "<FB0001!40", kErrImageDevice40},
      {"refused 41", "<FB0001!41", kErrImageDevice41},
      {"refused 07", "<FB0001!07", kErrImageDevice},
      {"mark", "<FB0001?" + esc + "CYA0", kErrImageMark},
      {"no ESC", "<FB0001$" "XCYA0", kErrImageEsc},
      {"CY", "<FB0001$" + esc + "CXA0", kErrImageCy},
      {"A0", "<FB0001$" + esc + "CYA1", kErrImageA0},
      {"cut after the mark", "<FB0001$" + esc + "C", kErrBadReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the return code is checked here; out and length would receive the message part of a
    // good frame.
    std::array<std::uint8_t, kImageMessageMost> out{};
    std::size_t length = 0;
    EXPECT_EQ(check_image_frame(c.frame, 1, out, length), c.result);
  }
}

// The expectation holds the command and selector the answer must repeat. An error answer carries
// the expected command with its top bit set (0x8101 for 0x0101, 0x8002 for 2) and must have type
// 6. Its two data bytes give the device code low byte first, as {0x03, 0x80} in the 0x8003 case
// shows. The data length must match the type, and the type must match the command: type 258 is
// refused for command 272.
TEST(ImageFrames, AnswerMessagesParsed) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> answer;
    ImageExpectation expectation;
    int result;
  };
  // A valid answer with its last data byte removed is refused as a bad reply rather than read
  // short.
  std::vector<std::uint8_t> truncated = message(1, 0, 256, std::vector<std::uint8_t>(24, 7));
  truncated.pop_back();
  // One byte past the message's end is also a bad reply, so the length must match exactly.
  std::vector<std::uint8_t> left_over = message(0, 0, 0);
  left_over.push_back(0);
  // message(0, 0, 0) starts with 0x31; zeroing that byte fails the first marker check.
  std::vector<std::uint8_t> bad_marker = message(0, 0, 0);
  bad_marker[0] = 0;
  const Case cases[] = {
      {"open", message(1, 0, 256, std::vector<std::uint8_t>(24, 7)), {1, 0}, kOk},
      {"max number", message(257, 256, 1, {12, 0, 0, 0}), {257, 256}, kOk},
      {"type status", message(272, 512, 257, std::vector<std::uint8_t>(32)), {272, 512}, kOk},
      {"type status as image status", message(272, 512, 258, std::vector<std::uint8_t>(28)),
       {272, 512}, kErrImageDataType},
      {"length of another type", message(257, 256, 1, {12, 0}), {257, 256}, kErrImageDataLength},
      {"device error 0x8003", message(0x8101, 0, 6, {0x03, 0x80}), {0x0101, 0}, -15159},
      {"device error group 6", message(0x8002, 0, 6, {0x10, 0x06}), {2, 0}, -15156},
      {"device error other", message(0x8002, 0, 6, {0x10, 0x07}), {2, 0}, kErrImageDeviceOther},
      {"error answer of another type", message(0x8002, 0, 1, {1, 0, 0, 0}), {2, 0},
       kErrImageErrorType},
      {"another command", message(3, 0, 0), {2, 0}, kErrImageCommand},
      {"another selector", message(2, 5, 0), {2, 0}, kErrImageListWord},
      {"first marker", bad_marker, {0, 0}, kErrImageMarker1},
      {"cut short", truncated, {1, 0}, kErrBadReply},
      {"left over", left_over, {0, 0}, kErrBadReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 64 bytes is more than the largest data part in these cases, which is 32 bytes.
    std::array<std::uint8_t, 64> out{};
    std::size_t length = 0;
    EXPECT_EQ(parse_image_message(c.answer, c.expectation, out, length), c.result);
  }
}

}  // namespace
