/*
 * Splits dotted address text into four fields, joins them back, and decides what an arrow or digit
 * key does inside one field. The key functions start from a copy of the field and report handled
 * only when they act; the caller applies the new text, caret, selection and any move to a
 * neighbouring field.
 */
#include "ethernet/ip_address_field.h"

#include <algorithm>

namespace commsetup {
namespace {

constexpr int kLastField = kAddressFieldCount - 1;
constexpr int kOctetLimit = 256;

int value_of(std::string_view digits) {
  int value = 0;
  // Reads the text as decimal without checks: "025" gives 25.
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

AddressFields split_address_text(std::string_view text) {
  AddressFields fields;
  if (text.empty()) return fields;
  int count = 0;
  std::size_t start = 0;
  while (count < kAddressFieldCount) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    fields[static_cast<std::size_t>(count++)] = std::string(part.substr(0, kAddressFieldChars));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Fewer parts than fields copy the last part forward: "10.1" gives 10, 1, 1, 1; parts past the
  // fourth are never read.
  for (int i = count; i < kAddressFieldCount; ++i) {
    fields[static_cast<std::size_t>(i)] = fields[static_cast<std::size_t>(count - 1)];
  }
  return fields;
}

std::string join_address_fields(const AddressFields& fields) {
  return fields[0] + "." + fields[1] + "." + fields[2] + "." + fields[3];
}

KeyOutcome address_arrow_key(Arrow arrow, const FieldState& field, int index) {
  KeyOutcome out;
  out.field = field;
  const bool forward = arrow == Arrow::right || arrow == Arrow::down;
  const int size = static_cast<int>(field.text.size());
  // Arrows leave a field only at its edge: right or down past the end goes to the next field's
  // start, left or up before the start to the previous field's end.
  if (forward && field.caret >= size && index < kLastField) {
    out.handled = true;
    out.move = FieldMove::next;
    out.landing = KeyOutcome::Landing::start;
  } else if (!forward && field.caret <= 0 && index > 0) {
    out.handled = true;
    out.move = FieldMove::previous;
    out.landing = KeyOutcome::Landing::end;
  }
  return out;
}

KeyOutcome address_digit_key(char digit, const FieldState& field, int index) {
  KeyOutcome out;
  out.field = field;
  if (digit < '0' || digit > '9') return out;
  const int size = static_cast<int>(field.text.size());
  const int start = std::clamp(field.selection_length > 0 ? field.selection_start : field.caret, 0, size);
  const int end = std::clamp(start + std::max(field.selection_length, 0), start, size);
  // A full field without a selection has no room: the field's limit
  // refuses the key. With a selection the typed digit replaces it, and
  // the same octet rule applies as below so that no field ever shows a
  // value above 255.
  if (size >= kAddressFieldChars && end == start) return out;
  out.handled = true;
  const std::string typed = field.text.substr(0, static_cast<std::size_t>(start)) + digit +
                            field.text.substr(static_cast<std::size_t>(end));
  // A digit that would make the value exceed 255 is dropped along with any selected text: "25"
  // with the caret at 2 plus "6" makes "256", so the field stays "25" with the caret at its end.
  if (value_of(typed) >= kOctetLimit) {
    out.field.text = field.text.substr(0, static_cast<std::size_t>(start)) +
                     field.text.substr(static_cast<std::size_t>(end));
    out.field.caret = static_cast<int>(out.field.text.size());
    out.field.selection_start = out.field.caret;
    out.field.selection_length = 0;
    return out;
  }
  out.field.text = typed;
  out.field.caret = start + 1;
  out.field.selection_start = out.field.caret;
  out.field.selection_length = 0;
  // Advances when the caret was at 2 before typing or the field became full: "19" plus "2" gives
  // "192" and selects all of the next field; the last field never advances.
  if ((field.caret == 2 || typed.size() >= static_cast<std::size_t>(kAddressFieldChars)) && index < kLastField) {
    out.move = FieldMove::next;
    out.landing = KeyOutcome::Landing::select_all;
  }
  return out;
}

}  // namespace commsetup
