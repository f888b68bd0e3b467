// Library start, the shared work folder and data-logger list, and the
// running marker of the main program.
//
// The two shared memories (WORKFOLDER_MAP, DLUMEM_LIST) are attached the
// first time a process needs them; the first process to create them finds
// them empty. The main program is their only writer; nothing locks them.
#pragma once

#include <cstdint>

#include "commonlib/dlu_entry.h"
#include "commonlib/export.h"

#define COMMONLIB_PROCESS_DETACH 0
#define COMMONLIB_PROCESS_ATTACH 1
#define COMMONLIB_THREAD_ATTACH 2
#define COMMONLIB_THREAD_DETACH 3

// Library entry. Attach maps both shared memories and prepares the location
// INI (commonlib_T_Initialize): 0 when either fails, else 1. Detach unmaps
// them; a later call attaches again. Thread reasons do nothing.
COMMONLIB_API int DllCommonlibMain(std::uint32_t module, std::uint32_t reason, void* reserved);

// Location INI: copies W_TAVRO.INI from the Windows folder into the common
// application-data folder when it is only there. 0, or -1 when neither
// folder holds it.
COMMONLIB_API std::int16_t commonlib_T_Initialize();

// The work folder of the running main program. Set: at most 259 characters
// (a longer path leaves it empty); an empty path clears it. Get: `path`
// receives at most 259 characters and a NUL (at least 260 bytes).
COMMONLIB_API void commonlib_W_vSetWorkFolder(const char* path);
COMMONLIB_API void commonlib_W_vGetWorkFolder(char* path);

// The data-logger list, sorted by unit number. Set replaces the entry with
// the same unit number or inserts the new one in order: 1 when stored; 0
// when the unit number is outside 1..254, when the list is full or cannot
// be mapped.
COMMONLIB_API int commonlib_SetDluData(commonlib::DluEntry entry);
// Entry `index` (0..253): 1 when it is in use, else 0; an index outside the
// list gives 0 and leaves `entry` untouched.
COMMONLIB_API int commonlib_GetDluData(std::int16_t index, commonlib::DluEntry* entry);
COMMONLIB_API int commonlib_GetDluCount();
// The 16 address bytes of the unit; `address` stays untouched when the unit
// is not listed.
COMMONLIB_API void commonlib_GetIPAddr(std::int16_t unit_no, char* address);
// The unit whose 16 address bytes equal `address`, else -1.
COMMONLIB_API void commonlib_GetUnitNo(const char* address, std::int16_t* unit_no);

// Running marker: a small named mapping that exists while its creator runs
// (it vanishes with the process, also when it dies). -1 when the marker
// already exists or cannot be made; mode 1 only tests (nothing stays behind)
// and returns 0; any other mode keeps it and returns its handle.
COMMONLIB_API std::int32_t commonlib_K_ExecChk(std::int16_t mode, const char* name);
// Drops a marker kept by commonlib_K_ExecChk: 1, or 0 for an unknown handle.
COMMONLIB_API int commonlib_K_CloseExecMarker(std::int32_t handle);
// 0 while the main program runs (its marker "TAVRO" exists), else 1.
COMMONLIB_API int commonlib_W_bpTavroRun();
