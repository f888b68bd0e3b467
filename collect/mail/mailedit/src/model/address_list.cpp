#include "model/address_list.h"

#include "mailfiles/address_list.h"

namespace mailedit {
namespace {

bool has_brackets(std::string_view text) {
  return text.find('<') != std::string_view::npos && text.find('>') != std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The name as the address book holds it: without the double quotes the
// field put around it (or the user typed), else as it stands.
std::string book_name(std::string_view name) {
  const std::string_view bare = trimmed(name);
  if (bare.size() >= 2 && bare.front() == '"') {
    std::string unquoted = mailfiles::UnquotedName(bare);
    if (unquoted.size() != bare.size()) return unquoted;
  }
  return std::string(name);
}

}  // namespace

void ParseAddressList(std::string_view text, std::vector<std::string>& names,
                      std::vector<std::string>& addresses) {
  // A ";" or "<" between double quotes belongs to the name.
  for (const std::string_view piece : mailfiles::SplitAddressList(text)) {
    if (piece.empty()) continue;
    const std::size_t open = mailfiles::FindOutsideQuotes(piece, '<');
    if (open != std::string_view::npos && piece.find('>', open) != std::string_view::npos) {
      names.push_back(book_name(piece.substr(0, open)));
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
    // A name the field cannot hold bare goes in double quotes, so that its
    // ";" or brackets stay the name's when the field is read again.
    if (name.find_first_of("<>;") == std::string::npos) {
      field += name;
    } else {
      field += mailfiles::QuotedName(name);
    }
    field += has_brackets(address) ? address + ";" : "<" + address + ">;";
  }
  return field;
}

}  // namespace mailedit
