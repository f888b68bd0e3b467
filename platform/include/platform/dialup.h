// Dial-up connections: the phone-book entries a program may dial, dialling
// one, and hanging up the connection it made. Programs take a DialUp by
// reference, so that a test can put its own in place.
//
// This system has no dial-up service: system_dial_up() lists no entries,
// and every dial fails with kNoDialUpText.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/result.h"

namespace platform {

inline constexpr const char* kNoDialUpText = "no dial-up connections on this system";

class PLATFORM_API DialUp {
 public:
  virtual ~DialUp();
  // The names of the entries of the default phone book.
  virtual std::vector<std::string> entries() = 0;
  // Dials `entry` and waits until the connection is up or has failed.
  virtual Status dial(std::string_view entry) = 0;
  // Hangs up the connection the last successful dial made, if any; does
  // not wait for the line to drop.
  virtual void hang_up() = 0;
};

// The dial-up service of this system.
PLATFORM_API DialUp& system_dial_up();

}  // namespace platform
