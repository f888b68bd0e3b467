// Marks what the command library plccmd exports: the flat C commands, and
// the C++ classes of its progress windows for the programs and libraries
// that show them or put their own windows in place.
#pragma once

#define PLCCMD_API extern "C" __attribute__((visibility("default")))
#define PLCCMD_CXX_API __attribute__((visibility("default")))
