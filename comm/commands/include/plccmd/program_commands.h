// Program upload and download: the PLC's program (or a numbered program
// block, program number 1 to 99) moved over as many frames as it needs.
//
// Uploads ask for every part with a single try; a part whose exchange
// failed is asked for again once with the repeat request when the PLC's
// table entry allows it. A word limit of 0 or below reads the whole
// program with a progress window and stores no more words than the PLC
// announced in its first answer (more: -10011); a limit above 0 reads at
// most that many, without a window, and ends the PLC's answer afterwards.
//
// Results: 0 (or, for Qor02Pro_03 in mode 'R', the PLC's result number),
// -10007 (task not open), -10028 (a missing buffer, or a station, program
// number, block digit or text that a frame cannot carry: nothing is locked
// or sent), -10052 (a download count below 1), -10054 (cancelled), -10099
// (a malformed answer), -60 (Qor01Pro: the buffer filled up), -10101, the
// PLC's code negated, or the code of a failed send.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

PLCCMD_API std::int32_t Qor01(OpenRecord* open, std::int16_t station, std::int16_t spare,
                              std::int32_t program, std::int32_t limit, std::int32_t* value1,
                              std::int32_t* value2, std::int32_t* words_read,
                              std::int16_t* words);
PLCCMD_API std::int32_t Qor01OEM(OpenRecord* open, std::int16_t station, std::int16_t spare,
                                 std::int32_t program, std::int32_t limit,
                                 std::uint8_t block_digit, std::int32_t* value1,
                                 std::int32_t* value2, std::int32_t* words_read,
                                 std::int16_t* words);
PLCCMD_API std::int32_t Qor01Pro(OpenRecord* open, std::int16_t station, std::int16_t spare,
                                 std::int32_t program, std::int32_t limit,
                                 std::int32_t* value1, std::int32_t* value2,
                                 std::int32_t* program_chars, std::int32_t* chars_read,
                                 std::int32_t buffer_size, char* buffer);

// The three values of a mode 'R' word download's last answer.
struct DownloadResultRecord {
  std::int16_t values[3];
};
static_assert(sizeof(DownloadResultRecord) == 6);

PLCCMD_API std::int32_t Qor02(OpenRecord* open, std::int16_t station, std::int16_t spare,
                              std::int8_t program, std::int32_t count,
                              const std::int16_t* words);
PLCCMD_API std::int32_t Qor02OEM(OpenRecord* open, std::int16_t station, std::int16_t spare,
                                 std::int8_t program, std::int32_t count,
                                 std::uint8_t block_digit, const std::int16_t* words);
PLCCMD_API std::int32_t Qor02_02(OpenRecord* open, std::int16_t station, std::int16_t spare,
                                 char mode, std::int8_t program, std::int32_t count,
                                 std::uint8_t block_digit, const std::int16_t* words,
                                 DownloadResultRecord* result);
PLCCMD_API std::int32_t Qor02Pro(OpenRecord* open, std::int16_t station, std::int16_t spare,
                                 std::int8_t program, std::int32_t count, const char* text);
PLCCMD_API std::int32_t Qor02Pro_02(OpenRecord* open, std::int16_t station,
                                    std::int16_t spare, char mode, std::int8_t program,
                                    std::int32_t count, const char* text);
PLCCMD_API std::int32_t Qor02Pro_03(OpenRecord* open, std::int16_t station,
                                    std::int16_t spare, char mode, std::int8_t program,
                                    std::int32_t count, const char* text,
                                    std::int32_t* result_number);
