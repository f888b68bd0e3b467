/*
 * Derives a document's id and title from a tree item's text. Text starting with a digit takes its
 * title from the first three characters and its id from their leading digits, so "12a9" gives id
 * 12 and title "12a". Any other text keeps the given id.
 */
#include "documents/document_identity.h"

#include <cctype>

namespace commmonitor {

DocumentIdentity identity_of(std::string_view text, int id) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) {
    return {id, std::string(text)};
  }
  const std::string_view digits = text.substr(0, 3);
  int number = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    number = number * 10 + (c - '0');
  }
  return {number, std::string(digits)};
}

}  // namespace commmonitor
