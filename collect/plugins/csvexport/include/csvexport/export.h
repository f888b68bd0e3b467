// Marks what csvexport exports: its flat C entry and the mail definition
// class that the mail programs and the main program share. Everything else
// in the library stays hidden.
#pragma once

#define CSVEXPORT_API extern "C" __attribute__((visibility("default")))
#define CSVEXPORT_CXX_API __attribute__((visibility("default")))
