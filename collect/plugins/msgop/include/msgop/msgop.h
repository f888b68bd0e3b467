// msgop: the word-message editor (W_WRDMSG.PLC). Its one entry opens the
// editor as a modal window over the caller's window named `owner_caption`;
// in mode 0 on message number `number` (within the numbers the file
// holds), else on number 1. Results: 0xFFF8 when its window is open
// already, 1 when it cannot open, in mode 0 the number chosen with
// "Select", else 0.
#pragma once

#define MSGOP_API extern "C" __attribute__((visibility("default")))

MSGOP_API short msgop_W_ssRegist(short number, short mode, const char* owner_caption);
