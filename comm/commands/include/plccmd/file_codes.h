// Result codes of the commands that move PLC data to and from PC files and
// of the general-memory file store (the others are plclink's, codes.h).
#pragma once

namespace plccmd {

inline constexpr int kErrFileOpen = -10300;      // a PC file or temporary folder cannot be had
inline constexpr int kErrFileClose = -10301;     // closing a PC file failed
inline constexpr int kErrFileRead = -10302;      // a PC file cannot be examined or read
inline constexpr int kErrFileWrite = -10303;     // data cannot be written to a PC file
inline constexpr int kErrNoBuffer = -10310;      // no memory for a transfer buffer

inline constexpr int kErrStoreFull = -10400;       // not enough free bytes for the item
inline constexpr int kErrStoreDirectory = -10402;  // the store's directory is bad
inline constexpr int kErrStoreMissing = -10403;    // the PLC has no general-purpose memory
inline constexpr int kErrStoreNoItem = -10404;     // no item of that name (or of size 0)
inline constexpr int kErrStoreNoEntry = -10405;    // no free directory entry left

}  // namespace plccmd
