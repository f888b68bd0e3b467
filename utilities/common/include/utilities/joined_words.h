// A program's arguments as the one command-line text the utilities read
// them as: the words joined by single blanks.
#pragma once

#include <string>
#include <vector>

namespace utilities {

inline std::string joined_words(const std::vector<std::string>& words) {
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += ' ';
    line += words[i];
  }
  return line;
}

}  // namespace utilities
