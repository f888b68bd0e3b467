// A text frame on a line with a ledger (serial and modem lines): the
// station settled first, the frame written with its check code, its reply
// read and tested, and the frame tried again after the PLC's error 40 or a
// spoilt or cut reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "line_exchange.h"

namespace commmanager {

struct TextFrameTries {
  std::string_view text;  // as the caller wrote it, without check code
  bool expects_reply = true;
  // One try, whose reply is taken without the station comparison (but a
  // success answer must echo its command).
  bool one_try = false;
  // How long a settle frame waits for its answer in all.
  std::uint32_t settle_wait_ms = 0;
};

// The frame's exchange with `options` as its read: 0 or the request's
// error. `taken` is the last reply taken for the frame (a "!40" that was
// tried again included), to be stored for the task.
int exchange_text_frame(LineExchange& exchange, LineLedger& ledger, const LineTime& time,
                        const TextFrameTries& frame, ReadOptions options,
                        std::optional<std::string>& taken);

}  // namespace commmanager
