// The device information file W_vDevInfo.ini of the program folder: which
// devices each settings editor offers, their largest numbers and the
// DeviceKind of each device name. A missing file, section or key reads as
// an empty list, 0 or -1.
//
// `flag` chooses the list: 0 the word devices (wordcnt, word0...), any
// other value the bit devices (bitcnt, bit0...).
#pragma once

#include <cstdint>

#include "commonlib/export.h"
#include "commonlib/list_control.h"

#define COMMONLIB_DEVICE_NAME_SIZE 4  // commonlib_T_GetDeviceName: 3 characters and a NUL

// Empties `list` and adds the section's names in order: 1 when the
// section's count is not 0, else 0.
COMMONLIB_API int commonlib_T_DeviceSet(commonlib::ListControl* list, const char* section,
                                        std::int16_t flag);
// The name under word<index> (or bit<index>) cut to 3 characters: the
// number of characters copied, or the count when it is 0 or below.
COMMONLIB_API int commonlib_T_GetDeviceName(std::int16_t index, char* name, const char* section,
                                            std::int16_t flag);
// 1 when `number` (relay form with a non-zero flag, else decimal) is a
// number of the device that does not exceed its [DeviceMax] entry, else 0.
COMMONLIB_API int commonlib_T_DeviceCheck(const char* device, const char* number, std::int16_t flag);
// 1 when `text` is one of the section's word-device names (exact case).
COMMONLIB_API int commonlib_T_DeviceNameCheck(const char* text, const char* section);
// The DeviceKind of a device name from [AllDevice] and [DeviceCode], or -1.
COMMONLIB_API std::int16_t commonlib_T_GetDeviceCode(const char* name, std::int16_t flag);
