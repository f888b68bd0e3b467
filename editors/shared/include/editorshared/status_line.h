// The status label of the list and input windows: progress and results in
// blue, warnings and errors in red.
#pragma once

#include <string>

namespace editorshared {

enum class StatusColour { blue, red };

struct StatusLine {
  std::string text;  // code page
  StatusColour colour = StatusColour::blue;
};

}  // namespace editorshared
