// The part of a request that crosses to the manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace plclink {

// A request record goes without the zeros at the end of its data, but
// never without the raw data it declares (data_length): the manager reads
// what does not come as zeros, so it serves the same record, and a frame of
// a few dozen characters no longer carries the whole record across. An open
// record, and anything no longer than a request header, goes whole.
std::span<const std::byte> sent_part_of_request(std::uint32_t kind,
                                                std::span<const std::byte> request);

}  // namespace plclink
