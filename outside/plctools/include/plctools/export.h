// Marks what plctools exports: the flat PLC access calls of the main
// program, and the C++ interface through which a program or a test puts
// another back end or a call recorder in place. Everything else is hidden.
#pragma once

#define PLCTOOLS_API extern "C" __attribute__((visibility("default")))
#define PLCTOOLS_CXX_API __attribute__((visibility("default")))
// A private member of an exported class.
#define PLCTOOLS_HIDDEN __attribute__((visibility("hidden")))
