// Bytes as one line of readable text, for the frame log file and the noise
// of a fault script: printable ASCII stays; backslash, tab, CR and LF become
// "\\", "\t", "\r" and "\n", any other byte "\xHH".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plcsim {

std::string escape_bytes(std::string_view bytes);
// nullopt on a bad escape.
std::optional<std::string> unescape_bytes(std::string_view text);

}  // namespace plcsim
