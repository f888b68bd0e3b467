// Exports of the image-device commands.
#include "plclink/image_device.h"

#include <cstring>

#include "image_device/image_commands.h"
#include "plclink/codes.h"

using namespace plclink;

namespace {

// An exchange whose answer carries no data item.
int plain(OpenRecord* open, std::uint16_t command, std::uint16_t selector,
          std::uint16_t type = kImageTypeNone, std::span<const std::uint8_t> data = {}) {
  // The answer's length is ignored, and an empty buffer takes no data.
  if (open == nullptr) return kErrBadArgument;
  std::size_t length = 0;
  return image_exchange(*open, {command, selector, type, data}, {}, length);
}

// An exchange whose answer's data item fills a record.
template <typename Record>
int into_record(OpenRecord* open, Record* out, std::uint16_t command, std::uint16_t selector,
                std::uint16_t type = kImageTypeNone, std::span<const std::uint8_t> data = {}) {
  // The answer starts zeroed, and `out` is written only on kOk, so a failed exchange leaves it
  // untouched.
  if (open == nullptr || out == nullptr) return kErrBadArgument;
  Record answer{};
  std::size_t length = 0;
  const int result = image_exchange(*open, {command, selector, type, data}, answer.bytes, length);
  if (result == kOk) *out = answer;
  return result;
}

// The highest number of a table: the answer's 32-bit number.
int number(OpenRecord* open, std::uint16_t selector) {
  // The first three bytes are read little-endian as int, and the top byte is widened to unsigned
  // before its shift. For example, bytes 10 00 00 00 give 16. An exchange error is returned
  // unchanged.
  if (open == nullptr) return kErrBadArgument;
  std::uint8_t bytes[4] = {};
  std::size_t length = 0;
  const int result = image_exchange(*open, {kImageMaxNumber, selector, kImageTypeNone, {}}, bytes, length);
  if (result != kOk) return result;
  return static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                   static_cast<std::uint32_t>(bytes[3]) << 24);
}

// A file name as the data item: the text with its NUL.
std::span<const std::uint8_t> name_item(const char* name) {
  // The terminating NUL is sent too: "AB" becomes 3 bytes.
  return {reinterpret_cast<const std::uint8_t*>(name), std::strlen(name) + 1};
}

}  // namespace

// `info` is filled only when the exchange succeeds.
PLCLINK_API std::int32_t QorIpdOpen(OpenRecord* open, IpdSessionInfo* info) {
  return into_record(open, info, kImageOpen, kSelectorNone);
}

PLCLINK_API std::int32_t QorIpdClose(OpenRecord* open) {
  return plain(open, kImageClose, kSelectorNone);
}

PLCLINK_API std::int32_t QorIpdCheckHandshaking(OpenRecord* open) {
  return plain(open, kImageCheck, kSelectorNone);
}

PLCLINK_API std::int32_t QorGetMaxTypeNumber(OpenRecord* open) {
  return number(open, kSelectorTypes);
}

PLCLINK_API std::int32_t QorGetTypeTableCapacities(OpenRecord* open, TypeTableCapacities* out) {
  return into_record(open, out, kImageCapacities, kSelectorTypes);
}

PLCLINK_API std::int32_t QorTypeFileAvailability(OpenRecord* open) {
  return plain(open, kImageAvailability, kSelectorTypes);
}

PLCLINK_API std::int32_t QorGetMaxImageNumber(OpenRecord* open) {
  return number(open, kSelectorImages);
}

PLCLINK_API std::int32_t QorImageFileAvailability(OpenRecord* open, const char* name) {
  // A null name is rejected here, before `open` is checked.
  if (name == nullptr) return kErrBadArgument;
  return plain(open, kImageAvailability, kSelectorImages, kImageTypeText, name_item(name));
}

PLCLINK_API std::int32_t QorGetImageFileStatus(OpenRecord* open, const char* name,
                                               ImageFileStatus* out) {
  if (name == nullptr) return kErrBadArgument;
  return into_record(open, out, kImageFileStatus, kSelectorImages, kImageTypeText,
                     name_item(name));
}

// The same status command as for images, sent with the type-file selector.
PLCLINK_API std::int32_t QorGetTypeFileStatus(OpenRecord* open, const char* name,
                                              TypeFileStatus* out) {
  if (name == nullptr) return kErrBadArgument;
  return into_record(open, out, kImageFileStatus, kSelectorTypeFiles, kImageTypeText,
                     name_item(name));
}

PLCLINK_API std::int32_t QorUpdateFTPDriveForTypes(OpenRecord* open, std::int32_t mode,
                                                   std::int32_t value) {
  if (open == nullptr) return kErrBadArgument;
  // Any nonzero mode refreshes every type and ignores `value`.
  if (mode != 0) return plain(open, kImageUpdateAll, kSelectorTypeFiles);
  // One type is refreshed only when the type file is there.
  if (const int available = QorTypeFileAvailability(open); available != kOk) return available;
  // The type number is sent little-endian: 0x01020304 goes out as 04 03 02 01.
  const auto v = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 24)};
  return plain(open, kImageUpdateOne, kSelectorTypeFiles, kImageTypeLong2, bytes);
}

PLCLINK_API std::int32_t QorUpdateFTPDriveForImages(OpenRecord* open, std::int32_t mode) {
  // Unlike the type refresh, this sends no number and checks no availability first.
  return plain(open, mode != 0 ? kImageUpdateAll : kImageUpdateOne, kSelectorImageDrive);
}

PLCLINK_API std::int32_t QorIpdCheckTransmission(const char* address, std::int32_t port,
                                                 std::int32_t timeout_ms) {
  if (address == nullptr) return kErrBadArgument;
  // Tests the address and port directly, without an OpenRecord.
  return check_transmission(address, port, timeout_ms);
}
