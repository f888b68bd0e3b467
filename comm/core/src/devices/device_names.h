// Device kinds, their area letters and names, and the parsing and
// formatting of device names against the PLC capability table, which holds
// the highest number of each device area per model (-1: the model lacks
// the area).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "plclink/blocks.h"

namespace plclink {

// Index of each area's highest number in PlcInfoEntry::device_max.
enum DeviceBound : int {
  kBoundX, kBoundY, kBoundR, kBoundL, kBoundT, kBoundC, kBoundP, kBoundE, kBoundIX, kBoundWX,
  kBoundWY, kBoundWR, kBoundWL, kBoundSV, kBoundEV, kBoundDT, kBoundSDS, kBoundSD, kBoundFL,
  kBoundLD, kBoundSRS, kBoundSR, kBoundCount,
};
static_assert(sizeof PlcInfoEntry::device_max == kBoundCount * sizeof(std::int32_t));

// Highest number of an index register word ("IC").
inline constexpr int kIndexConstantMax = 4194304;

// Room for every text the formatters write, with its NUL.
struct DeviceText {
  char text[32] = {};
  std::string_view view() const { return text; }
};

// The letter a kind's area has in frames ("X" for kind 3); nullptr for a
// kind without one.
const char* area_letter(int kind);

// The entry of `model` in `table`, else the entry of model code 0;
// nullptr when neither is there.
const PlcInfoEntry* find_plc_entry(std::span<const PlcInfoEntry> table, std::uint8_t model);

// Decimal digits only; -1 for an empty text, another character or a value
// beyond 32 bits.
int parse_decimal_number(std::string_view text);
// A contact number: one hexadecimal digit (0 to 15), or one to three
// decimal digits of the word and one upper-case hexadecimal digit of the
// bit (word * 16 + bit); -1 otherwise.
int parse_contact_number(std::string_view text);

// Bit-device names ("X1F", "R9010", "T12"): 0, or -1 when the name is not
// one of the model's. kind and number are written as soon as they are known.
int parse_bit_device(const PlcInfoEntry& entry, std::string_view name, std::int16_t& kind,
                     std::int16_t& number);
// Word-device names ("DT100", "WR3", "IX"): 0 or -1 likewise. For an index
// register named by one hexadecimal digit the character after it in `name`
// is cut off (overwritten with a NUL).
int parse_word_device(const PlcInfoEntry& entry, char* name, std::int16_t& kind,
                      std::int32_t& number);

// The name of a bit or word device: 0, or -1 for a kind or number the
// model does not have (out may then hold a partial text).
int format_bit_device(const PlcInfoEntry& entry, int kind, int number, DeviceText& out);
int format_word_device(const PlcInfoEntry& entry, int kind, int number, DeviceText& out);

// The device name that monitor and tool frames carry (short or long
// form); false for a kind without a name. `bank` -1 means none.
bool device_frame_name(int kind, int number, int bank, bool long_form, DeviceText& out);

// "COM3", "Ethernet", "NOT CONNECT", ... for a manager index.
const char* port_name(int manager);

}  // namespace plclink
