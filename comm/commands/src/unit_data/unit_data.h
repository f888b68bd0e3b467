// The settings image of a communication unit moved over many frames: an
// Ethernet unit's data read ("#ETRD") and written ("#ETWD") by addresses
// that the unit names in each answer, and a link unit's network parameters
// ("#L00108") sent in parts with their answer collected part by part.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plclink/records.h"

namespace plccmd {

// The address a unit answers when it has no more data or wants no more.
inline constexpr std::uint32_t kUnitNoMore = 0xFFFFFF;
// Characters a unit write frame may have before its check code.
inline constexpr std::size_t kUnitFrameRoom = 2045;

// An Ethernet unit's answer as the reply area holds it: "$" and `echo`
// (the frame's command, "ETRD" or "ETWD"), the next address (6th to 11th
// characters) and, for a read, data pairs from the 12th character up to
// the check code. nullopt for an answer without them, or one that repeats
// another command.
inline constexpr std::string_view kUnitReadEcho = "ETRD";
inline constexpr std::string_view kUnitWriteEcho = "ETWD";
struct UnitAnswer {
  std::uint32_t next = 0;
  std::vector<std::uint8_t> bytes;
};
std::optional<UnitAnswer> parse_unit_answer(std::string_view reply, std::string_view echo);

// The station text of the unit frames ("EE", "AA", "FF", "%02d"); nullopt
// for a station other than 0, 1..99, 170 and 255.
std::optional<std::string> unit_station(int station);
// The area character: 'M' for kind 1, else 'B'.
inline char unit_area(int kind) { return kind == 1 ? 'M' : 'B'; }

// A write frame: the head with the address and the count of bytes still to
// write (or, when they do not all fit, the count it carries) and as many
// data bytes as fit; `carried` gets that number.
std::string unit_write_frame(std::string_view prefix, std::uint32_t address,
                             std::span<const std::uint8_t> rest, std::size_t& carried);

int read_unit_data(plclink::OpenRecord& open, int station, int kind, std::uint32_t size,
                   char* buffer);
int write_unit_data(plclink::OpenRecord& open, int station, int kind, std::uint32_t length,
                    const std::uint8_t* data);

// Network parameters of a link unit.
inline constexpr std::size_t kLinkAnswerLimit = 2048;
struct LinkParameterFrames {
  std::vector<std::string> frames;
  bool write = false;  // the text holds "WDD"
};
// nullopt for a station or text that frames cannot carry.
std::optional<LinkParameterFrames> link_parameter_frames(char start, int station,
                                                         const std::uint8_t* header,
                                                         std::string_view text);
// Appends one answer part to the collected text (the first after "$L0",
// what the answer repeats of "#L00108"): -10100 when more parts follow, 0
// when done, the PLC's code negated, -10099 for a first part without
// "$L0", -10010 past 2048 characters.
int collect_link_answer(std::string& collected, std::string_view reply, bool first);

int link_parameters(plclink::OpenRecord& open, int station, const std::uint8_t* header,
                    const char* text, char* answer, bool show);

}  // namespace plccmd
