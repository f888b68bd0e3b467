// Settling a station before a command frame: what it still owes (see
// owed_answers.h) is heard out, so that the frame's own answer cannot be
// mistaken for an earlier frame's. Written once for every line with a
// ledger; it only writes frames and reads replies through the exchange.
#pragma once

#include <cstdint>
#include <string_view>

#include "line_exchange.h"

namespace commmanager {

// Before `frame` (as the caller wrote it, without check code), whose reply
// is read: what the line has brought is heard, and before a command frame
// a station that still owes answers is settled. The answers of frames
// sent without a reply are waited for once, for at most the read's own
// wait; then settle frames go out, each waiting at most `wait_ms` for its
// answer (`base` is the request's read: a read that does not block has
// its settle frames wait as briefly), and after an answer that may be its
// own a quiet line of the read's wait sends a free settle frame after it;
// the quiet line ends nothing. 0 when nothing owed can pass for the
// frame's answer any more; otherwise the frame must not be sent, and the
// result is the request's (-10012, or the PLC's code when it refused the
// settle frame itself).
//
// The request for the next part of an answer, a frame that continues a
// command and the repeat request are never preceded by a settle frame,
// since another command would end the exchange under way at the PLC (a
// repeat request with nothing of its caller's to ask for is refused where
// it is written, line_ledger.h).
int settle_station(LineExchange& exchange, LineLedger& ledger, const LineTime& time,
                   std::string_view frame, std::uint32_t wait_ms, const ReadOptions& base);

}  // namespace commmanager
