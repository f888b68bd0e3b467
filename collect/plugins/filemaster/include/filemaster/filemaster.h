// filemaster: the file-master editor (W_USRFFL.PLC, W_USRFFL.CMT), the
// definitions of the user data files that the main program's file events
// fill. Its one entry opens the editor as a modal window over the caller's
// window named `owner_caption`; in mode 0 on definition `number` (clamped
// to 1-600), else on definition 1. Results: 0xFFF8 when its window is open
// already; -1, -2, -3 or -9 when it cannot open (memory, a work copy, a
// settings file, another version); in mode 0 the definition chosen with
// "Select"; else 0.
#pragma once

#define FILEMASTER_API extern "C" __attribute__((visibility("default")))

FILEMASTER_API short filemaster_W_ssRegist(short number, short mode, const char* owner_caption);
