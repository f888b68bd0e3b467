// What a station keeps besides its device areas for the monitor
// registrations, its memory card and its Ethernet unit. PlcModel holds one
// of each per station; tests read and set them whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plcsim {

enum class Area;

// ---------------------------------------------------------------------------
// Monitor registrations ("#MD", "#EX00MD00", "#MC"; cancelled by "#MDFFFFFF"
// and "#MCFFFFF"; read by "#MG"). Registrations are kept in the order they
// came, across frames.
struct MonitorWord {
  Area area;
  int bank = 0;
  int address = 0;
};
struct MonitorContact {
  Area area;
  int number = 0;
};
struct MonitorRegistration {
  std::vector<MonitorWord> words;
  std::vector<MonitorContact> contacts;
};
// What one "#MG" answer carries: 112 contacts (14 bytes), 63 words.
inline constexpr std::size_t kMonitorContactsMost = 112;
inline constexpr std::size_t kMonitorWordsMost = 63;

// ---------------------------------------------------------------------------
// The memory card ("#IC"). Files are known by their 12-byte names (shorter
// names end in NUL bytes); a file's information is a list of 32-byte
// blocks, one per "#IC06" answer frame. A file's data and the card's byte
// image travel as words of four hexadecimal digits, high byte first; word
// k is bytes 2k (low) and 2k + 1 (high), as a PC file holds it.
using CardInfoBlock = std::array<std::uint8_t, 32>;
struct CardFile {
  std::vector<CardInfoBlock> info;
  std::vector<std::uint8_t> data;
};
// The card's statuses (two decimal digits in every answer).
inline constexpr int kCardOk = 0;
inline constexpr int kCardAccessDenied = 6;
inline constexpr int kCardNoFile = 13;
// The size of the byte image a card starts with.
inline constexpr std::size_t kCardImageBytes = 256 * 1024;
// The scratch files ("DUMI.A" to "DUMI.P") the card keeps while a file
// write comes in continued frames: made at its first frame, dropped when
// its last frame has come. A write that is abandoned leaves them.
inline constexpr int kCardScratchFiles = 16;
std::string card_scratch_name(int index);
struct MemoryCard {
  std::map<std::string, CardFile> files;
  // "#IC0D" / "#IC0F": the card's bytes by absolute address.
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kCardImageBytes);
  // "#IC09" / "#IC0A": the extended memory, words by address (unset: 0).
  std::map<std::uint32_t, std::uint16_t> extended;
  // Scratch files a continued write makes at its first frame (0 to 16).
  int scratch_files_per_write = 2;
  // A status a test gives a command ("IC04") instead of what the card would
  // answer; 0 or none: the card's own.
  std::map<std::string, int> statuses;
  int ic08_digit = 0;                    // "#IC08": one hexadecimal digit
  std::array<int, 3> ic0b_digits{};      // "#IC0B": three digits ...
  std::array<int, 4> ic0b_numbers{};     // ... and four six-digit numbers
  std::array<int, 2> ic0c_numbers{};     // "#IC0C": two seven-digit numbers
  std::vector<std::string> commands;     // the commands taken, in order
};
// A name as the card keeps it: the text padded with NUL bytes to 12.
std::string card_file_name(std::string_view text);

// ---------------------------------------------------------------------------
// The Ethernet unit of a station: two memory spaces ("M", "B") read and
// written in pieces ("#ETRD", "#ETWD"); each answer names the next address,
// FFFFFF when there is no more. "#ETRT" answers its status fields, "#FW"
// answers plainly, "#ETAB" ends the running sequence and is never answered.
struct EtherUnit {
  std::vector<std::uint8_t> space_m = std::vector<std::uint8_t>(4096);
  std::vector<std::uint8_t> space_b = std::vector<std::uint8_t>(4096);
  std::size_t read_piece = 512;  // bytes in one "#ETRD" answer
  std::uint8_t s1 = 0;           // "#ETRT": one digit, 4, 6, 6 and two pairs
  std::uint16_t s2 = 0;
  std::uint32_t s3 = 0;
  std::uint32_t s4 = 0;
  std::uint8_t s5 = 0;
  std::uint8_t s6 = 0;
  int aborts = 0;     // "#ETAB" taken
  int fw_count = 0;   // "#FW" taken
};
inline constexpr std::uint32_t kUnitNoMore = 0xFFFFFF;

}  // namespace plcsim
