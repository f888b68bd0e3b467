// The texts of the formula compiler's error codes: line n of W_ECOMPL.MSG
// for code n, shown from its fifth character (the first four number the
// line). A pure reading of the file's bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace formulaop {

inline constexpr const char* kErrorTextsFile = "W_ECOMPL.MSG";
inline constexpr const char* kNoSuchCode = "Error code was not found.";

// The text of `code`; `file` is nullopt when the file could not be read.
std::string error_text(std::optional<std::string_view> file, int code);

}  // namespace formulaop
