// A drop-down list that commonlib fills (the device names of a settings
// editor). Texts are 8-bit as in the files (the Japanese code page); the
// implementation converts them for display.
#pragma once

#include <string_view>

#include "commonlib/export.h"

namespace commonlib {

class COMMONLIB_CXX_API ListControl {
 public:
  virtual ~ListControl();
  virtual void clear() = 0;
  virtual void add_item(std::string_view text) = 0;
};

}  // namespace commonlib
