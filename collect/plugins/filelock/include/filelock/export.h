// Marks what filelock exports: the flat SharedFileLock and the C++ guard
// that the suite's own programs use. Everything else stays hidden.
#pragma once

#define FILELOCK_API extern "C" __attribute__((visibility("default")))
#define FILELOCK_CXX_API __attribute__((visibility("default")))
