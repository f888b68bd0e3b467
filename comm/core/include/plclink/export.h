// Marks the flat C functions that plclink exports.
#pragma once

#define PLCLINK_API extern "C" __attribute__((visibility("default")))
