// Taking a fuzz input apart: a target that drives several parsers reads a
// selector and the arguments a call needs from the front of the input and
// hands the rest to the parser as the outside bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // A number from the next bytes (zero bytes when the input has run out).
  template <typename T>
  T take() {
    static_assert(std::is_integral_v<T>);
    std::make_unsigned_t<T> value = 0;
    const std::size_t n = std::min(sizeof(T), rest_.size());
    std::memcpy(&value, rest_.data(), n);
    rest_.remove_prefix(n);
    return static_cast<T>(value);
  }
  std::uint8_t byte() { return take<std::uint8_t>(); }
  bool flag() { return (byte() & 1) != 0; }

  // A text of at most `max` bytes, its length taken from one byte.
  std::string_view text(std::size_t max = 255) {
    const std::size_t n = std::min<std::size_t>({byte(), max, rest_.size()});
    std::string_view out = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return out;
  }
  // The text up to the first byte `stop` (dropped), or the rest.
  std::string_view text_until(char stop) {
    const std::size_t at = rest_.find(stop);
    std::string_view out = rest_.substr(0, at);
    rest_.remove_prefix(at == std::string_view::npos ? rest_.size() : at + 1);
    return out;
  }
  std::string_view rest() {
    std::string_view out = rest_;
    rest_ = {};
    return out;
  }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace fuzz
