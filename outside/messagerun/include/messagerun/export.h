// Marks what messagerun exports: its flat calls. Everything else is hidden.
#pragma once

#define MESSAGERUN_API extern "C" __attribute__((visibility("default")))
