// Image devices (vision units on Ethernet): one message exchange per call.
//
// A message is a run of 16-bit fields (little-endian): the marker 0x3031, a
// command (bit 15 set in an error answer), the marker, a count of selector
// words and the words, the marker, a data type, a data length and the data
// (14 + 2k + n bytes, at most 2050). It travels ESC-stuffed inside a frame:
// "<FB", a four-digit sequence number, "#" (an answer: "$", or "!" and two
// digits of a refusal), ESC, "CY", "A0", the message; on the line a CRC-16
// in four hexadecimal characters and CR follow.
//
// The commands go through the task's manager (request kind 120), each with
// the manager's next sequence number; the answer must carry the same
// number. QorIpdCheckTransmission talks to a device directly over a TCP
// connection of its own.
//
// Results: 0 (or the number asked for); -10007 when the task is not open;
// -10028 for a null record, output or name, or a name too long for a
// message; the transport's codes; -10099 for a short, garbled or
// overlong answer; the frame codes -15000 to -15006, the device's
// refusals -15100 to -15102, the message codes -15050 to -15058 and the
// device's error codes -15150 to -15164 (plclink/codes.h). Output records
// are written only when the answer passes every test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

namespace plclink {

#pragma pack(push, 1)
// The answers' records, byte for byte as the device sends them; their
// fields are the device's.
struct IpdSessionInfo {
  std::uint8_t bytes[24];
};
struct TypeTableCapacities {
  std::uint8_t bytes[16];
};
struct ImageFileStatus {
  std::uint8_t bytes[28];
};
struct TypeFileStatus {
  std::uint8_t bytes[32];
};
#pragma pack(pop)
static_assert(sizeof(IpdSessionInfo) == 24);
static_assert(sizeof(TypeTableCapacities) == 16);
static_assert(sizeof(ImageFileStatus) == 28);
static_assert(sizeof(TypeFileStatus) == 32);

}  // namespace plclink

using plclink::ImageFileStatus;
using plclink::IpdSessionInfo;
using plclink::OpenRecord;
using plclink::TypeFileStatus;
using plclink::TypeTableCapacities;

// Opens the device's session (command 1): its 24-byte information.
PLCLINK_API std::int32_t QorIpdOpen(OpenRecord* open, IpdSessionInfo* info);
// Closes it (command 2).
PLCLINK_API std::int32_t QorIpdClose(OpenRecord* open);
// Command 0: the device answers.
PLCLINK_API std::int32_t QorIpdCheckHandshaking(OpenRecord* open);
// The highest type number (command 257, selector 256).
PLCLINK_API std::int32_t QorGetMaxTypeNumber(OpenRecord* open);
// The type table's capacities (command 258, selector 256).
PLCLINK_API std::int32_t QorGetTypeTableCapacities(OpenRecord* open, TypeTableCapacities* out);
// Whether the type file is there (command 770, selector 256).
PLCLINK_API std::int32_t QorTypeFileAvailability(OpenRecord* open);
// The highest image number (command 257, selector 480).
PLCLINK_API std::int32_t QorGetMaxImageNumber(OpenRecord* open);
// Whether an image file is there (command 770, selector 480, the name).
PLCLINK_API std::int32_t QorImageFileAvailability(OpenRecord* open, const char* name);
// An image file's status (command 272, selector 480, the name).
PLCLINK_API std::int32_t QorGetImageFileStatus(OpenRecord* open, const char* name,
                                               ImageFileStatus* out);
// A type file's status (command 272, selector 512, the name).
PLCLINK_API std::int32_t QorGetTypeFileStatus(OpenRecord* open, const char* name,
                                              TypeFileStatus* out);
// Refreshes the device's FTP drive for types (command 256 when mode is not
// 0, else 512 with the value, after QorTypeFileAvailability has passed).
PLCLINK_API std::int32_t QorUpdateFTPDriveForTypes(OpenRecord* open, std::int32_t mode,
                                                   std::int32_t value);
// ... for images (command 256 when mode is not 0, else 512; selector 640).
PLCLINK_API std::int32_t QorUpdateFTPDriveForImages(OpenRecord* open, std::int32_t mode);

// Command 0 to the device at `address` (dotted IPv4) and `port` over a TCP
// connection of its own, every wait at most `timeout_ms`: 0 when it answers
// correctly; -10042 when it cannot be reached, -10039 on a time-out, -10033
// / -10035 when sending or receiving fails, -10099 for an answer that is
// short, not ended by CR, of a wrong CRC or a wrong frame, or the message
// and device codes.
PLCLINK_API std::int32_t QorIpdCheckTransmission(const char* address, std::int32_t port,
                                                 std::int32_t timeout_ms);
