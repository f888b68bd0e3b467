// The PLC's general-purpose memory area: byte ranges read into a buffer or
// a PC file ("#3A") and written from a buffer or a PC file ("#3B").
//
// The memory forms take a progress window last: null, the command's own
// window (a read of more than 52 bytes, a write of more than one frame);
// -1 (reads only), none; any other value, a window of the caller's that
// the transfer steps by the bytes of each frame. The record's hide flag
// hides every window but the file transfers' own.
//
// A read stores no more than last - first + 1 bytes, whatever the PLC
// sends (more: -10011 after the PLC's answer is ended); a write of 0 bytes
// sends nothing and returns 0. Every multi-frame exchange holds the
// manager's transaction lock.
//
// Results: 0, -10007 (task not open), -60 (a read with first > last, a
// write with a negative count), -10028 (a missing buffer or path, a
// negative address, or a station two characters cannot name), -10054
// (cancelled), -10099 (a malformed answer), -10101, -10300 to -10303 (the
// PC file: open, close, read, write), the PLC's code negated, or the code
// of a failed send.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plccmd/progress.h"
#include "plclink/records.h"

using plccmd::CProgressDlg;
using plclink::OpenRecord;

PLCCMD_API std::int32_t Qor3A(OpenRecord* open, std::int16_t station, std::int32_t first,
                              std::int32_t last, std::int32_t* received, std::uint8_t* buffer);
PLCCMD_API std::int32_t Qor3AMemory(OpenRecord* open, std::int16_t station, std::int32_t first,
                                    std::int32_t last, std::int32_t* received,
                                    std::uint8_t* buffer, CProgressDlg* progress);
PLCCMD_API std::int32_t Qor3AFile(OpenRecord* open, std::int16_t station, std::int32_t first,
                                  std::int32_t last, std::int32_t* received, const char* path);
PLCCMD_API std::int32_t Qor3B(OpenRecord* open, std::int16_t station, std::int32_t first,
                              std::int32_t count, const std::uint8_t* data);
PLCCMD_API std::int32_t Qor3BMemory(OpenRecord* open, std::int16_t station, std::int32_t first,
                                    std::int32_t count, const std::uint8_t* data,
                                    CProgressDlg* progress);
PLCCMD_API std::int32_t Qor3BFile(OpenRecord* open, std::int16_t station, std::int32_t first,
                                  std::int32_t* written, const char* path);
