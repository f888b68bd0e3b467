#include "model/address_list.h"

namespace mailedit {
namespace {

bool has_brackets(std::string_view text) {
  return text.find('<') != std::string_view::npos && text.find('>') != std::string_view::npos;
}

}  // namespace

void ParseAddressList(std::string_view text, std::vector<std::string>& names,
                      std::vector<std::string>& addresses) {
  while (!text.empty()) {
    const std::size_t cut = text.find(';');
    const std::string_view piece = text.substr(0, cut);
    text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    if (piece.empty()) continue;
    if (has_brackets(piece)) {
      const std::size_t open = piece.find('<');
      names.emplace_back(piece.substr(0, open));
      addresses.emplace_back(piece.substr(open));
    } else {
      names.emplace_back();
      addresses.emplace_back(piece);
    }
  }
}

std::string BuildAddressList(const std::vector<std::string>& names, const std::vector<std::string>& addresses) {
  std::string field;
  for (std::size_t i = 0; i < names.size() && i < addresses.size(); ++i) {
    const std::string& name = names[i];
    const std::string& address = addresses[i];
    if (name.empty()) {
      field += address + ";";
      continue;
    }
    if (name.find_first_of("<>;") == std::string::npos) {
      field += name;
    } else {
      field += "\"" + name + "\"";
    }
    field += has_brackets(address) ? address + ";" : "<" + address + ">;";
  }
  return field;
}

}  // namespace mailedit
