#include "texts/text_table.h"


#include "platform/text.h"
#include "plcresources/resource_module.h"

namespace modem {
namespace {

// A resource file's value is one line: "\n" stands for a line break and
// "\t" for the tab before a menu's shortcut text.
std::string unescape(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The second byte of a two-byte character may be a backslash.
    if (platform::is_cp932_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      out += text[i];
      out += text[++i];
      continue;
    }
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 't')) {
      out += text[i + 1] == 'n' ? '\n' : '\t';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

TextTable::TextTable(std::initializer_list<std::pair<int, std::string_view>> strings,
                     std::initializer_list<Label> labels) {
  for (const auto& [id, text] : strings) strings_[id] = platform::utf8_to_cp932_lossy(text);
  for (const Label& l : labels) labels_[{l.dialog, l.control}] = platform::utf8_to_cp932_lossy(l.text);
}

std::string TextTable::string(int id) const {
  if (const auto module = plcresources::current_resources()) {
    if (auto text = module->string(id)) return unescape(std::move(*text));
  }
  const auto it = strings_.find(id);
  return it == strings_.end() ? std::string() : it->second;
}

std::string TextTable::label(int dialog, int control) const {
  if (const auto module = plcresources::current_resources()) {
    auto text = control == 0 ? module->dialog_caption(dialog) : module->control_text(dialog, control);
    if (text) return unescape(std::move(*text));
  }
  const auto it = labels_.find({dialog, control});
  return it == labels_.end() ? std::string() : it->second;
}

std::string TextTable::caption(int dialog) const { return label(dialog, 0); }

std::string format_text(const std::string& format, int a) { return format_text(format, a, 0); }

std::string format_text(const std::string& format, int a, int b) {
  // Only %d and %% are formatted: a resource file's text can never make
  // the formatting read an argument that is not there.
  const int values[2] = {a, b};
  std::size_t next = 0;
  std::string text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 'd' && next < 2) {
        text += std::to_string(values[next++]);
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        text += '%';
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  return text;
}

}  // namespace modem
