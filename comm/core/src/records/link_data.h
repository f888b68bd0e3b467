// Where a link-data (RD) move lands: the remembered monitor registration
// lists of a manager and of each station.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "plclink/blocks.h"

namespace plclink {

// The bytes a move of `type` touches in the GlobalBlock's area at
// `station`: an empty span for a type that moves nothing, nullopt when the
// block would lie outside the area.
std::optional<std::span<std::uint8_t>> station_link_data(GlobalBlock& global, int type,
                                                         int station);
// The bytes a move of `type` touches in a manager's own link data.
std::span<std::uint8_t> manager_link_data(ManagerBlock& manager, int type);

}  // namespace plclink
