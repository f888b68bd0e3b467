// Marks what commonlib exports: the flat C functions its callers bind by
// name, and the few C++ interfaces through which a program or a test plugs
// its windows in. Everything else in the library stays hidden.
#pragma once

#define COMMONLIB_API extern "C" __attribute__((visibility("default")))
#define COMMONLIB_CXX_API __attribute__((visibility("default")))
