/*
 * Cuts a request record down to what the manager needs: the header and the declared data always
 * go, and only trailing zero bytes past them are dropped, in 64-byte blocks first and then byte by
 * byte.
 */
#include "transport/sent_request.h"

#include <algorithm>
#include <cstring>

#include "plclink/codes.h"
#include "plclink/records.h"

namespace plclink {

std::span<const std::byte> sent_part_of_request(std::uint32_t kind,
                                                std::span<const std::byte> request) {
  if (request_carries_open_record(kind) || request.size() <= kRequestHeaderSize) return request;
  std::int16_t declared = 0;
  std::memcpy(&declared, request.data() + offsetof(RequestRecord, data_length), sizeof declared);
  // A negative data_length counts as 0, and the kept length never runs past the end of the record.
  const std::size_t kept = std::min(
      request.size(), kRequestHeaderSize + static_cast<std::size_t>(std::max<int>(declared, 0)));
  // Whole blocks of zeros first: the record is mostly empty.
  constexpr std::size_t kBlock = 64;
  static constexpr std::byte kZeros[kBlock] = {};
  std::size_t end = request.size();
  while (end - kept >= kBlock && std::memcmp(request.data() + end - kBlock, kZeros, kBlock) == 0) {
    end -= kBlock;
  }
  while (end > kept && request[end - 1] == std::byte{0}) --end;
  return request.first(end);
}

}  // namespace plclink
