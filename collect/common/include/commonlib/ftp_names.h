// The FTP download name table W_FTPDLNAME.PLC of the work folder: for each
// of 254 data-logger units, which of the 600 file-master definitions its
// FTP downloads use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "commonlib/export.h"

namespace commonlib {

inline constexpr const char* kFtpNameTableName = "W_FTPDLNAME.PLC";
inline constexpr const char* kFtpNameWorkName = "W_FTPDLNAME.$P$";
inline constexpr const char* kFileMasterName = "W_USRFFL.PLC";

// Current layout, no header: unit u (0..253) at u x 7800, its entry e
// (1..600) at + (e - 1) x 13, a NUL-padded text of at most 12 characters.
inline constexpr std::size_t kFtpUnits = 254;
inline constexpr std::size_t kFtpEntries = 600;
inline constexpr std::size_t kFtpEntrySize = 13;
inline constexpr std::size_t kFtpUnitSize = kFtpEntries * kFtpEntrySize;
inline constexpr std::size_t kFtpTableSize = kFtpUnits * kFtpUnitSize;
static_assert(kFtpUnitSize == 7800);

// Old layout: one NUL-terminated file name of 256 bytes per unit,
// "<title>(<text>_<rest>)".
inline constexpr std::size_t kFtpOldNameSize = 256;
inline constexpr std::size_t kFtpOldTableSize = kFtpUnits * kFtpOldNameSize;
static_assert(kFtpOldTableSize == 65024);

// File-master definitions: a 10-byte header, then 600 entries of 24354
// bytes, each beginning with its data file path (NUL-terminated).
inline constexpr std::size_t kFileMasterHeaderSize = 10;
inline constexpr std::size_t kFileMasterEntrySize = 24354;
inline constexpr std::size_t kFileMasterPathSize = 258;

}  // namespace commonlib

// Converts an old-layout table (exactly 65024 bytes) of the work folder
// (WORKFILE of the location INI) into the current layout: 1 when converted,
// 0 when there was nothing to convert, -1 when it failed (the old table is
// then unchanged).
COMMONLIB_API int commonlib_FTPConvert();
// Clears entry `number` (1..600) of every unit: 1 when cleared, 0 when the
// number is out of range or the file is missing or not of the current layout.
COMMONLIB_API int commonlib_FTPMgrDelete(std::int16_t number);
