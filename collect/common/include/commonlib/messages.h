// Message texts of the data-collection programs and the network-error log.
#pragma once

#include <cstdint>

#include "commonlib/export.h"

// Message file kinds.
#define COMMONLIB_MSG_NETWORK 2  // P_JQNET.MSG, P_EQNET.MSG, P_CQNET.MSG
#define COMMONLIB_MSG_GENERAL 4  // P_JANOTH.MSG, P_EANOTH.MSG, P_CANOTH.MSG

// Longest message text a caller receives, with its NUL.
#define COMMONLIB_MESSAGE_SIZE 96
// Longest network-error text commonlib_K_neterr writes, with its NUL.
#define COMMONLIB_NETERR_TEXT_SIZE 512

// Line `line` (from 1) of the message file of `kind` and `language` (0
// Japanese, 1 English, other Chinese) in the program folder, without its
// first four characters and its line end. An empty text when the file, the
// line or the kind does not exist. Always 0.
COMMONLIB_API std::int16_t commonlib_K_ErrMsgFileSearch(std::int16_t kind, std::int16_t line,
                                                        std::int16_t language, char* text);

// Builds the text of a failed PLC exchange into `text` (at least
// COMMONLIB_NETERR_TEXT_SIZE bytes) and appends it to the network-error log
// TAVROERR.DAT in the LOG folder of the shared work folder. 1 when logged;
// 0 for result code 512 (nothing built) and when the log cannot be written
// (no work folder, or it is not an existing folder).
COMMONLIB_API std::int16_t commonlib_K_neterr(std::int16_t node, std::int16_t command,
                                              std::int16_t result, std::int16_t language,
                                              char* text);
