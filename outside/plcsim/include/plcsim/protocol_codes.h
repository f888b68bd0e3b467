// The fixed characters, sizes and error codes of the PLC text protocol as
// this simulated PLC speaks it. Every number the protocol engine answers
// with is named here.
#pragma once

#include <cstddef>
#include <string_view>

namespace plcsim {

inline constexpr char kStartNormal = '%';  // a normal frame
inline constexpr char kStartLong = '<';    // a long frame (extended PLCs only)
inline constexpr char kCommandMark = '#';
inline constexpr char kSuccessMark = '$';
inline constexpr char kErrorMark = '!';
inline constexpr char kContinueMark = '&';
inline constexpr char kCr = '\r';

// Station texts with a meaning of their own.
inline constexpr std::string_view kStationOnLine = "EE";    // the PLC the line is plugged into
inline constexpr std::string_view kStationBroadcast = "FF";  // every station; nobody answers
// The link unit of the PLC on the line: answers as the line's station.
inline constexpr std::string_view kStationUnit = "AA";

inline constexpr int kFirstStation = 1;
inline constexpr int kLastStation = 64;

// Longest frame on the line, start character to CR inclusive. The PC sizes
// its frames to these (24 words in a normal read reply, 506 in a long one),
// and a PLC answer that would be longer goes out in "&"-continued parts.
inline constexpr std::size_t kNormalFrameLimit = 118;
inline constexpr std::size_t kLongFrameLimit = 2048;

// A continued request is collected in full before it runs; this bounds what
// a peer can make us hold.
inline constexpr std::size_t kContinuedRequestLimit = 65536;

// The PLC's own error codes, sent as "!" + two characters.
namespace error_code {
// The check code of the received frame is wrong: the PC sends the frame again
// at once when it sees this code.
inline constexpr std::string_view kCheckCode = "40";
// The frame cannot be read: fields missing, too long, not digits.
inline constexpr std::string_view kFormat = "41";
// A command this PLC does not know.
inline constexpr std::string_view kUnsupported = "42";
// A continuation frame with nothing to continue.
inline constexpr std::string_view kSequence = "43";
// A range that cannot be served (last before first, a count out of range).
inline constexpr std::string_view kParameter = "60";
// An address outside the device area of this PLC.
inline constexpr std::string_view kAddress = "61";
}  // namespace error_code

}  // namespace plcsim
