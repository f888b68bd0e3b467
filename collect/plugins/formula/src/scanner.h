// The first pass of the compiler: the expression text into tokens, from
// left to right, stopping at the first error.
#pragma once

#include <string_view>
#include <vector>

#include "formula/compiler.h"

namespace formula {

struct Scanned {
  int error = error::kNone;
  std::vector<FormulaToken> tokens;  // parentheses and signs included, no end token
};

Scanned scan_expression(std::string_view text, const DeviceNames& names);

}  // namespace formula
