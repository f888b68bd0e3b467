// The device names a settings editor offers, from the device information
// file of the program folder (through commonlib).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace editorshared {

// The bit devices (or the word devices) of `section` in their order there;
// empty when the file or the section lists none.
std::vector<std::string> device_names(const std::string& section, bool bits);

}  // namespace editorshared
