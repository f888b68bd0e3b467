// The touch-panel link: two pass-through commands that carry a touch
// panel's request to a PLC and its answer back, over as many frames as the
// answer takes. "#PN0" takes the request as bytes and gives the answer as
// bytes (QorSorvanelComm); "#PN1" takes and gives text (QorPNComm). Both go
// as touch-panel requests (kind 60), which the touch-panel replay mode
// answers from its table; neither takes the task mutex.
//
// Start character: "<" for a station that takes long frames or while the
// replay mode is on, else "%". Without request data nothing but the
// receive request goes out; without an answer buffer the request is sent
// once and no answer is awaited.
//
// The answer text is the first frame's text from character 6 and the data
// of the later frames (from character 0 for "#PN0", 2 for "#PN1"), each
// without its check code, "&" and CR. It is kept to kPanelAnswerMost
// characters: a longer answer is ended at the station and gives -10011.
// The caller's cancel word is read between the frames, as in every
// multi-part read: 1 ends the station's answer and gives -10100.
//
// Results: 0; -10007 when the task is not open; -10028 for a null record or
// a request too long for one request record; the PLC's code for a "!"
// reply (nothing written); the transport's codes as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

namespace plclink {

#pragma pack(push, 1)
// The byte request of QorSorvanelComm: a count c, a code, two 4-bit fields,
// then c + 1 data bytes.
struct PanelRequest {
  std::uint8_t count;
  std::uint8_t code;
  std::uint8_t fields;  // high and low half
  std::uint8_t data[256];
};
#pragma pack(pop)
static_assert(sizeof(PanelRequest) == 259);

inline constexpr std::size_t kPanelAnswerMost = 2048;  // characters of answer text

}  // namespace plclink

using plclink::OpenRecord;
using plclink::PanelRequest;

// "#PN0" + sub-command (two digits) + the encoded request: the answer text
// converted pair by pair into `answer` (kPanelAnswerMost / 2 bytes), their
// number into byte_count.
PLCLINK_API std::int32_t QorSorvanelComm(OpenRecord* open, std::int16_t station,
                                         std::int16_t sub_command, const PanelRequest* request,
                                         std::int16_t* byte_count, unsigned char* answer);
// "#PN1" + sub-command + the request text as it is: the answer text with
// its NUL into `answer` (kPanelAnswerMost + 1 bytes).
PLCLINK_API std::int32_t QorPNComm(OpenRecord* open, std::int16_t station,
                                   std::int16_t sub_command, const char* request, char* answer);
