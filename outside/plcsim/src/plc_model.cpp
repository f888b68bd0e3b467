/*
 * Keeps the simulated memory and settings of a set of PLC stations behind one mutex. Each
 * station's word areas live in a sparse map keyed by area, bank and address, so a word never
 * written reads as zero, and contacts are bits of those words, sixteen to a word. Every access
 * checks the station number and the area's highest address and bank; the constructor takes these
 * from kDefaults and set_highest_address can change them. Public methods take the lock themselves,
 * while in_range expects the caller to hold it already.
 */
#include "plcsim/plc_model.h"

#include <algorithm>

#include "plcsim/protocol_codes.h"

namespace plcsim {

namespace {

// The enumerator's value indexes the per-area arrays and kNames, so area_name relies on kNames
// listing the names in enumerator order.
std::size_t index_of(Area area) { return static_cast<std::size_t>(area); }

// Highest address and bank of each area as the fields of the commands can
// express them: five decimal digits for registers, four for contact words and
// timer values, one hexadecimal digit for the index registers I0..ID (IX and
// IY are I0 and I1), two decimal digits for banks.
struct AreaDefault {
  Area area;
  int highest_address;
  int highest_bank;
};
// Each of the fourteen areas appears once. A highest bank of 0 allows only bank 0; IX's 13 is the
// hexadecimal digit D.
constexpr AreaDefault kDefaults[] = {
    {Area::DT, 99999, 99}, {Area::LD, 99999, 99}, {Area::FL, 99999, 99},
    {Area::SV, 9999, 0},   {Area::EV, 9999, 0},   {Area::IX, 13, 99},
    {Area::X, 9999, 0},    {Area::Y, 9999, 0},    {Area::R, 9999, 0},
    {Area::L, 9999, 0},    {Area::T, 9999, 0},    {Area::C, 9999, 0},
    {Area::P, 9999, 0},    {Area::E, 9999, 0},
};

}  // namespace

bool is_contact_area(Area area) {
  switch (area) {
    case Area::X: case Area::Y: case Area::R: case Area::L:
    case Area::T: case Area::C: case Area::P: case Area::E:
      return true;
    default:
      return false;
  }
}

const char* area_name(Area area) {
  static constexpr const char* kNames[] = {"DT", "LD", "FL", "SV", "EV", "IX", "X",
                                           "Y",  "R",  "L",  "T",  "C",  "P",  "E"};
  return kNames[index_of(area)];
}

// 'L' means LD here but the contact area L in contact_area_for_letter, so which table is asked
// decides the meaning of the letter.
std::optional<Area> word_area_for_letter(char letter) {
  switch (letter) {
    case 'D': return Area::DT;
    case 'L': return Area::LD;
    case 'F': return Area::FL;
    case 'I': return Area::IX;
    default: return std::nullopt;
  }
}

std::optional<Area> contact_area_for_letter(char letter) {
  switch (letter) {
    case 'X': return Area::X;
    case 'Y': return Area::Y;
    case 'R': return Area::R;
    case 'L': return Area::L;
    case 'T': return Area::T;
    case 'C': return Area::C;
    case 'P': return Area::P;
    case 'E': return Area::E;
    default: return std::nullopt;
  }
}

PlcModel::PlcModel() {
  for (const auto& d : kDefaults) {
    highest_address_[index_of(d.area)] = d.highest_address;
    highest_bank_[index_of(d.area)] = d.highest_bank;
  }
}

// Station numbers start at kFirstStation; stations_ is indexed by station - 1.
bool PlcModel::valid_station(int station) const {
  return station >= kFirstStation && station <= kLastStation;
}

bool PlcModel::station_present(int station) const {
  std::lock_guard lock(mutex_);
  return valid_station(station) && stations_[station - 1].present;
}

void PlcModel::set_station_present(int station, bool present) {
  std::lock_guard lock(mutex_);
  if (valid_station(station)) stations_[station - 1].present = present;
}

int PlcModel::line_station() const {
  std::lock_guard lock(mutex_);
  return line_station_;
}

// An invalid station number is ignored and leaves the line station as it was.
void PlcModel::set_line_station(int station) {
  std::lock_guard lock(mutex_);
  if (valid_station(station)) line_station_ = station;
}

// An invalid station reads as a default-constructed status rather than failing.
StationStatus PlcModel::status(int station) const {
  std::lock_guard lock(mutex_);
  return valid_station(station) ? stations_[station - 1].status : StationStatus{};
}

void PlcModel::set_status(int station, const StationStatus& status) {
  std::lock_guard lock(mutex_);
  if (valid_station(station)) stations_[station - 1].status = status;
}

void PlcModel::set_status_all(const StationStatus& status) {
  std::lock_guard lock(mutex_);
  for (auto& s : stations_) s.status = status;
}

// Only kRunModeBit of status1 changes; every other status bit is kept.
void PlcModel::set_run_mode(int station, bool run) {
  std::lock_guard lock(mutex_);
  if (!valid_station(station)) return;
  auto& status1 = stations_[station - 1].status.status1;
  status1 = run ? (status1 | kRunModeBit) : (status1 & ~kRunModeBit);
}

int PlcModel::highest_address(Area area) const {
  std::lock_guard lock(mutex_);
  return highest_address_[index_of(area)];
}

void PlcModel::set_highest_address(Area area, int highest) {
  std::lock_guard lock(mutex_);
  // Values below -1 are clamped to -1. At -1, in_range accepts only empty requests: first 0, count
  // 0 gives -1 <= -1, while count 1 gives 0 <= -1 and fails.
  highest_address_[index_of(area)] = std::max(highest, -1);
}

int PlcModel::highest_bank(Area area) const {
  std::lock_guard lock(mutex_);
  return highest_bank_[index_of(area)];
}

// Takes no lock; read_words, write_words and write_contact call it with mutex_ held. The last
// address is computed as long long so a large first plus count cannot overflow int. Example for DT
// (highest 99999): first 99990, count 10 ends at 99999 and passes, count 11 fails. A count of 0
// passes whenever first is at most highest + 1.
bool PlcModel::in_range(Area area, int bank, int first, int count) const {
  if (bank < 0 || bank > highest_bank_[index_of(area)]) return false;
  if (first < 0 || count < 0) return false;
  return static_cast<long long>(first) + count - 1 <= highest_address_[index_of(area)];
}

// The area index sits from bit 40 up, the bank's low 16 bits at bits 24 to 39, and the address's
// low 24 bits below; in-range banks (at most 99) and addresses (at most 99999) fit. For example,
// area index 1, bank 2, address 5 gives (1 << 40) | (2 << 24) | 5.
std::uint64_t PlcModel::key(Area area, int bank, int address) {
  return (static_cast<std::uint64_t>(index_of(area)) << 40) |
         (static_cast<std::uint64_t>(bank & 0xFFFF) << 24) |
         static_cast<std::uint64_t>(address & 0xFFFFFF);
}

// Returns exactly count words, zero where nothing was written, or nullopt for a bad station or
// range; count 0 yields an empty vector.
std::optional<std::vector<std::uint16_t>> PlcModel::read_words(int station, Area area, int bank,
                                                               int first, int count) const {
  std::lock_guard lock(mutex_);
  if (!valid_station(station) || !in_range(area, bank, first, count)) return std::nullopt;
  const auto& words = stations_[station - 1].words;
  std::vector<std::uint16_t> out(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    auto it = words.find(key(area, bank, first + i));
    if (it != words.end()) out[static_cast<std::size_t>(i)] = it->second;
  }
  return out;
}

// The whole range is checked before anything is stored, so a failing write changes no word.
bool PlcModel::write_words(int station, Area area, int bank, int first,
                           std::span<const std::uint16_t> values) {
  std::lock_guard lock(mutex_);
  if (!valid_station(station) || !in_range(area, bank, first, static_cast<int>(values.size()))) {
    return false;
  }
  auto& words = stations_[station - 1].words;
  for (std::size_t i = 0; i < values.size(); ++i) {
    words[key(area, bank, first + static_cast<int>(i))] = values[i];
  }
  return true;
}

// Contact n is bit n % 16 of word n / 16 in bank 0; for example, 35 is bit 3 of word 2. The range
// check applies to the word index, so the area's highest address counts words of contacts.
std::optional<bool> PlcModel::read_contact(int station, Area area, int number) const {
  if (number < 0) return std::nullopt;
  auto words = read_words(station, area, 0, number / 16, 1);
  if (!words) return std::nullopt;
  return ((*words)[0] >> (number % 16) & 1) != 0;
}

// Reads, changes and stores the word under a single lock instead of going through read_words and
// write_words; operator[] creates a zero word when none exists yet.
bool PlcModel::write_contact(int station, Area area, int number, bool on) {
  if (number < 0) return false;
  std::lock_guard lock(mutex_);
  if (!valid_station(station) || !in_range(area, 0, number / 16, 1)) return false;
  auto& word = stations_[station - 1].words[key(area, 0, number / 16)];
  auto bit = static_cast<std::uint16_t>(1u << (number % 16));
  word = on ? static_cast<std::uint16_t>(word | bit) : static_cast<std::uint16_t>(word & ~bit);
  return true;
}

// The range is inclusive and in bank 0; for example, 10 to 12 writes three words.
bool PlcModel::fill_words(int station, Area area, int first, int last, std::uint16_t value) {
  if (last < first) return false;
  const std::vector<std::uint16_t> words(static_cast<std::size_t>(last - first + 1), value);
  return write_words(station, area, 0, first, words);
}

NetworkTable PlcModel::network_table(int station) const {
  std::lock_guard lock(mutex_);
  return valid_station(station) ? stations_[station - 1].network : NetworkTable{};
}

void PlcModel::set_network_table(int station, const NetworkTable& table) {
  std::lock_guard lock(mutex_);
  if (valid_station(station)) stations_[station - 1].network = table;
}

LinkUnit PlcModel::link_unit(int station) const {
  std::lock_guard lock(mutex_);
  return valid_station(station) ? stations_[station - 1].link : LinkUnit{};
}

void PlcModel::set_link_unit(int station, const LinkUnit& unit) {
  std::lock_guard lock(mutex_);
  if (valid_station(station)) stations_[station - 1].link = unit;
}

void PlcModel::set_link_setting(int station, const std::string& command,
                                const std::string& fields) {
  std::lock_guard lock(mutex_);
  if (valid_station(station)) stations_[station - 1].link.settings[command] = fields;
}

std::string PlcModel::route() const {
  std::lock_guard lock(mutex_);
  return route_;
}

void PlcModel::set_route(const std::string& route) {
  std::lock_guard lock(mutex_);
  route_ = route;
}

// A plan with PLCs also sets the line station, taken from the model_station of its line_plc entry;
// a nullopt or empty plan leaves line_station_ as it was.
void PlcModel::set_network(std::optional<NetworkPlan> plan) {
  std::lock_guard lock(mutex_);
  if (plan && !plan->plcs.empty()) {
    line_station_ = plan->plcs[static_cast<std::size_t>(plan->line_plc)].model_station;
  }
  network_ = std::move(plan);
}

std::optional<NetworkPlan> PlcModel::network() const {
  std::lock_guard lock(mutex_);
  return network_;
}

// Indexed by station number: element 0 stays false and element i is station i.
std::vector<bool> PlcModel::presence() const {
  std::lock_guard lock(mutex_);
  std::vector<bool> present(stations_.size() + 1, false);
  for (std::size_t i = 0; i < stations_.size(); ++i) present[i + 1] = stations_[i].present;
  return present;
}

// Station -1 sets the answer for every station; an existing entry with the same prefix is
// replaced.
void PlcModel::set_answer(int station, const std::string& prefix, const std::string& data) {
  std::lock_guard lock(mutex_);
  if (station == -1) {
    for (auto& s : stations_) s.answers[prefix] = data;
  } else if (valid_station(station)) {
    stations_[station - 1].answers[prefix] = data;
  }
}

// The longest stored prefix that begins the command wins, and an empty prefix acts as a fallback.
// Two different prefixes of equal length cannot both match, so the choice is unique. substr clamps
// when the command is shorter than the prefix, and the comparison then fails.
std::optional<std::string> PlcModel::answer(int station, std::string_view command) const {
  std::lock_guard lock(mutex_);
  if (!valid_station(station)) return std::nullopt;
  const std::string* best = nullptr;
  std::size_t best_length = 0;
  for (const auto& [prefix, data] : stations_[station - 1].answers) {
    if (command.substr(0, prefix.size()) != prefix) continue;
    if (best == nullptr || prefix.size() > best_length) {
      best = &data;
      best_length = prefix.size();
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

StationMemory PlcModel::memory(int station) const {
  std::lock_guard lock(mutex_);
  return valid_station(station) ? stations_[station - 1].memory : StationMemory{};
}

// The callback runs while mutex_ is held, so it sees and changes the memory in one step relative
// to other callers.
void PlcModel::edit_memory(int station, const std::function<void(StationMemory&)>& edit) {
  std::lock_guard lock(mutex_);
  if (valid_station(station)) edit(stations_[station - 1].memory);
}

// Returns 0 both for an unwritten word and for an invalid station or address; read_words tells
// these apart.
std::uint16_t PlcModel::word(int station, Area area, int address, int bank) const {
  auto words = read_words(station, area, bank, address, 1);
  return words ? (*words)[0] : 0;
}

// The write's result is dropped, so an out-of-range value is silently not stored.
void PlcModel::set_word(int station, Area area, int address, std::uint16_t value, int bank) {
  write_words(station, area, bank, address, std::span<const std::uint16_t>(&value, 1));
}

bool PlcModel::contact(int station, Area area, int number) const {
  return read_contact(station, area, number).value_or(false);
}

void PlcModel::set_contact(int station, Area area, int number, bool on) {
  write_contact(station, area, number, on);
}

}  // namespace plcsim
