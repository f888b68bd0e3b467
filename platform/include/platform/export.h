// What the platform library exports: it is built with hidden visibility,
// and only what is marked here is its interface to the rest of the suite.
#pragma once

#define PLATFORM_API __attribute__((visibility("default")))
