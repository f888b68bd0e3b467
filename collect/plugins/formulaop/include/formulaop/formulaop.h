// formulaop: the operation-formula editor (W_WRDCAL.PLC, W_WRDCAL.CMT).
// Its one entry opens the editor as a modal window over the caller's
// window named `owner_caption`, on formula `number` (clamped to 1-100).
// Every opening compiles the 100 formulas and saves the result.
// Results: 0xFFF8 when its window is open already; -1 to -7 and -9 when it
// cannot open (a file, a work copy, another version); in mode 0 the formula
// chosen with "Select"; else 0.
#pragma once

#define FORMULAOP_API extern "C" __attribute__((visibility("default")))

FORMULAOP_API short formulaop_W_ssRegist(short number, short mode, const char* owner_caption);
