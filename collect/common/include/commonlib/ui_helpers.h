// Question and notice windows, help, file dates, the network type of the
// main program's connection, the install folder of the communication layer
// and number formatting.
#pragma once

#include <cstdint>

#include "commonlib/export.h"

// Buttons of commonlib_K_ssComfirm.
#define COMMONLIB_IDCANCEL 2
#define COMMONLIB_IDYES 6
#define COMMONLIB_IDNO 7

#define COMMONLIB_INSTALL_FOLDER_SIZE 128
#define COMMONLIB_FLOAT_TEXT_SIZE 352  // "%.16f" of the largest double, sign and NUL

// Asks general messages 90 and 91 of `language` with Yes, No and Cancel:
// the button pressed.
COMMONLIB_API int commonlib_K_ssComfirm(std::uint32_t owner, const char* caption,
                                        std::int16_t language);
// Shows `text` in the process's notice window, making it on first use; a
// caption, when given, becomes its title.
COMMONLIB_API void commonlib_K_MsgDisp(std::uint32_t owner, const char* text, const char* caption);
// Destroys the notice window: non-zero when there was one.
COMMONLIB_API int commonlib_K_DelMsgDisp();

// Opens the help file TAVRO.CHM of the program folder with the desktop's
// viewer (which cannot go to a topic, so `context` only names the topic
// wanted): non-zero when a viewer was started.
COMMONLIB_API std::int32_t commonlib_K_HelpDisp(std::int32_t context);

// Sets the file's modification time to `time` (seconds since 1970),
// creating the file when missing: 1, or 0 when that fails.
COMMONLIB_API int commonlib_W_ssSetFileDate(const char* path, std::int32_t time);

// Network type of the main program's connection: 0 P board, 1 network-H
// board, 2 serial (and modem in mode 1), 3 other, 4 modem, 5 Ethernet, 6 USB.
COMMONLIB_API std::int16_t commonlib_W_sNetworkType();

// InstallLocation of the communication layer (`folder` of at least
// COMMONLIB_INSTALL_FOLDER_SIZE bytes): 0, or -1 when it is not registered
// (the output is then untouched).
COMMONLIB_API std::int16_t commonlib_T_GetManagerInstFolder(char* folder);

// `value` with `precision` decimals ("%.*f") into `text` (at most
// COMMONLIB_FLOAT_TEXT_SIZE bytes): the characters written.
COMMONLIB_API int commonlib_T_GetStrLongToFloat(double value, int precision, char* text);
