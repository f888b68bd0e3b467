// A program's own texts (its string table and the labels of its dialogs),
// taken from the language resources it loaded when they have the id, else
// from the built-in Japanese table. Texts come out in the Japanese code
// page, as the resource files and the settings files hold them.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace modem {

class TextTable {
 public:
  struct Label {
    int dialog;
    int control;  // negative for a label without an id of its own
    std::string_view text;
  };

  // The built-in texts, written as UTF-8.
  TextTable(std::initializer_list<std::pair<int, std::string_view>> strings,
            std::initializer_list<Label> labels);

  std::string string(int id) const;
  std::string label(int dialog, int control) const;
  std::string caption(int dialog) const;  // a dialog's caption is its label 0

 private:
  std::map<int, std::string> strings_;
  std::map<std::pair<int, int>, std::string> labels_;
};

// printf-style formatting of a text with integer arguments.
std::string format_text(const std::string& format, int a);
std::string format_text(const std::string& format, int a, int b);

}  // namespace modem
