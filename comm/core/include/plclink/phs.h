// The PHS link: a modem-like wireless line to a PLC site. No PLC text
// frames are built for it; the caller's texts and bytes go to the manager
// as PHS requests (kinds 51 to 55) and the answers come back as they are.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

namespace plclink {

#pragma pack(push, 1)
// Each word 0 or not 0.
struct PhsOptions {
  std::int16_t wrap;      // send the bytes in a frame with a check code
  std::int16_t kind53;    // the answer is a frame with a check code (tested)
  std::int16_t kind54;    // the answer is ACK, or NAK and one byte
  std::int16_t option_a;  // the answer is the single byte ENQ
  std::int16_t option_b;  // the answer ends with DLE EOT
  std::int16_t option_c;  // the answer is complete after n "%" in a row
};
#pragma pack(pop)
static_assert(sizeof(PhsOptions) == 12);

}  // namespace plclink

using plclink::OpenRecord;
using plclink::PhsOptions;

// The check code of the PHS link: CRC-16 with polynomial 0x1021 and
// initial value 0 ("123456789" gives 0x31C3); 0 for no bytes.
PLCLINK_API std::uint16_t PHS_TXRT_Crc(const std::uint8_t* bytes, std::int16_t n);
// Sends `text` (kind 51; PHSfuncWP: kind 55) and copies at most `length`
// characters of the answer into `answer` when one is given (NUL-terminated
// only when shorter). Mode bit 0: the answer carries a check code; bit 1:
// it must answer the text. 0, -10007 (task not open), or the send's error.
PLCLINK_API std::int32_t PHSfunc(OpenRecord* record, std::int32_t mode, const char* text,
                                 std::int16_t length, char* answer);
PLCLINK_API std::int32_t PHSfuncWP(OpenRecord* record, std::int32_t mode, const char* text,
                                   std::int16_t length, char* answer);
// Sends `length` bytes (in a frame with check code when options.wrap) and
// copies `answer_length` bytes of the answer into `answer` (for a kind-53
// answer its payload, whose check code is tested: -10013 when wrong).
PLCLINK_API std::int32_t CommX_PHS(OpenRecord* record, PhsOptions options, std::int16_t length,
                                   const std::uint8_t* bytes, std::int16_t answer_length,
                                   std::uint8_t* answer);
