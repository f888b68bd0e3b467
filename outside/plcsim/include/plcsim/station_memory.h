// The memories of a simulated station that the transfer, shared-memory and
// configuration commands reach: its byte memory, program area and system
// registers, the "#3D" data, the device registrations, the shared memory
// of its units and the configuration areas of its unit. What a command
// writes, the matching read gives back; the rest a test sets.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace plcsim {

// Byte memory ("#10" to "#13"): five hexadecimal digits of address in
// "#10"/"#11", four in "#12"/"#13"; one memory for both forms.
inline constexpr int kByteMemoryHighest = 0xFFFFF;
// Program area ("#RP"): five decimal digits of address, one word each.
inline constexpr int kProgramHighest = 99999;
// System registers ("#RR0", "#WR0"): three decimal digits.
inline constexpr int kSystemRegisterCount = 1000;
// General-purpose memory: present with this bit of the extended byte 1.
inline constexpr std::uint8_t kGeneralMemoryBit = 0x04;
// Characters of a comment record.
inline constexpr std::size_t kCommentRecordChars = 12;

// Unit shared memory ("#37", "#38"): types 0 and 15 hold 16-bit words,
// 1024 to a bank; types 1 and 14 hold bytes, 2048 to a bank.
inline constexpr int kSharedWordBank = 1024;
inline constexpr int kSharedByteBank = 2048;
// Elements per bank of a memory type; nullopt for a type the units lack.
std::optional<int> shared_bank_size(int type);
// Characters of one element in a frame (4 for words, 2 for bytes).
int shared_element_chars(int type);

// The data that "#3D02" and its kinds answer: a number (five decimal digits
// in the answer) and a list of words.
struct NumberedWords {
  int number = 0;
  std::vector<std::uint16_t> words;
};

// A device registration ("#28" in one frame, "#EX0028" in three): the head
// fields and the two lists as they came (count and device names).
struct DeviceRegistration {
  std::string head;         // "%01d%04d%03d"
  std::string first_list;   // "%02d" count and names
  std::string second_list;  // "%01d" count and names
  bool three_frames = false;
};

// One entry of the configuration table ("#CG020") and the record of
// "#CG021".
struct ConfigEntry {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
  std::uint32_t value1 = 0;  // six hexadecimal digits each
  std::uint32_t value2 = 0;
  std::uint32_t value3 = 0;
};

struct ConfigTable {
  std::uint16_t header1 = 0;
  std::uint32_t header2 = 0;  // six hexadecimal digits
  std::uint32_t header3 = 0;
  std::vector<ConfigEntry> entries;
};

// A numbered program block ("#EX0001nn" reads it, "#EX0002nn" writes it):
// the three values its upload answer begins with, then its words. A
// download sets the first value to the number of words and the others to 0.
struct ProgramBlock {
  std::uint16_t value1 = 0;
  std::uint16_t value2 = 0;
  std::uint16_t value3 = 0;
  std::vector<std::uint16_t> words;
};

// A program check that a ladder write while running ("#31", "#32") fails:
// the answer carries "1", the code (two hexadecimal digits) and the
// program position (five decimal digits), and the program stays as it was.
struct LadderCheckFailure {
  int code = 0;
  int position = 0;
};

// The sample trace that "#2D" answers: the header text (its "@" included,
// or not, for a test of a header that never ends), three values, then
// `samples` samples of four words each (sample_trace_word). `cuts` gives
// the data characters of the answer's parts, the first after "$2D", so that
// a test puts the breaks where it wants them; data beyond them go in parts
// as long as the frame allows.
struct SampleTrace {
  std::string header = "TRACE@";
  std::array<std::uint16_t, 3> values{};
  int samples = 0;
  std::vector<std::size_t> cuts;
};

// Word `word` (0..3) of sample `sample`, as the simulated PLC records them.
inline std::uint16_t sample_trace_word(int sample, int word) {
  return static_cast<std::uint16_t>(0x1000 + sample * 0x10 + word * 0x0101);
}

struct StationMemory {
  std::map<int, std::uint8_t> bytes;                   // unset bytes read 0
  std::map<int, std::uint16_t> program;                // unset words read 0
  // The program that "#01" uploads: the first `program_size` words of the
  // program area; "#02" writes words from address 0 on and sets the size.
  int program_size = 0;
  std::map<int, ProgramBlock> program_blocks;          // by block number (1..99)
  // Data characters of an upload answer that stay in one part: 4 keeps
  // words whole, 2 lets a word be split over two parts.
  std::size_t upload_unit = 4;
  // What a download's answer carries after its echo (the results of mode
  // 'R'), and the block character of the last upload or download.
  std::string download_answer;
  char last_block_character = 0;
  // The link unit's network parameters ("#L00108"): a parameter text that
  // holds "WDD" is kept (after the 16 header characters), any other is
  // answered with what was kept.
  std::string link_parameters;
  std::string last_link_header;
  std::array<std::uint16_t, kSystemRegisterCount> system_registers{};
  std::array<std::uint16_t, 3> data_3d00{};
  std::map<int, NumberedWords> data_3d02;              // by kind (1, 2)
  std::optional<DeviceRegistration> registration;      // the last one completed
  std::optional<DeviceRegistration> pending_registration;  // "#EX0028" frames so far
  // Shared memory by (type, unit, bank, element); unset elements read 0.
  std::map<std::tuple<int, int, int, int>, std::uint16_t> shared;
  ConfigTable config_table;                            // "#CG020"
  std::map<std::uint16_t, ConfigEntry> config_records; // "#CG021", by first word
  std::string config_fields = "00000000000000";        // "#CG022": 14 characters
  // "#CG09"/"#CG0D" words by (area word, address); unset words read 0.
  std::map<std::pair<std::uint16_t, int>, std::uint16_t> config_words;
  // The fields of the last configuration setting of each sub-code ("CG00",
  // "CG01", "CG011", "CG03" to "CG06").
  std::map<std::string, std::string> config_settings;
  // The unit's configuration area: "#CG100" reads it whole, "#CG110"
  // replaces it.
  std::vector<std::uint16_t> config_area;
  // Armed for the next ladder write while running only.
  std::optional<LadderCheckFailure> ladder_check_failure;
  SampleTrace sample_trace;
  // General-purpose memory ("#3A", "#3B"), present when bit 2 of the
  // status's extended byte 1 is set, ext_long KB large; unset bytes read 0.
  std::map<std::uint32_t, std::uint8_t> general_memory;
  // Every value "#4300" was sent (the end of the used general memory), in
  // order.
  std::vector<std::uint32_t> general_area_ends;
  // The comment area: its data, 12-character records ("#23C", "#27C"),
  // and its directory bytes ("#23D", "#27D"); each write replaces them.
  std::string comment_records;
  std::vector<std::uint8_t> comment_directory;
};

}  // namespace plcsim
