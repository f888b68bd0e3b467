// The PHS exports: each checks its arguments and calls one function of the
// PHS family.
#include <span>

#include "phs/phs_requests.h"
#include "plclink/codes.h"
#include "plclink/phs.h"

using namespace plclink;

// Returns 0 for a null pointer or a count of zero or less, the same value an actual check code can
// have; otherwise the code covers exactly n bytes, started from the PHS initial value.
PLCLINK_API std::uint16_t PHS_TXRT_Crc(const std::uint8_t* bytes, std::int16_t n) {
  if (bytes == nullptr || n <= 0) return 0;
  return phs_crc({bytes, static_cast<std::size_t>(n)});
}

// Differs from PHSfuncWP only in the request kind: REQ_PHS here, REQ_PHS_LAST there, and phs_text
// copies the record's non-blocking read flag only for REQ_PHS.
PLCLINK_API std::int32_t PHSfunc(OpenRecord* record, std::int32_t mode, const char* text,
                                 std::int16_t length, char* answer) {
  if (record == nullptr) return kErrBadArgument;
  return phs_text(*record, REQ_PHS, mode, text, length, answer);
}

PLCLINK_API std::int32_t PHSfuncWP(OpenRecord* record, std::int32_t mode, const char* text,
                                   std::int16_t length, char* answer) {
  if (record == nullptr) return kErrBadArgument;
  return phs_text(*record, REQ_PHS_LAST, mode, text, length, answer);
}

PLCLINK_API std::int32_t CommX_PHS(OpenRecord* record, PhsOptions options, std::int16_t length,
                                   const std::uint8_t* bytes, std::int16_t answer_length,
                                   std::uint8_t* answer) {
  // Bytes may be null only when length is zero or less; a negative length is treated as no bytes,
  // not refused, and then makes a receive-only request.
  if (record == nullptr || (length > 0 && bytes == nullptr)) return kErrBadArgument;
  const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
  return phs_bytes(*record, options, {bytes, n}, answer_length, answer);
}
