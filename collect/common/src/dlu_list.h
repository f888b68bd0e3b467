// Operations on the data-logger list as it lies in shared memory: entries
// sorted by unit number, the list ending at the first entry whose unit
// number is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "commonlib/dlu_entry.h"

namespace commonlib {

using DluList = std::span<DluEntry, kDluListEntries>;

enum class DluStore {
  stored,
  bad_unit,   // outside 1..254: a 0 would cut the list short
  list_full,  // 254 units already, none with this number
};

std::size_t dlu_count(DluList list);
DluStore dlu_store(DluList list, const DluEntry& entry);
std::optional<DluEntry> dlu_find_unit(DluList list, std::int16_t unit_no);
std::optional<std::int16_t> dlu_find_address(DluList list, std::span<const char, 16> address);

}  // namespace commonlib
