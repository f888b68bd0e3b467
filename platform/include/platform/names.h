// Named objects (shared memory, mutexes, events, semaphores, endpoints) live
// in a per-user namespace: a folder owned by this user and closed to others
// (mode 0700), chosen as
//   $PLCSUITE_RUNTIME_DIR, else $XDG_RUNTIME_DIR/plcsuite, else /dev/shm/plcsuite-<uid>,
//   else /tmp/plcsuite-<uid>.
// PLCSUITE_NS, when set, prefixes every name, so that test runs in parallel
// never see each other's objects.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/result.h"

namespace platform {

// The namespace folder, created on first use; refuses a folder that another
// user owns or that others can enter. Opening it removes the files that
// dead processes left there (objects nobody holds any more, endpoints of
// ended processes); after an error the next call tries again.
PLATFORM_API Result<std::filesystem::path> namespace_dir();

// True when the namespace folder this process uses has been removed since
// it was chosen (the user's runtime folder goes at logout): no other
// process can find this one's objects there any more, nor make new ones
// beside them.
PLATFORM_API bool namespace_gone();

// File name under namespace_dir() for an object of a kind ("shm", "mtx",
// "evt", "sem", "ep") and name: the prefix is applied, the name keeps its
// bytes (names are case-sensitive, and so are the bytes of two-byte
// characters), and bytes that cannot stand in a file name are escaped.
PLATFORM_API std::string object_file_name(std::string_view kind, std::string_view name);

}  // namespace platform
