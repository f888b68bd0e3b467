/*
 * Finds separators and quotes in address lists while stepping over two-byte characters and
 * backslash escapes. closing_quote locates the end of a quoted run, and scan_outside_quotes walks
 * the bytes outside such runs. FindOutsideQuotes and SplitAddressList build on that walk to cut a
 * list at semicolons. QuotedName and UnquotedName wrap and unwrap a display name with the same
 * escape rules, so a name quoted by one comes back whole from the other.
 */
#include "mailfiles/address_list.h"

#include "platform/text.h"

namespace mailfiles {
namespace {

// Where the double quote at `open` is closed; npos when it is not.
std::size_t closing_quote(std::string_view text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte takes its trail byte with it, so a trail byte that equals a quote or backslash
    // never closes or escapes anything. A lead byte in the last position is read as a single byte.
    if (platform::is_cp932_lead_byte(c) && i + 1 < text.size()) {
      ++i;
    } else if (c == '\\') {
      ++i;
    } else if (c == '"') {
      return i;
    }
  }
  return std::string_view::npos;
}

// Calls `at(i)` for each byte of `text` outside double quotes (and outside
// two-byte characters) until it answers true; gives that place or npos.
template <typename Stop>
std::size_t scan_outside_quotes(std::string_view text, Stop stop) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (platform::is_cp932_lead_byte(c) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    // A quote with no closing partner falls through and is offered to stop like any other byte.
    if (c == '"') {
      const std::size_t close = closing_quote(text, i);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    if (stop(i)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<std::string_view> SplitAddressList(std::string_view list) {
  std::vector<std::string_view> pieces;
  while (!list.empty()) {
    // Example: "x;y";z gives the pieces "x;y" and z. A trailing semicolon adds no empty piece, but
    // a leading one does. The pieces are views into the caller's text and must not outlive it.
    const std::size_t cut = FindOutsideQuotes(list, ';');
    pieces.push_back(list.substr(0, cut));
    if (cut == std::string_view::npos) break;
    list.remove_prefix(cut + 1);
  }
  return pieces;
}

std::size_t FindOutsideQuotes(std::string_view text, char c) {
  return scan_outside_quotes(text, [&](std::size_t i) { return text[i] == c; });
}

std::string QuotedName(std::string_view name) {
  std::string out = "\"";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Two-byte characters are copied whole, so a trail byte that happens to equal a backslash or
    // quote gets no escape added.
    if (platform::is_cp932_lead_byte(c) && i + 1 < name.size()) {
      out += name.substr(i, 2);
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string UnquotedName(std::string_view name) {
  // Anything not wholly enclosed by one quoted run comes back unchanged, such as "a"b or an
  // unclosed quote. A quoted a\"b becomes a"b.
  if (name.size() < 2 || name.front() != '"' || closing_quote(name, 0) != name.size() - 1) {
    return std::string(name);
  }
  std::string out;
  const std::string_view inner = name.substr(1, name.size() - 2);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const auto c = static_cast<unsigned char>(inner[i]);
    if (platform::is_cp932_lead_byte(c) && i + 1 < inner.size()) {
      out += inner.substr(i, 2);
      ++i;
    } else if (c == '\\' && i + 1 < inner.size()) {
      out += inner[++i];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace mailfiles
