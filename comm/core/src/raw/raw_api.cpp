// Exports of the raw data requests.
#include "plclink/raw.h"

#include "plclink/codes.h"
#include "raw/raw_requests.h"

using namespace plclink;

// The station passes unchanged; dev_send_data maps its special values.
PLCLINK_API std::int32_t DevSendData(OpenRecord* open, std::int16_t station, const char* text,
                                     char* out) {
  if (open == nullptr) return kErrBadArgument;
  return dev_send_data(*open, station, text, out);
}

PLCLINK_API std::int32_t DulmoDevSendData(OpenRecord* open, const unsigned char* data,
                                          std::int16_t length, unsigned char* out,
                                          std::int16_t* out_length) {
  // A negative length is refused before the cast to size_t would turn it into a huge count; data
  // may be null only with length zero.
  if (open == nullptr || length < 0 || (data == nullptr && length > 0)) return kErrBadArgument;
  return dulmo_send_data(*open, {data, static_cast<std::size_t>(length)}, out, out_length);
}

// The fifth argument is ignored, and the 8-bit station widens to int.
PLCLINK_API std::int32_t P3SendMessage(OpenRecord* open, std::uint8_t station, const char* text,
                                       char* out, void* /*unused*/) {
  if (open == nullptr) return kErrBadArgument;
  return p3_send_message(*open, station, text, out);
}
