// Raw data requests: data the manager sends on the task's line as they are
// and the answer it reads back, for devices that do not speak the PLC text
// protocol: a text (DevSendData, kind 100), binary data with or without a
// routing header (DulmoDevSendData, kinds 50 and 110), and a short text
// with a fixed-size answer (P3SendMessage, kind 101).
//
// Results: 0, -10007 when the task is not open, -10028 for a null record
// or data that do not fit one request (9316 bytes, less the routing
// header), -10099 for a routed answer without its ending CR, -10011 for an
// unrouted answer longer than the reply area holds; the transport's codes
// as they are (the out buffers are then not written).
#pragma once

#include <cstddef>
#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

namespace plclink {

// Stations of DevSendData that are not stations.
inline constexpr std::int16_t kRawStationUnframed = -1;  // as it is, no answer test
inline constexpr std::int16_t kRawStationOneTry = -2;

// Out buffers: DevSendData and DulmoDevSendData 2050 bytes, P3SendMessage
// 118.
inline constexpr std::size_t kRawAnswerBytes = 2050;
inline constexpr std::size_t kP3AnswerBytes = 118;

}  // namespace plclink

using plclink::OpenRecord;

// Sends `text` (none or empty: only reads) and, with out, copies the answer
// as a NUL-terminated text.
PLCLINK_API std::int32_t DevSendData(OpenRecord* open, std::int16_t station, const char* text,
                                     char* out);
// Sends `length` bytes, behind a routing header when the record has a
// route; with out, the answer's bytes into out and their number into
// out_length.
PLCLINK_API std::int32_t DulmoDevSendData(OpenRecord* open, const unsigned char* data,
                                          std::int16_t length, unsigned char* out,
                                          std::int16_t* out_length);
// Sends a text (none or empty: -10014); with out, 118 bytes of the answer.
PLCLINK_API std::int32_t P3SendMessage(OpenRecord* open, std::uint8_t station, const char* text,
                                       char* out, void* unused);
