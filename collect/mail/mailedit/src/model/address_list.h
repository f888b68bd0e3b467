// The address fields To, Cc and Bcc as lists of names and addresses, and
// back: what the definition dialog hands the address book and takes from
// it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mailedit {

// Cuts `text` at each ";" outside double quotes: a piece holding both "<"
// and ">" gives the name before its first "<" outside quotes (without the
// double quotes around it) and the address from there on (brackets kept);
// any other piece an empty name and the whole piece. Appends to both lists.
void ParseAddressList(std::string_view text, std::vector<std::string>& names,
                      std::vector<std::string>& addresses);

// The field of the lists: each entry followed by ";". A name holding "<",
// ">" or ";" is put in double quotes (a quote or backslash in it escaped);
// an address without both brackets gets them when a name goes before it.
std::string BuildAddressList(const std::vector<std::string>& names, const std::vector<std::string>& addresses);

}  // namespace mailedit
