// Marks what bitconvert exports: its flat calls. Everything else is hidden.
#pragma once

#define BITCONVERT_API extern "C" __attribute__((visibility("default")))
