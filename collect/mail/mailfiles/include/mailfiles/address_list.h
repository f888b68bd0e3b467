// The address lists of a mail (To, Cc and Bcc of a definition or a send-
// mail file): entries separated by ";", each a bare address or a name
// followed by the address in angle brackets. A name may stand in double
// quotes, and then a ";" or "<" inside the quotes is part of the name: the
// mail settings editor quotes a name holding one, and every reader of a
// list cuts it by this one rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mailfiles/export.h"

namespace mailfiles {

// The pieces of `list` cut at each ";" outside double quotes, as they
// stand (no trimming; an empty piece between two ";" stays, a final ";"
// adds none). A double quote opens a quoted stretch only when another one
// closes it; inside, a backslash takes the byte after it, and a two-byte
// character of the code page is taken whole (its second byte may be a
// backslash).
MAILFILES_CXX_API std::vector<std::string_view> SplitAddressList(std::string_view list);

// Where `c` first stands in `text` outside double quotes (by the same
// rule); npos when it does not.
MAILFILES_CXX_API std::size_t FindOutsideQuotes(std::string_view text, char c);

// `name` in double quotes, a double quote or backslash inside it escaped
// with a backslash (never the second byte of a two-byte character).
MAILFILES_CXX_API std::string QuotedName(std::string_view name);

// A name without the double quotes around it, when it stands wholly in
// them (a backslash's escape undone); any other name as it is.
MAILFILES_CXX_API std::string UnquotedName(std::string_view name);

}  // namespace mailfiles
