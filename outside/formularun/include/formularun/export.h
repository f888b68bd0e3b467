// Marks what formularun exports: its flat calls, and the C++ setter of the
// clock its date and time operands read. Everything else is hidden.
#pragma once

#define FORMULARUN_API extern "C" __attribute__((visibility("default")))
#define FORMULARUN_CXX_API __attribute__((visibility("default")))
