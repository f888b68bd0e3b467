// Marks what mailfiles exports: the C++ interface of the mail programs'
// shared files. Everything else in the library stays hidden.
#pragma once

#define MAILFILES_CXX_API __attribute__((visibility("default")))
