// convtool's command line: the data folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace convtool {

inline constexpr std::size_t kFolderChars = 256;

// The data folder from the command line's words: joined by blanks (a
// path with blanks needs no quotes), every double quote removed, at most
// 256 characters, and a "/" appended; no words give the current folder
// (an empty text).
std::string data_folder_text(const std::vector<std::string>& words);

}  // namespace convtool
