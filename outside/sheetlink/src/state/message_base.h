// The base of the private messages a process receives: 1024 + [ETC]
// WMUSERST of TAVRO.INI in the work folder that the location INI names,
// 1124 when that is missing or would put a message outside the private
// range.
#pragma once

#include <cstdint>

namespace sheetlink::detail {

std::int32_t read_message_base();

}  // namespace sheetlink::detail
