// The simulated PLCs: stations 1 to 64 on one line, each with its status
// (model code, version, status and capability bytes) and its device areas.
// What is written is read back. Every member is safe to call from any thread:
// the front ends serve their lines from threads of their own while a test
// sets up or inspects the stations.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plcsim/unit_state.h"
#include "plcsim/network.h"
#include "plcsim/station_memory.h"

namespace plcsim {

// Device areas, named as the device table names them. The word areas hold
// 16-bit registers; the contact areas hold contacts, 16 to a word (contact
// number = word * 16 + bit), and are read and written either way.
enum class Area { DT, LD, FL, SV, EV, IX, X, Y, R, L, T, C, P, E };

inline constexpr std::array kAllAreas = {Area::DT, Area::LD, Area::FL, Area::SV, Area::EV,
                                         Area::IX, Area::X,  Area::Y,  Area::R,  Area::L,
                                         Area::T,  Area::C,  Area::P,  Area::E};

bool is_contact_area(Area area);
const char* area_name(Area area);

// Word areas by the letter a word command carries ("D", "L", "F", "I").
std::optional<Area> word_area_for_letter(char letter);
// Contact areas by the letter a contact command carries.
std::optional<Area> contact_area_for_letter(char letter);

// What the status reads report. The "#RT" reply carries the first seven
// fields; the "#EX00RT00" reply carries them all, as far as `extended_level`
// says (0: the basic block, 1: with the version word and the first extended
// block, 2: with the second extended block too).
struct StationStatus {
  std::uint8_t model_code = 0x40;
  std::uint16_t version = 0x0100;  // "#RT" shows version / 16 as one byte
  int capacity = 16;               // two decimal digits
  std::uint8_t status1 = 0;        // bit 0: run mode
  std::uint8_t status2 = 0;
  std::uint8_t status3 = 0;
  std::uint16_t status_word = 0;
  int extended_level = 2;
  std::uint8_t ext_byte1 = 0;
  int ext_digit = 0;               // one decimal digit
  int ext_value1 = 0;              // four decimal digits each
  int ext_value2 = 0;
  int ext_value3 = 0;
  int ext_kind = 0;                // one hexadecimal digit
  std::uint8_t ext_byte2 = 0;
  std::int32_t ext_long = 0;
  std::uint16_t ext_word = 0;
  // A PLC with extended commands answers the "#EX" commands and long ("<")
  // frames; one without ignores long frames and refuses "#EX".
  bool extended_commands = true;
  // Replies to the other status sub-commands ("#EX00RTnn", nn not 00): the
  // text that follows the echoed command. A sub-command without an entry is
  // refused as unknown.
  std::map<int, std::string> other_status;
};

inline constexpr std::uint8_t kRunModeBit = 0x01;  // in status1

// One entry of a station's table of network units ("#34", "#EX0034").
struct NetworkUnit {
  int kind = 0;             // one hexadecimal digit; 8 is a unit without a number
  std::uint8_t value = 0;   // two hexadecimal characters in both forms
  std::uint8_t second = 0;  // the extended form's second value (bit 7: a flag)
};

struct NetworkTable {
  std::uint8_t header = 0;  // the header value after the count
  std::vector<NetworkUnit> units;
};

// The link unit of a station: its address ("#LA"), a state byte that
// leads the "#LA" and "#MH00" answers, a byte memory read by "#MH00" (eight
// bytes from its first field), "#MH06" (sixteen from its field) and "#MH08"
// (first to last), the link information of "#39", and the last fields of
// each setting command ("L8", "MH01", "MH02", "MH04", "MH05", "MH07",
// "4300").
struct LinkUnit {
  std::uint8_t state = 0;
  std::array<std::uint8_t, 7> address{};
  std::array<std::uint8_t, 256> memory{};
  std::array<std::uint8_t, 3> link_info{};
  std::map<std::string, std::string> settings;
};

class PlcModel {
 public:
  PlcModel();

  // Stations 1..64 are all present at first; a missing station never answers.
  bool station_present(int station) const;
  void set_station_present(int station, bool present);

  // The station that answers to "EE" (the PLC the line is plugged into).
  int line_station() const;
  void set_line_station(int station);

  // Status of one station; set_status_all for every station at once.
  StationStatus status(int station) const;
  void set_status(int station, const StationStatus& status);
  void set_status_all(const StationStatus& status);
  void set_run_mode(int station, bool run);

  // Highest address of an area (words for the contact areas) and highest
  // bank, the same for every station. Lower them to play a smaller model.
  int highest_address(Area area) const;
  void set_highest_address(Area area, int highest);
  int highest_bank(Area area) const;

  // Block access as the commands use it; nullopt / false when any address
  // is outside the area (nothing is written then).
  std::optional<std::vector<std::uint16_t>> read_words(int station, Area area, int bank,
                                                       int first, int count) const;
  bool write_words(int station, Area area, int bank, int first,
                   std::span<const std::uint16_t> words);
  std::optional<bool> read_contact(int station, Area area, int number) const;
  bool write_contact(int station, Area area, int number, bool on);

  // Fills words first..last of an area with one value; false (nothing
  // written) when any of them is outside the area.
  bool fill_words(int station, Area area, int first, int last, std::uint16_t value);

  NetworkTable network_table(int station) const;
  void set_network_table(int station, const NetworkTable& table);
  LinkUnit link_unit(int station) const;
  void set_link_unit(int station, const LinkUnit& unit);
  // Records the fields of a link unit's setting command.
  void set_link_setting(int station, const std::string& command, const std::string& fields);

  // The route the line was last given ("#LC" or "#0C": the command text
  // after "#"); empty when none is set or it was cleared.
  std::string route() const;
  void set_route(const std::string& route);
  // A network of PLCs (network.h): numbered frames then reach the PLC that
  // the line's route leads to, and "EE" the PLC on the line (whose model
  // station becomes the line station). None: every station is on the line.
  void set_network(std::optional<NetworkPlan> plan);
  std::optional<NetworkPlan> network() const;
  // Whether each model station is present (index 1 to 64).
  std::vector<bool> presence() const;

  // Scripted answers for the commands whose effect is the PLC's own: a
  // command that begins with `prefix` (the text after "#") is answered "$",
  // its echo and `data`, before the model looks at it; the longest prefix
  // wins. Station -1 sets it for every station.
  void set_answer(int station, const std::string& prefix, const std::string& data);
  std::optional<std::string> answer(int station, std::string_view command) const;

  // The monitor registrations, the memory card and the Ethernet unit of a
  // station (unit_state.h); clear_monitor_registration plays a PLC that
  // has lost them.
  MonitorRegistration monitor_registration(int station) const;
  void set_monitor_registration(int station, const MonitorRegistration& registration);
  void clear_monitor_registration(int station);
  MemoryCard memory_card(int station) const;
  void set_memory_card(int station, const MemoryCard& card);
  EtherUnit ether_unit(int station) const;
  void set_ether_unit(int station, const EtherUnit& unit);
  // The memories of the transfer, shared-memory and configuration commands
  // (station_memory.h): a copy to look at, and a change made under the
  // model's lock (nothing happens for a station outside 1..64).
  StationMemory memory(int station) const;
  void edit_memory(int station, const std::function<void(StationMemory&)>& edit);

  // Conveniences for tests (out-of-range addresses read 0 and write nothing).
  std::uint16_t word(int station, Area area, int address, int bank = 0) const;
  void set_word(int station, Area area, int address, std::uint16_t value, int bank = 0);
  bool contact(int station, Area area, int number) const;
  void set_contact(int station, Area area, int number, bool on);

 private:
  struct Station {
    bool present = true;
    StationStatus status;
    std::unordered_map<std::uint64_t, std::uint16_t> words;  // sparse: unset words read 0
    NetworkTable network;
    LinkUnit link;
    std::map<std::string, std::string> answers;
    MonitorRegistration monitor;
    // Made when a command first touches them: a card's byte image and a
    // unit's memory spaces are large, and most stations never see either.
    std::optional<MemoryCard> card;
    std::optional<EtherUnit> ether;
    StationMemory memory;
  };
  bool valid_station(int station) const;
  bool in_range(Area area, int bank, int first, int count) const;
  static std::uint64_t key(Area area, int bank, int address);

  mutable std::mutex mutex_;
  std::array<Station, 64> stations_;
  int line_station_ = 1;
  std::string route_;
  std::optional<NetworkPlan> network_;
  std::array<int, kAllAreas.size()> highest_address_{};
  std::array<int, kAllAreas.size()> highest_bank_{};
};

}  // namespace plcsim
