// Loopback ports for tests that start servers or need a refused connect.
#pragma once

#include <cstdint>

namespace testsupport {

// A loopback port that nothing listens on at the moment (taken from a
// listener that is gone); 0 when none could be had.
std::uint16_t free_port();

}  // namespace testsupport
