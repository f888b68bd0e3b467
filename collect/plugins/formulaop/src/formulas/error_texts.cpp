#include "formulas/error_texts.h"

namespace formulaop {
namespace {

// A line holds at most this many characters with its line end; a longer
// one counts as several, as a reader with a buffer of this size sees it.
constexpr std::size_t kLineLimit = 99;
constexpr std::size_t kNumberColumns = 4;

}  // namespace

std::string error_text(std::optional<std::string_view> file, int code) {
  if (!file) {
    return std::string("The texts of the compile errors (") + kErrorTextsFile +
           ") are missing: error code " + std::to_string(code) + ".";
  }
  if (code < 1) return kNoSuchCode;
  std::string_view rest = *file;
  for (int line = 1; !rest.empty(); ++line) {
    const std::size_t newline = rest.find('\n');
    std::size_t length = newline == std::string_view::npos ? rest.size() : newline + 1;
    if (length > kLineLimit) length = kLineLimit;
    std::string_view text = rest.substr(0, length);
    rest.remove_prefix(length);
    if (line != code) continue;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text.size() > kNumberColumns ? std::string(text.substr(kNumberColumns)) : std::string();
  }
  return kNoSuchCode;
}

}  // namespace formulaop
