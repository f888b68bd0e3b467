/*
 * Builds and reads the image-device wire format in two layers. A message is a run of little-endian
 * 16-bit fields: marker, command, marker, the count of selector words and the words, marker, data
 * type and data length, then the data bytes. A frame puts a 13-character head carrying a
 * four-digit sequence number before the ESC-stuffed message, and the CRC in four hex characters
 * plus CR trail it on the line. Answers travel the other way. check_image_frame tests the head and
 * unstuffs the message, then parse_image_message walks the fields with FieldReader against an
 * ImageExpectation and maps an answer with the error bit to a library error code.
 */
#include "image_device/image_frames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "devices/crc16.h"
#include "devices/esc_stuffing.h"
#include "plclink/codes.h"

namespace plclink {
namespace {

constexpr char kEsc = 0x1B;
// Head positions: "<FB", then the sequence digits at 3 to 6, then the mark at 7.
constexpr std::size_t kSequenceAt = 3;
constexpr std::size_t kSequenceDigits = 4;
constexpr std::size_t kMarkAt = 7;
constexpr std::size_t kShortestFrame = 7;   // up to the sequence number
// The mark plus a refusal's two-digit code reach position 9.
constexpr std::size_t kShortestAnswer = 10;  // up to a refusal's code
constexpr int kRefusal40 = 40;
constexpr int kRefusal41 = 41;
constexpr std::size_t kFieldBytes = 2;
constexpr std::uint16_t kMaxFixedGroup = 6;  // high bytes 1 to 6 of device codes
constexpr std::uint16_t kDeviceCodeFirst = 0x8001;
constexpr std::uint16_t kDeviceCodeLast = 0x8008;

// Little-endian: 0x3031 is stored as 0x31, then 0x30.
void put_u16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Reads the message's fields in order, never past its end.
class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool next(std::uint16_t& value) {
    // The position never passes the end, so this subtraction cannot wrap.
    if (bytes_.size() - at_ < kFieldBytes) return false;
    value = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += kFieldBytes;
    return true;
  }
  std::size_t left() const { return bytes_.size() - at_; }
  // Requires n to be at most left(); parse_image_message checks that before taking.
  std::span<const std::uint8_t> take(std::size_t n) {
    const auto taken = bytes_.subspan(at_, n);
    at_ += n;
    return taken;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Any non-digit gives no value; "0042" gives 42, and an empty text gives 0.
std::optional<int> digits(std::span<const char> text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

int build_image_message(std::span<std::uint8_t> out, std::uint16_t command,
                        std::span<const std::uint16_t> list, std::uint16_t type,
                        std::span<const std::uint8_t> data) {
  // Seven fixed fields: three markers, command, count, type and data length. With one selector and
  // four data bytes the message is 14 + 2 + 4 = 20 bytes.
  const std::size_t length = 7 * kFieldBytes + kFieldBytes * list.size() + data.size();
  // The count and the data length must fit their 16-bit fields.
  if (length > out.size() || list.size() > 0xFFFF || data.size() > 0xFFFF) return -1;
  std::uint8_t* at = out.data();
  put_u16(at, kImageMarker);
  put_u16(at + 2, command);
  put_u16(at + 4, kImageMarker);
  put_u16(at + 6, static_cast<std::uint16_t>(list.size()));
  at += 8;
  for (std::uint16_t word : list) {
    put_u16(at, word);
    at += kFieldBytes;
  }
  put_u16(at, kImageMarker);
  put_u16(at + 2, type);
  put_u16(at + 4, static_cast<std::uint16_t>(data.size()));
  at += 6;
  if (!data.empty()) std::memcpy(at, data.data(), data.size());
  return static_cast<int>(length);
}

int build_image_frame(std::span<char> out, std::uint16_t sequence,
                      std::span<const std::uint8_t> message) {
  // The output must hold the longest frame; an empty message is refused.
  if (out.size() < kImageFrameMost || message.empty() || message.size() > kImageMessageMost) {
    return -1;
  }
  char head[kImageFrameHead + 1];
  // The sequence is taken modulo 10000, so 12345 gives "2345". The head is 13 characters, and only
  // those are copied without the terminator.
  std::snprintf(head, sizeof head, "<FB%04d#%cCYA0", sequence % 10000, kEsc);
  std::memcpy(out.data(), head, kImageFrameHead);
  std::memcpy(out.data() + kImageFrameHead, message.data(), message.size());
  // A message whose stuffed form does not fit is never sent half-made.
  const std::size_t stuffed = add_escapes(out.data() + kImageFrameHead, message.size());
  if (stuffed == 0) return -1;
  // Head length plus the message's length after stuffing.
  return static_cast<int>(kImageFrameHead + stuffed);
}

void image_frame_crc(std::span<const char> frame, char out[4]) {
  const std::uint16_t crc =
      crc16({reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()});
  char text[5];
  // For example, CRC 0x1A2B becomes "1A2B"; only the four characters are copied, not the
  // terminator.
  std::snprintf(text, sizeof text, "%04X", crc);
  std::memcpy(out, text, 4);
}

int check_image_frame(std::span<const char> frame, std::uint16_t sequence,
                      std::span<std::uint8_t> message, std::size_t& length) {
  length = 0;
  // The checks run in head order, so the first wrong part decides the error. The sequence is
  // checked before the length a refusal needs.
  if (frame.size() < kShortestFrame) return kErrBadReply;
  if (frame[0] != '<') return kErrImageStart;
  if (frame[1] != 'F' || frame[2] != 'B') return kErrImageFrameKind;
  const auto number = digits(frame.subspan(kSequenceAt, kSequenceDigits));
  if (!number || *number != sequence) return kErrImageSequence;
  if (frame.size() < kShortestAnswer) return kErrBadReply;
  // A refusal carries its code at 8 and 9. 40 and 41 have their own errors; any other code, or
  // non-digits, gives kErrImageDevice.
  if (frame[kMarkAt] == '!') {
    const auto code = digits(frame.subspan(kMarkAt + 1, 2));
    if (code == kRefusal40) return kErrImageDevice40;
    if (code == kRefusal41) return kErrImageDevice41;
    return kErrImageDevice;
  }
  if (frame[kMarkAt] != '$') return kErrImageMark;
  // An accepted answer must carry the full head with ESC, "CY" and "A0".
  if (frame.size() < kImageFrameHead) return kErrBadReply;
  if (frame[8] != kEsc) return kErrImageEsc;
  if (frame[9] != 'C' || frame[10] != 'Y') return kErrImageCy;
  if (frame[11] != 'A' || frame[12] != '0') return kErrImageA0;
  const std::size_t stuffed = frame.size() - kImageFrameHead;
  // The stuffed bytes must fit the message buffer, where they are unstuffed in place.
  if (stuffed > message.size()) return kErrBadReply;
  std::memcpy(message.data(), frame.data() + kImageFrameHead, stuffed);
  length = remove_escapes(reinterpret_cast<char*>(message.data()), stuffed);
  return kOk;
}

// The file-status command's answer type depends on the selector; with a selector other than 480 or
// 512 it is the caller's other_type. Commands not listed expect type 0.
std::uint16_t expected_image_type(const ImageExpectation& e) {
  switch (e.command) {
    case kImageOpen: return kImageTypeSession;
    case kImageMaxNumber: return kImageTypeLong;
    case kImageCapacities: return kImageTypeCapacities;
    case kImageFileStatus:
      if (e.selector == kSelectorImages) return kImageTypeImageStatus;
      if (e.selector == kSelectorTypeFiles) return kImageTypeTypeStatus;
      return e.other_type;
    default: return kImageTypeNone;
  }
}

// A fixed length per type; -1 lets type 35 have any length, and unlisted types use the caller's
// other_length. The error type 6 is 2 bytes long.
long image_type_length(std::uint16_t type, std::size_t other_length) {
  switch (type) {
    case 0: return 0;
    case 1: case 2: case 7: case 8: return 4;
    case 3: case 4: return 1;
    case 5: case 6: return 2;
    case kImageTypeText: return -1;
    case kImageTypeSession: return 24;
    case kImageTypeTypeStatus: return 32;
    case kImageTypeImageStatus: return 28;
    case kImageTypeCapacities: return 16;
    default: return static_cast<long>(other_length);
  }
}

int parse_image_message(std::span<const std::uint8_t> message,
                        const ImageExpectation& expectation, std::span<std::uint8_t> out,
                        std::size_t& data_length) {
  data_length = 0;
  FieldReader fields(message);
  std::uint16_t value = 0;
  // A missing field is a bad reply; each wrong field value has its own error code.
  if (!fields.next(value)) return kErrBadReply;
  if (value != kImageMarker) return kErrImageMarker1;
  if (!fields.next(value)) return kErrBadReply;
  // The command comes back with bit 0x8000 set on an error answer. For example 0x8101 matches
  // command 257 and marks an error answer.
  const bool error_answer = (value & kImageErrorBit) != 0;
  if ((value & ~kImageErrorBit) != expectation.command) return kErrImageCommand;
  if (!fields.next(value)) return kErrBadReply;
  if (value != kImageMarker) return kErrImageMarker2;
  if (!fields.next(value)) return kErrBadReply;
  if (value != 1) return kErrImageListCount;  // every command sends one selector word
  if (!fields.next(value)) return kErrBadReply;
  if (value != expectation.selector) return kErrImageListWord;
  if (!fields.next(value)) return kErrBadReply;
  if (value != kImageMarker) return kErrImageMarker3;
  std::uint16_t type = 0;
  std::uint16_t length = 0;
  if (!fields.next(type)) return kErrBadReply;
  if (error_answer ? type != kImageTypeError : type != expected_image_type(expectation)) {
    return error_answer ? kErrImageErrorType : kErrImageDataType;
  }
  if (!fields.next(length)) return kErrBadReply;
  const long fixed = image_type_length(type, expectation.other_length);
  // Fixed lengths are enforced; for example the capacities type must carry exactly 16 bytes.
  if (fixed >= 0 && length != fixed) return kErrImageDataLength;
  if (fields.left() < length) return kErrBadReply;
  const auto data = fields.take(length);
  if (error_answer) {
    // Type 6's fixed length of 2 ensures both code bytes exist; bytes after an error item are not
    // checked.
    return map_image_device_error(static_cast<std::uint16_t>(data[0] | data[1] << 8));
  }
  // A normal answer must end exactly after its data item.
  if (fields.left() != 0) return kErrBadReply;
  if (data.size() > out.size()) return kErrImageDataLength;
  if (!data.empty()) std::memcpy(out.data(), data.data(), data.size());
  data_length = data.size();
  return kOk;
}

int map_image_device_error(std::uint16_t code) {
  // The high byte is the group. 0x0305 gives kErrImageDeviceOther − 3, 0x8003 gives
  // kErrImageDevice8001 − 2, and any other code gives kErrImageDeviceOther.
  const int group = code >> 8;
  if (group >= 1 && group <= kMaxFixedGroup) return kErrImageDeviceOther - group;
  if (code >= kDeviceCodeFirst && code <= kDeviceCodeLast) {
    return kErrImageDevice8001 - (code - kDeviceCodeFirst);
  }
  return kErrImageDeviceOther;
}

}  // namespace plclink
