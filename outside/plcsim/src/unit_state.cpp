// The station state of the monitor registrations, the memory card and the
// Ethernet unit (PlcModel's accessors).
#include "plcsim/unit_state.h"

#include <mutex>

#include "plcsim/plc_model.h"

namespace plcsim {

// Takes at most the first 12 bytes of the text and pads with NUL bytes to exactly 12, so "A.BIN"
// becomes those five characters plus seven '\0', and a longer name is cut after its twelfth byte.
std::string card_file_name(std::string_view text) {
  constexpr std::size_t kNameBytes = 12;
  std::string name(text.substr(0, kNameBytes));
  name.resize(kNameBytes, '\0');
  return name;
}

// Index 0 gives "DUMI.A" and 1 gives "DUMI.B", each then padded to the 12-byte card name.
std::string card_scratch_name(int index) {
  std::string name = "DUMI.";
  name += static_cast<char>('A' + index);
  return card_file_name(name);
}

// Stations are numbered from 1 and kept at station - 1; an invalid station reads as a default
// registration rather than failing.
MonitorRegistration PlcModel::monitor_registration(int station) const {
  std::lock_guard lock(mutex_);
  return valid_station(station) ? stations_[station - 1].monitor : MonitorRegistration{};
}

void PlcModel::set_monitor_registration(int station, const MonitorRegistration& registration) {
  std::lock_guard lock(mutex_);
  if (valid_station(station)) stations_[station - 1].monitor = registration;
}

// The lock is taken inside set_monitor_registration, not here.
void PlcModel::clear_monitor_registration(int station) {
  set_monitor_registration(station, {});
}

// A station without a card reads as an empty default card, the same as an invalid station. The
// card comes back by value, so a caller changes its copy and stores it again with set_memory_card.
MemoryCard PlcModel::memory_card(int station) const {
  std::lock_guard lock(mutex_);
  if (!valid_station(station) || !stations_[station - 1].card) return MemoryCard{};
  return *stations_[station - 1].card;
}

// Storing a card also gives a station that had none a card from then on.
void PlcModel::set_memory_card(int station, const MemoryCard& card) {
  std::lock_guard lock(mutex_);
  if (valid_station(station)) stations_[station - 1].card = card;
}

// Like memory_card: no unit or an invalid station gives a default EtherUnit.
EtherUnit PlcModel::ether_unit(int station) const {
  std::lock_guard lock(mutex_);
  if (!valid_station(station) || !stations_[station - 1].ether) return EtherUnit{};
  return *stations_[station - 1].ether;
}

void PlcModel::set_ether_unit(int station, const EtherUnit& unit) {
  std::lock_guard lock(mutex_);
  if (valid_station(station)) stations_[station - 1].ether = unit;
}

}  // namespace plcsim
