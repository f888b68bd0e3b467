// Marks what maillink exports: its three flat C functions and the message
// box a windowed program puts in place. Everything else stays hidden.
#pragma once

#define MAILLINK_API extern "C" __attribute__((visibility("default")))
#define MAILLINK_CXX_API __attribute__((visibility("default")))
