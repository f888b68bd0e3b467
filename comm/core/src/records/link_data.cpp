// Link-data (RD) exports and the placement of their blocks.
#include "records/link_data.h"

#include <cstring>

#include "plclink/codes.h"
#include "plclink/routing_api.h"
#include "records/shared_blocks.h"

namespace plclink {
namespace {

// Move types: 0 moves one station's block, 1 and 2 move six stations' blocks starting at the first
// half or the second half of a station.
constexpr int kTypeWhole = 0;
constexpr int kTypeFirst = 1;
constexpr int kTypeSecond = 2;
// Six station blocks, so kLinkDataSize is 1440 bytes.
constexpr std::size_t kStationRun = 6 * kLinkDataSize;  // 8640 bytes

// Fill byte that marks link data as cleared.
constexpr std::uint8_t kEmpty = 0xFF;

}  // namespace

// Finds the byte range by adding the station's offset to the type's start. Example: type 0,
// station 3 gives start 4320 and length 1440, which is accepted only if it ends at or before
// kLinkDataAreaSize.
std::optional<std::span<std::uint8_t>> station_link_data(GlobalBlock& global, int type,
                                                         int station) {
  std::size_t start = 0;
  std::size_t length = 0;
  switch (type) {
    case kTypeWhole: length = kLinkDataSize; break;
    case kTypeFirst: length = kStationRun; break;
    case kTypeSecond: start = kLinkDataHalf; length = kStationRun; break;
    // An unknown type gives an empty span, not nullopt, so callers copy nothing but still succeed.
    default: return std::span<std::uint8_t>();
  }
  // Checked before the multiply so a negative station cannot wrap into a huge offset.
  if (station < 0) return std::nullopt;
  start += static_cast<std::size_t>(station) * kLinkDataSize;
  if (start + length > kLinkDataAreaSize) return std::nullopt;
  // Treats the two-dimensional area as one flat run of bytes, so a move of type 1 or 2 spans
  // several station rows.
  return std::span<std::uint8_t>(&global.link_data[0][0] + start, length);
}

std::span<std::uint8_t> manager_link_data(ManagerBlock& manager, int type) {
  switch (type) {
    // Unlike the station area, a manager's own data holds one block, so types 1 and 2 each pick a
    // half of it.
    case kTypeWhole: return {manager.link_data, kLinkDataSize};
    case kTypeFirst: return {manager.link_data, kLinkDataHalf};
    case kTypeSecond: return {manager.link_data + kLinkDataHalf, kLinkDataHalf};
    default: return {};
  }
}

}  // namespace plclink

using namespace plclink;

PLCLINK_API std::int32_t QorClrRDArea(std::int32_t manager) {
  GlobalBlock* global = global_block();
  ManagerBlock* block = manager_block(static_cast<std::int16_t>(manager));
  if (global == nullptr || block == nullptr) return kErrBadArgument;
  // Clears the whole GlobalBlock area, covering every station and not only this manager's entries.
  std::memset(block->link_data, kEmpty, sizeof block->link_data);
  std::memset(global->link_data, kEmpty, sizeof global->link_data);
  block->link_station = 0;
  return kOk;
}

PLCLINK_API std::int32_t QorSetRDManager(std::int32_t global_flag, std::int32_t manager,
                                         std::int32_t type, const void* data,
                                         std::int32_t station) {
  GlobalBlock* global = global_block();
  ManagerBlock* block = manager_block(static_cast<std::int16_t>(manager));
  if (global == nullptr || block == nullptr) return kErrBadArgument;
  // The manager branch's span converts to an optional, so only the station branch can reach the
  // nullopt check.
  const auto target = global_flag != 0 ? station_link_data(*global, type, station)
                                       : manager_link_data(*block, type);
  if (!target) return kErrBadArgument;
  // An empty span (unknown type) skips the copy, so `data` may be null then.
  if (!target->empty()) {
    if (data == nullptr) return kErrBadArgument;
    std::memcpy(target->data(), data, target->size());
  }
  // The station is recorded even when only the manager's own data was written.
  block->link_station = static_cast<std::int16_t>(station);
  return kOk;
}

PLCLINK_API std::int32_t QorGetRDManager(std::int32_t global_flag, std::int32_t station_or_manager,
                                         std::int32_t type, void* out,
                                         std::int16_t* out_station) {
  GlobalBlock* global = global_block();
  if (global == nullptr) return kErrBadArgument;
  ManagerBlock* block =
      global_flag != 0 ? nullptr : manager_block(static_cast<std::int16_t>(station_or_manager));
  if (global_flag == 0 && block == nullptr) return kErrBadArgument;
  const auto source = global_flag != 0 ? station_link_data(*global, type, station_or_manager)
                                       : manager_link_data(*block, type);
  if (!source) return kErrBadArgument;
  if (!source->empty()) {
    if (out == nullptr) return kErrBadArgument;
    std::memcpy(out, source->data(), source->size());
  }
  if (out_station != nullptr) {
    *out_station = block != nullptr ? block->link_station
                                    : static_cast<std::int16_t>(station_or_manager);
  }
  return kOk;
}
