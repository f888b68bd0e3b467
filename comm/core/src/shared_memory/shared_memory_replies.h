// Pure decoders of the "#37" replies: into an element array (as Qor37 and
// the command library's multi-bank read take them) and into a ValueList.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "network/value_list.h"

namespace plclink {

// Characters of one element of a memory type (4 for the word types 0 and
// 15, 2 for the byte types 1 and 14); 0 for a type the units lack.
std::size_t shared_element_chars(int type);
// Elements of a bank of the type; 0 for a type the units lack.
int shared_bank_size(int type);

struct Part37 {
  std::size_t next = 0;  // the element after the last one filled
  int result = 0;        // 0 last part, -10100 more parts, the PLC's code, -10099, -10028
};

// One reply part into elements[next..]: values are taken while they end
// before the check code (and the "&" of a part with more to come), never
// past the end of `elements`. A part with more elements than fit (the
// answer to a longer read), or a "$" part that does not repeat "37", is a
// bad reply (-10099); the elements that fit are stored.
Part37 parse_37_part(std::string_view reply, int type, std::span<std::uint16_t> elements,
                     std::size_t next);

// One reply part appended to a ValueList. A part whose values do not all
// fit is refused whole (-10028, nothing stored); at most 59 values are
// taken from a part. The result: the PLC's code for "!", -10099 for a
// garbled value or a "$" part that does not repeat "37", -10028 for a full
// list, else `classified` (the reply's classification: 0, or -10100 when
// more parts follow).
int append_37_part(std::string_view reply, int type, ValueListWriter& list, int classified);

}  // namespace plclink
