// netsetup: the VOLKA relay settings editor (W_RELAY.PLC, W_RELAY.CMT).
// Its one entry opens the editor as a modal window over the caller's
// window named `owner_caption`, or, in mode 0, serves as a picker of a
// VOLKA number (1 to 64; a result above 0 is the number chosen). Mode 1
// edits set 0 (the local connection) unless the main program's connection
// is a modem; mode 2 opens the set of `number` for the modem editor.
// Results: 0xFFF8 when its window is open already, 1 when it cannot open,
// else the number chosen (mode 0 with "Select"), the number after "Save
// and Exit", or 0.
#pragma once

#define NETSETUP_API extern "C" __attribute__((visibility("default")))

NETSETUP_API short netsetup_W_ssRegist(short number, short mode, const char* owner_caption);
