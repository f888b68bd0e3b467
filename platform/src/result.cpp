/*
 * Builds Error values; system_error appends the C library's text for code after the message.
 */
#include "platform/result.h"

#include <cstring>

namespace platform {

Error make_error(std::string message, int code) { return Error{code, std::move(message)}; }

Error system_error(std::string what, int code) {
  return Error{code, what + ": " + std::strerror(code)};
}

}  // namespace platform
