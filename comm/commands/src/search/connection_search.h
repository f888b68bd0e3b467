// The automatic connection search (QorComAutoSet).
#pragma once

#include <cstdint>

#include "plclink/records.h"
#include "plclink/status_reads.h"

namespace plccmd {

// The quick list's next index after `i` when only the fields in `flags`
// (8 baud, 1 data bits, 2 parity) may change; 24 and above: the end.
int next_quick_index(int i, std::uint16_t flags);

int search_connection(plclink::OpenRecord& open, int station, plclink::PlcStatus* status_out);

}  // namespace plccmd
