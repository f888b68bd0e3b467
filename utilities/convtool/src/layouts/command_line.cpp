#include "layouts/command_line.h"

#include "utilities/joined_words.h"

namespace convtool {

std::string data_folder_text(const std::vector<std::string>& words) {
  std::string text = utilities::joined_words(words);
  std::erase(text, '"');
  if (text.size() > kFolderChars) {
    std::size_t cut = kFolderChars;
    // Never end inside a character of several bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  if (text.empty()) return text;
  return text + "/";
}

}  // namespace convtool
