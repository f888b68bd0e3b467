/*
 * Works in place on a caller's buffer. add_escapes first counts how long the stuffed payload will
 * be and refuses it if that is over the frame limit. It then moves bytes from the back, inserting
 * an ESC before each framing byte. remove_escapes walks forwards, dropping each ESC that stands
 * before a stuffed value, and zeroes the freed tail.
 */
#include "devices/esc_stuffing.h"

#include <cstring>

namespace plclink {
namespace {

constexpr char kEsc = 0x1B;

bool needs_escape(char byte) {
  switch (byte) {
    case 0x0D:  // CR
    case kEsc:
    case 0x25:  // "%"
    case 0x3C:  // "<"
    case 0x40:  // "@"
      return true;
    default:
      return false;
  }
}

}  // namespace

std::size_t add_escapes(char* data, std::size_t length) {
  if (data == nullptr) return 0;
  std::size_t stuffed = length;
  for (std::size_t i = 0; i < length; ++i) {
    if (needs_escape(data[i])) ++stuffed;
  }
  if (stuffed > kStuffedPayloadMax) return 0;
  // From the back, so that every byte is moved before it is overwritten.
  std::size_t to = stuffed;
  // Example: "A%" (length 2) has stuffed length 3. from=1 writes "%" at 2 and ESC at 1, then
  // from=0 writes "A" at 0.
  for (std::size_t from = length; from-- > 0;) {
    data[--to] = data[from];
    if (needs_escape(data[from])) data[--to] = kEsc;
  }
  return stuffed;
}

std::size_t remove_escapes(char* data, std::size_t length) {
  if (data == nullptr) return 0;
  std::size_t to = 0;
  for (std::size_t from = 0; from < length; ++from) {
    // An ESC before an ordinary byte is kept as data.
    if (data[from] == kEsc && from + 1 < length && needs_escape(data[from + 1])) ++from;
    data[to++] = data[from];
  }
  if (to < length) std::memset(data + to, 0, length - to);
  return to;
}

}  // namespace plclink
