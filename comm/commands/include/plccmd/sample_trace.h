// A PLC's sample trace ("#2D"): a header text that ends with "@" (150
// characters at most), three 16-bit values and samples of four 16-bit
// words, read over as many "%" frames as the PLC sends; any part may
// break across frames. The read ends after the PLC's last frame or once
// `samples` samples are stored; an answer the PLC still holds then is
// ended (QorAbort).
//
// Results: 0; -10007 (task not open); -10028 (a sample count below 1, no
// value or sample array, a station these frames cannot name: nothing is
// sent); -10054 (cancelled); -10099 (no "@" within 150 characters, an
// answer that ends before its values, a garbled value or sample);
// -10101; the PLC's code negated; the code of a failed send. What was
// stored before an error stays in the caller's arrays.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plccmd/progress_ui.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// `header` (may be null) gets the header with its "@", not terminated:
// room for 150 characters. `samples` gets 4 x `sample_count` words.
// `no_dialog` non-zero: no progress window and so no cancel; otherwise
// the window opens over `parent` (0: the record's window).
PLCCMD_API std::int32_t Qor2D(plccmd::WindowId parent, OpenRecord* open, std::int16_t station,
                              std::int32_t no_dialog, char* header, std::int16_t sample_count,
                              std::int16_t* value1, std::int16_t* value2, std::int16_t* value3,
                              std::int16_t* samples);
