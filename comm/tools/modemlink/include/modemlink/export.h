// Marks what the modem settings library modemlink exports: its two flat
// functions. Everything else in it stays hidden.
#pragma once

#define MODEMLINK_API extern "C" __attribute__((visibility("default")))
