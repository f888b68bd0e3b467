// A text frame on a line with a ledger (serial and modem lines): the
// station settled first, the frame written with its check code, its reply
// read and tested, and the frame tried again after the PLC's error 40 or a
// spoilt or cut reply. A text written once (a raw text, a frame on a port
// opened again) keeps the same ledger rules without the tries.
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

// A frame for one try takes its reply from any station, but a success
// answer must echo its command (with `options.extended_echo`).
void answer_one_try(ReadOptions& options);

// How the reply of a raw text `text` is read, on every line: a text
// written as it stands (`as_is`, as every raw text goes on Ethernet) has
// its answer taken as it comes, check code untested, yet a reply whose
// check code holds is told apart as a framed text's is: another station's
// answer, or an answer to another command, is passed over; one for one try
// is not compared with the station, but a success answer must echo its
// command (with `extended_echo`). With nothing written (`look`: only what
// has come, or no text) there is no frame to match or to write again.
ReadOptions raw_text_read(std::string_view text, bool as_is, bool one_try, bool look,
                          std::size_t extended_echo);

// The frame's exchange with `options` as its read: 0 or the request's
// error. `taken` is the last reply taken for the frame (a "!40" that was
// tried again included), to be stored for the task.
int exchange_text_frame(LineExchange& exchange, LineLedger& ledger, const LineTime& time,
                        const TextFrameTries& frame, ReadOptions options,
                        std::optional<std::string>& taken);

// A text written once and its reply read once: a raw text, a frame on a
// port opened again.
struct SingleText {
  // Empty: nothing is written, the reply is only read (a look at what has
  // come).
  std::string_view text;
  WriteMode mode = WriteMode::frame;
  bool expects_reply = true;
  // How long a settle frame waits for its answer in all.
  std::uint32_t settle_wait_ms = 0;
};

// Settles the text's station first when a reply is wanted (see
// settle_station: a text that is no command frame settles nothing), writes
// the text and reads its reply with `options`: 0 with the reply in `taken`
// (nothing when none was wanted), or the request's error.
int exchange_text_once(LineExchange& exchange, LineLedger& ledger, const LineTime& time,
                       const SingleText& text, const ReadOptions& options,
                       std::optional<std::string>& taken);

}  // namespace commmanager
