// Marks what the communication settings library commsetup exports: its
// eleven flat entry points. Everything else in it stays hidden.
#pragma once

#define COMMSETUP_API extern "C" __attribute__((visibility("default")))
