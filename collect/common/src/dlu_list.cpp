#include "dlu_list.h"

#include <cstring>

namespace commonlib {

std::size_t dlu_count(DluList list) {
  std::size_t n = 0;
  while (n < list.size() && list[n].unit_no != 0) ++n;
  return n;
}

DluStore dlu_store(DluList list, const DluEntry& entry) {
  if (entry.unit_no < 1 || entry.unit_no > 254) return DluStore::bad_unit;
  const std::size_t used = dlu_count(list);
  std::size_t at = 0;
  for (; at < used; ++at) {
    if (list[at].unit_no == entry.unit_no) {
      list[at] = entry;
      return DluStore::stored;
    }
    if (list[at].unit_no > entry.unit_no) break;
  }
  // A new unit needs a free slot: with all 254 in use, moving the entries up
  // would run past the end of the shared memory.
  if (used == list.size()) return DluStore::list_full;
  for (std::size_t i = used; i > at; --i) list[i] = list[i - 1];
  list[at] = entry;
  return DluStore::stored;
}

std::optional<DluEntry> dlu_find_unit(DluList list, std::int16_t unit_no) {
  const std::size_t used = dlu_count(list);
  for (std::size_t i = 0; i < used; ++i) {
    if (list[i].unit_no == unit_no) return list[i];
  }
  return std::nullopt;
}

std::optional<std::int16_t> dlu_find_address(DluList list, std::span<const char, 16> address) {
  const std::size_t used = dlu_count(list);
  for (std::size_t i = 0; i < used; ++i) {
    if (std::memcmp(list[i].ip_address, address.data(), address.size()) == 0) return list[i].unit_no;
  }
  return std::nullopt;
}

}  // namespace commonlib
