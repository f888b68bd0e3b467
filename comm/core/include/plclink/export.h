// Marks the flat C functions that plclink exports.
#pragma once

#define PLCLINK_API extern "C" __attribute__((visibility("default")))

// Marks the few C++ helpers of the library that the command library, built
// on the same command template, links against (see src/command_template.h).
#define PLCLINK_CXX_API __attribute__((visibility("default")))
