/*
 * Keeps the slot list of SocketTable. add_client joins a task to a client slot with the same
 * computer port, unit port and unit address, or appends a new one; add_server appends one slot per
 * task, and later slots on a computer port take the first slot's listener and limit; release
 * counts uses down and erases the slot on its last. Pointers from client_slot or server_slot stop
 * being valid after a push_back or an erase.
 */
#include "ethernet/socket_table.h"

#include <algorithm>

namespace commmanager {

int SocketTable::add_client(int task, std::uint16_t computer_port, std::uint16_t unit_port,
                            std::string_view unit_address) {
  // A matching slot only gains a use, without a capacity check, so joining works even when the
  // table holds kCapacity slots.
  if (SocketSlot* slot = client_slot(computer_port, unit_port, unit_address)) {
    ++slot->use_count;
    return kJoined;
  }
  if (slots_.size() >= kCapacity) return kFull;
  SocketSlot slot;
  slot.computer_port = computer_port;
  slot.unit_port = unit_port;
  slot.unit_address = unit_address;
  slot.task = task;
  slot.use_count = 1;
  slots_.push_back(std::move(slot));
  return kNewSlot;
}

int SocketTable::add_server(int task, std::uint16_t computer_port, int client_limit) {
  if (slots_.size() >= kCapacity) return kFull;
  const auto same_port = [&](const SocketSlot& s) {
    return s.server && s.computer_port == computer_port;
  };
  SocketSlot slot;
  slot.server = true;
  slot.computer_port = computer_port;
  slot.task = task;
  slot.use_count = 1;
  int result = kNewPort;
  const auto first = std::find_if(slots_.begin(), slots_.end(), same_port);
  if (first != slots_.end()) {
    // The count includes the first slot. With a limit of 2 and two slots already on the port, a
    // third gets kFull; a new call's own client_limit is ignored once the port exists.
    if (std::count_if(slots_.begin(), slots_.end(), same_port) >= first->client_limit) {
      return kFull;
    }
    slot.client_limit = first->client_limit;
    slot.listener = first->listener;
    result = kSharedPort;
  } else {
    slot.client_limit = std::max(client_limit, 1);
  }
  slots_.push_back(std::move(slot));
  return result;
}

SocketSlot* SocketTable::client_slot(std::uint16_t computer_port, std::uint16_t unit_port,
                                     std::string_view unit_address) {
  for (SocketSlot& slot : slots_) {
    if (!slot.server && slot.computer_port == computer_port && slot.unit_port == unit_port &&
        slot.unit_address == unit_address) {
      return &slot;
    }
  }
  return nullptr;
}

SocketSlot* SocketTable::server_slot(int task) {
  for (SocketSlot& slot : slots_) {
    if (slot.server && slot.task == task) return &slot;
  }
  return nullptr;
}

std::optional<SocketSlot> SocketTable::release(SocketSlot& slot) {
  if (--slot.use_count > 0) return std::nullopt;
  // The slot must be an element of slots_, since its index comes from pointer arithmetic. The
  // erase moves later slots up one place.
  const auto at = slots_.begin() + (&slot - slots_.data());
  SocketSlot removed = std::move(*at);
  slots_.erase(at);
  return removed;
}

}  // namespace commmanager
