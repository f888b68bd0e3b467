// Marks what plcextlib exports: its copy-list classes. Everything else is
// hidden.
#pragma once

#define PLCEXTLIB_CXX_API __attribute__((visibility("default")))
