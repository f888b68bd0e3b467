// bitconvert: the bit texts of the main program, from W_BITCHR.PLC in the
// work folder the main program published. BitTextLookup loads the file on
// its first call (BitTextInit loads it again) and fills the on half and
// the off half of definition n (1-100): flag (1: the colours apply), text
// (17 bytes), character colour, background colour.
#pragma once

#include <cstdint>

#include "bitconvert/export.h"
#include "settingsfiles/bit_text_file.h"


using settingsfiles::BitTextRecord;

#define BITTEXT_READY 0
#define BITTEXT_NOT_INSTALLED (-5)  // no W_BITCHR.PLC in the work folder
#define BITTEXT_UNREADABLE (-2)     // shorter than its head, or not readable
#define BITTEXT_OTHER_VERSION (-3)
// BitTextLookup: no such definition in the file; the record is all zero.
#define BITTEXT_NO_TEXT 1

BITCONVERT_API std::int16_t BitTextInit();
BITCONVERT_API std::int16_t BitTextLookup(std::int16_t definition, BitTextRecord* record);
