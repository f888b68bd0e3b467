// A packed record copied out of a settings file's bytes. The caller has
// checked that the file holds the record at `offset`.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

namespace tavro {

template <typename T>
T load_record(const std::string& bytes, std::size_t offset) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace tavro
