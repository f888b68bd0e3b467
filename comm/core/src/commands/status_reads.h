// The status reads and the per-unit PLC information they keep in the
// TaskBlock (model code and capability flags), which the other commands
// read to choose their frames.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "plclink/blocks.h"
#include "plclink/records.h"
#include "plclink/status_reads.h"

namespace plclink {

// The models whose "#RT" answer is followed by the extended status read.
bool has_extended_status(std::uint8_t model_code);

// The decoded "#RT" reply ("$RT" and the status fields); fields the reply
// is too short for stay 0.
PlcStatus decode_rt_status(std::string_view reply);
// The decoded "#EX00RT00" reply, as far as its length byte says.
PlcStatus decode_extended_status(std::string_view reply);

// The data of the other "#EX00RTnn" replies (from "$" on), for the reads
// below: kOk, or -10099 when the data are short or garbled.
// Sub-read nn: 4 bytes (nn 20) or 5, then with `with_text` the text after
// them; `out` has room for kExRtTextRoom bytes.
int decode_status_bytes(std::string_view reply, int sub, unsigned char* out, bool with_text);
// "#EX00RT22": a word (high byte first) and a two-digit decimal number.
int decode_status_22(std::string_view reply, std::int16_t& a, std::int16_t& b);
// "#EX00RT01": a count digit (1 to 9) and that many bytes.
int decode_status_01(std::string_view reply, std::int16_t& count, unsigned char* out);
// "#EX00RT10": the text before the check code into `text` (kExRtTextRoom
// bytes); `text` is left as it is when the reply has no check code.
void decode_status_10(std::string_view reply, char* text);

// The entry of exactly this model in the capability table (no default).
const PlcInfoEntry* exact_plc_entry(std::span<const PlcInfoEntry> table, std::uint8_t model);

// Capability flags of a model's table entry for the record's connection.
std::uint8_t table_capabilities(const PlcInfoEntry& entry, const OpenRecord& open);
// The same after an extended status read of `station`: a COM-port PLC on
// the line may announce extended commands itself, and the early firmware
// of model 0x50 cannot serve them.
std::uint8_t extended_status_capabilities(const PlcInfoEntry& entry, const OpenRecord& open,
                                          int station, const PlcStatus& status);

// The unit's model code and capability flags in the task's TaskBlock;
// nullopt for a unit number outside 0 to 254 or a task without a block.
struct UnitInfo {
  std::uint8_t model_code = 0;
  std::uint8_t capabilities = 0;
};
std::optional<UnitInfo> unit_info(int task, int unit);
// Stores them (nothing happens for a unit or task without a place).
void store_unit_info(int task, int unit, const UnitInfo& info);

// The bodies of the exports.
int read_status(OpenRecord& open, int station, char* out);
int read_status_decoded(OpenRecord& open, int station, PlcStatus& out);
int read_extended_status(OpenRecord& open, int station, PlcStatus& out);
int read_status_bytes(OpenRecord& open, int station, int sub, unsigned char* out,
                      bool with_text);
int read_status_22(OpenRecord& open, int station, std::int16_t& a, std::int16_t& b);
int read_status_01(OpenRecord& open, int station, std::int16_t& count, unsigned char* out);
int read_status_10(OpenRecord& open, int station, char* text);

}  // namespace plclink
