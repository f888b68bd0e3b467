#include "layouts/versions.h"

#include <array>
#include <cstddef>

namespace convtool {
namespace {

// A head is "not above" a version when its first three bytes compare
// lower than or equal to the version's three bytes.
bool not_above(std::string_view head, std::string_view version) {
  for (std::size_t i = 0; i < 3; ++i) {
    const unsigned char a = i < head.size() ? static_cast<unsigned char>(head[i]) : 0;
    const unsigned char b = static_cast<unsigned char>(version[i]);
    if (a != b) return a < b;
  }
  return true;
}

struct Bound {
  const char* version;
  int version_class;
};

constexpr std::array<Bound, 7> kBounds{{
    {"1.0", 2}, {"1.1", 3}, {"2.0", 4}, {"2.1", 5}, {"2.2", 6}, {"2.3", 7}, {"2.8", kClassCurrent},
}};

}  // namespace

std::optional<int> version_class(std::string_view head) {
  if (head.size() >= 2 && head[0] == '0' && head[1] == '.') return 1;
  for (const Bound& bound : kBounds) {
    if (not_above(head, bound.version)) return bound.version_class;
  }
  return std::nullopt;
}

}  // namespace convtool
