// What the tests look for in the texts that programs and servers write.
#pragma once

#include <cstddef>
#include <string_view>

namespace testsupport {

// Occurrences of `needle` in `text`, none overlapping another.
inline int count_of(std::string_view text, std::string_view needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

}  // namespace testsupport
