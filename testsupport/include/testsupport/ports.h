// Loopback ports for tests that start servers or need a refused connect.
#pragma once

#include <cstdint>

namespace testsupport {

// A loopback port that nothing listens on at the moment (taken from a
// listener that is gone); 0 when none could be had.
std::uint16_t free_port();

// True when process `pid` itself holds a socket listening on `port`: a
// server started on a port that another test's server took meanwhile
// answers connects there, but not with a socket of its own.
bool listens_on(int pid, std::uint16_t port);

}  // namespace testsupport
