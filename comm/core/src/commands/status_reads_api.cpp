// Exports of the status reads.
#include "plclink/status_reads.h"

#include "plclink/codes.h"
#include "commands/status_reads.h"

using namespace plclink;

// Each export turns a null record into kErrBadArgument before it is dereferenced, and otherwise
// returns the body's result unchanged; here `out` goes to read_status as given.
PLCLINK_API std::int32_t QorRT(OpenRecord* open, std::int16_t station, char* out) {
  if (open == nullptr) return kErrBadArgument;
  return read_status(*open, station, out);
}

// `out` is bound to a reference in read_status_decoded, so a null pointer must be refused here
// rather than there.
PLCLINK_API std::int32_t QorRTov(OpenRecord* open, std::int16_t station, PlcStatus* out) {
  if (open == nullptr || out == nullptr) return kErrBadArgument;
  return read_status_decoded(*open, station, *out);
}

PLCLINK_API std::int32_t QorExRT(OpenRecord* open, std::int16_t station, PlcStatus* out) {
  if (open == nullptr || out == nullptr) return kErrBadArgument;
  return read_extended_status(*open, station, *out);
}

// Without the text: only the 4 status bytes (sub 20) or 5 (other subs) land in `out`, which needs
// room for kExRtTextRoom bytes.
PLCLINK_API std::int32_t QorExRT_2021(OpenRecord* open, std::int16_t station, std::int32_t sub,
                                      unsigned char* out) {
  if (open == nullptr || out == nullptr) return kErrBadArgument;
  return read_status_bytes(*open, station, sub, out, false);
}

// The same read with with_text set, so the text after the status bytes follows them in the
// caller's char buffer, seen as bytes.
PLCLINK_API std::int32_t QorExRT_2021H(OpenRecord* open, std::int16_t station, std::int32_t sub,
                                       char* out) {
  if (open == nullptr || out == nullptr) return kErrBadArgument;
  return read_status_bytes(*open, station, sub, reinterpret_cast<unsigned char*>(out), true);
}

// `a` gets the word (high byte first) and `b` the two-digit decimal number of the "#EX00RT22"
// reply.
PLCLINK_API std::int32_t QorExRT_22(OpenRecord* open, std::int16_t station, std::int16_t* a,
                                    std::int16_t* b) {
  if (open == nullptr || a == nullptr || b == nullptr) return kErrBadArgument;
  return read_status_22(*open, station, *a, *b);
}

// `count` gets the count digit (1 to 9) and `out` that many bytes.
PLCLINK_API std::int32_t QorExRT01(OpenRecord* open, std::int16_t station, std::int16_t* count,
                                   unsigned char* out) {
  if (open == nullptr || count == nullptr || out == nullptr) return kErrBadArgument;
  return read_status_01(*open, station, *count, out);
}

// When the reply has no check code, decode_status_10 leaves `text` as the caller passed it.
PLCLINK_API std::int32_t QorExRT10(OpenRecord* open, std::int16_t station, char* text) {
  if (open == nullptr) return kErrBadArgument;
  return read_status_10(*open, station, text);
}
