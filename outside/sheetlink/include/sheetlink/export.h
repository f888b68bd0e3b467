// Marks what sheetlink exports: the flat C functions of the main program's
// half and the C++ interface of the spreadsheet half. Everything else in
// the library stays hidden.
#pragma once

#define SHEETLINK_API extern "C" __attribute__((visibility("default")))
#define SHEETLINK_CXX_API __attribute__((visibility("default")))
