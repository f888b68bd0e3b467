/*
 * Reads a PLC's status over the text protocol and records what it learns for each task and unit.
 * read_status sends "#RT" and stores the model code. For models with an extended status it follows
 * with read_extended_status ("#EX00RT00"); otherwise it takes the capability flags from the PLC
 * info table. The model and flags live in the shared TaskBlock arrays through store_unit_info, and
 * they are cleared when a status read gets no usable answer. The other reads each send one
 * "EX00RTnn" subcommand through run_single_frame and decode fixed fields after the nine-character
 * prefix.
 */
#include "commands/status_reads.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "devices/hex_fields.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/record_fields.h"
#include "transport/replay_table.h"
#include "commands/reply_parsing.h"
#include "records/shared_blocks.h"

namespace plclink {
namespace {

// read_status follows the plain RT read with the extended status read for these models, and takes
// their flags from that read instead of from the table alone.
constexpr std::array<std::uint8_t, 8> kExtendedStatusModels = {0x43, 0x44, 0x50, 0x60,
                                                               0x70, 0x71, 0x76, 0x77};

// The table's EXTCMD values.
constexpr int kExtCmdAlways = 1;
constexpr int kExtCmdByConnection = 2;
// Extended kinds of the status that announce extended commands on a COM line.
constexpr int kExtKindExtended = 1;
constexpr int kExtKindExtended2 = 10;
// With kExtCmdByConnection, model kModelEarlyFirmware at a version up to kEarlyFirmwareLastVersion
// loses extended commands in extended_status_capabilities.
constexpr std::uint8_t kModelEarlyFirmware = 0x50;
constexpr std::uint16_t kEarlyFirmwareLastVersion = 0x150;

// The capacity field counts kilowords; the PLC keeps 514 words for itself.
constexpr int kCapacityUnit = 1024;
// Example: capacity digits "32" give 32 * 1024 - 514 = 32254 words.
constexpr int kCapacityReserved = 514;
// The RT reply's version byte is multiplied by this into the version field.
constexpr int kVersionScale = 16;

// The extended status carries its further blocks only above these lengths.
constexpr std::uint32_t kFirstExtendedBlockAfter = 16;
// Example: a length byte of 0x20 (32) reads the first further block only, and 0x30 (48) reads
// both.
constexpr std::uint32_t kSecondExtendedBlockAfter = 36;

// Flag bits of the record that the "#RT" request takes along.
constexpr std::uint16_t kRtCopiedFlags =
    kOpenFlagCopy1 | kOpenFlagCopy3 | kOpenFlagCopy4 | kOpenFlagCopy12;
// With this flag the request reads no reply.
constexpr std::uint16_t kRtNoReply = kOpenFlagCopy4;

// Characters of the extended reads before their data ("$EX00RTnn").
constexpr std::size_t kExtendedDataAt = 9;
static_assert(kExRtTextRoom == kReplyReadSize - kExtendedDataAt,
              "the longest data of a reply, and its NUL");
// Subcommand 20 decodes four bytes, every other subcommand five. The count in an RT01 reply must
// lie from 1 to kMaxRt01Bytes.
constexpr int kSubLongBlock = 20;
constexpr int kBytesOfSub20 = 4;
constexpr int kBytesOfOtherSubs = 5;
constexpr int kMaxRt01Bytes = 9;
constexpr std::string_view kRtEcho = "RT";
constexpr std::string_view kExtendedStatusEcho = "EX00RT00";

// A field of a reply; empty where the reply is too short.
std::string_view field(std::string_view reply, std::size_t at, std::size_t length) {
  // substr throws when the offset is past the end. This check returns an empty view there instead,
  // and substr shortens a field that runs past the end.
  if (at >= reply.size()) return {};
  return reply.substr(at, length);
}

std::uint8_t hex_byte(std::string_view reply, std::size_t at) {
  return static_cast<std::uint8_t>(leading_hex(field(reply, at, 2)));
}

// Reads leading decimal digits and stops at the first other character. Empty or non-digit text
// gives 0.
int decimal(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::uint16_t capacity(std::string_view digits) {
  return static_cast<std::uint16_t>(decimal(digits) * kCapacityUnit - kCapacityReserved);
}

// Decodes `count` hexadecimal pairs from `at` on; false when the reply's
// data do not hold them all.
bool decode_pairs(std::string_view reply, std::size_t at, int count, unsigned char* out) {
  // at counts from the reply's start. part_data with offset 0 drops the check code and terminator,
  // so pairs are never read from them.
  const std::string_view data = part_data(reply, 0);
  const std::size_t needed = at + 2 * static_cast<std::size_t>(count);
  if (data.size() < needed) return false;
  for (int i = 0; i < count; ++i) {
    const std::string_view pair = data.substr(at + 2 * static_cast<std::size_t>(i), 2);
    // Each pair must be two hexadecimal digits. A bad pair fails the whole decode but leaves the
    // bytes before it written to out.
    if (!hex_digit(pair[0]) || !hex_digit(pair[1])) return false;
    out[i] = static_cast<unsigned char>(leading_hex(pair));
  }
  return true;
}

// Overwrites the unit's model code and flags with those of a default-constructed UnitInfo.
void forget_unit(int task, int unit) { store_unit_info(task, unit, UnitInfo{}); }

}  // namespace

bool has_extended_status(std::uint8_t model_code) {
  return std::find(kExtendedStatusModels.begin(), kExtendedStatusModels.end(), model_code) !=
         kExtendedStatusModels.end();
}

// The offsets assume the reply begins "$RT". The model is at 3, the version at 5, the capacity
// digits at 7, three status bytes from 9 and the status word at 15. Missing fields come from empty
// views.
PlcStatus decode_rt_status(std::string_view reply) {
  PlcStatus status{};
  status.model_code = hex_byte(reply, 3);
  status.version = static_cast<std::uint16_t>(hex_byte(reply, 5) * kVersionScale);
  status.capacity = capacity(field(reply, 7, 2));
  status.status1 = hex_byte(reply, 9);
  status.status2 = hex_byte(reply, 11);
  status.status3 = hex_byte(reply, 13);
  status.status_word = low_first_word(field(reply, 15, 4));
  return status;
}

// The fields start after "$EX00RT00". The length byte at 9 decides which further blocks are read,
// and fields beyond it stay value-initialized.
PlcStatus decode_extended_status(std::string_view reply) {
  PlcStatus status{};
  const std::uint32_t length = hex_byte(reply, 9);
  status.model_code = hex_byte(reply, 11);
  status.capacity = capacity(field(reply, 15, 2));
  status.status1 = hex_byte(reply, 17);
  status.status2 = hex_byte(reply, 19);
  status.status3 = hex_byte(reply, 21);
  status.status_word = low_first_word(field(reply, 23, 4));
  if (length > kFirstExtendedBlockAfter) {
    status.version = low_first_word(field(reply, 27, 4));
    status.ext_byte1 = hex_byte(reply, 31);
    const std::string_view digit = field(reply, 33, 1);
    status.ext_digit = static_cast<std::uint8_t>(digit.empty() ? 0 : digit[0] - '0');
    status.ext_value1 = static_cast<std::uint16_t>(decimal(field(reply, 34, 4)));
    status.ext_value2 = static_cast<std::uint16_t>(decimal(field(reply, 38, 4)));
    status.ext_value3 = static_cast<std::uint16_t>(decimal(field(reply, 42, 4)));
    status.ext_kind = static_cast<std::uint8_t>(leading_hex(field(reply, 46, 1)));
  }
  if (length > kSecondExtendedBlockAfter) {
    status.ext_byte2 = hex_byte(reply, 47);
    status.ext_long = static_cast<std::int32_t>(leading_hex(field(reply, 49, 8)));
    status.ext_word = static_cast<std::uint16_t>(leading_hex(field(reply, 57, 4)));
  }
  return status;
}

// A linear search in which the first exact model match wins. A table without the model gives
// nullptr.
const PlcInfoEntry* exact_plc_entry(std::span<const PlcInfoEntry> table, std::uint8_t model) {
  for (const PlcInfoEntry& entry : table) {
    if (entry.code == model) return &entry;
  }
  return nullptr;
}

namespace {

// Returns kCapExtendedCommands or 0. with_table_bits adds the table's other bits afterwards.
std::uint8_t extended_commands_flag(const PlcInfoEntry& entry, const OpenRecord& open) {
  if (entry.ext_cmd == kExtCmdAlways) return kCapExtendedCommands;
  // Through an Ethernet unit the extended commands pass only on a direct
  // (unrouted) connection of the unit itself.
  if (entry.ext_cmd == kExtCmdByConnection && is_ethernet_port(open.port_kind) &&
      open.use_qornet == 1 && open.link_mode == 0) {
    return kCapExtendedCommands;
  }
  return 0;
}

std::uint8_t with_table_bits(std::uint8_t flags, const PlcInfoEntry& entry) {
  if (entry.ext_entry != 0) flags |= kCapLargeMonitorPages;
  if (entry.ext_retry != 0) flags |= kCapRepeatRequest;
  return flags;
}

}  // namespace

std::uint8_t table_capabilities(const PlcInfoEntry& entry, const OpenRecord& open) {
  return with_table_bits(extended_commands_flag(entry, open), entry);
}

std::uint8_t extended_status_capabilities(const PlcInfoEntry& entry, const OpenRecord& open,
                                          int station, const PlcStatus& status) {
  std::uint8_t flags = extended_commands_flag(entry, open);
  // For connection-dependent entries the status can override the connection rule. A serial port to
  // station 0 with ext_kind 1 or 10 enables extended commands. The early-firmware check runs after
  // that, so it wins when both apply.
  if (entry.ext_cmd == kExtCmdByConnection) {
    if (open.port_kind == kPortSerial && station == 0 &&
        (status.ext_kind == kExtKindExtended || status.ext_kind == kExtKindExtended2)) {
      flags = kCapExtendedCommands;
    }
    if (status.model_code == kModelEarlyFirmware && status.version <= kEarlyFirmwareLastVersion) {
      flags = 0;
    }
  }
  return with_table_bits(flags, entry);
}

std::optional<UnitInfo> unit_info(int task, int unit) {
  // An out-of-range unit, an invalid task or a task without a block gives nullopt, and nothing is
  // read from the shared block.
  if (unit < 0 || unit >= kUnitCount || !valid_task(task)) return std::nullopt;
  const TaskBlock* block = task_block(task);
  if (block == nullptr) return std::nullopt;
  return UnitInfo{block->model_codes[unit], block->capability_flags[unit]};
}

void store_unit_info(int task, int unit, const UnitInfo& info) {
  // The same invalid arguments that unit_info refuses are ignored here without a result, so a bad
  // unit from QorCheckUnitNo stores nothing.
  if (unit < 0 || unit >= kUnitCount || !valid_task(task)) return;
  TaskBlock* block = task_block(task);
  if (block == nullptr) return;
  block->model_codes[unit] = info.model_code;
  block->capability_flags[unit] = info.capabilities;
}

int decode_status_bytes(std::string_view reply, int sub, unsigned char* out, bool with_text) {
  // Example: subcommand 20 decodes four bytes from offset 9 and any other subcommand five, so out
  // needs that many bytes plus the text room when with_text is set.
  const int count = sub == kSubLongBlock ? kBytesOfSub20 : kBytesOfOtherSubs;
  if (!decode_pairs(reply, kExtendedDataAt, count, out)) return kErrBadReply;
  if (with_text) {
    // The text follows the bytes in the same buffer and is capped at kExRtTextRoom - 1 - count
    // characters. So bytes, text and the closing NUL together fill at most kExRtTextRoom.
    const std::string_view rest =
        part_data(reply, kExtendedDataAt + 2 * static_cast<std::size_t>(count))
            .substr(0, kExRtTextRoom - 1 - static_cast<std::size_t>(count));
    char* text = reinterpret_cast<char*>(out) + count;
    // A reply whose data end with the bytes has an empty text, which may
    // point nowhere: copy() takes that, memcpy must not be given it.
    rest.copy(text, rest.size());
    text[rest.size()] = '\0';
  }
  return kOk;
}

int decode_status_22(std::string_view reply, std::int16_t& a, std::int16_t& b) {
  const std::string_view data = part_data(reply, 0);
  // Four hexadecimal characters for a and two decimal digits for b must follow the prefix, or the
  // reply is bad and a and b stay unchanged.
  if (data.size() < kExtendedDataAt + 6) return kErrBadReply;
  a = static_cast<std::int16_t>(high_first_word(data.substr(kExtendedDataAt, 4)));
  b = static_cast<std::int16_t>(decimal(data.substr(kExtendedDataAt + 4, 2)));
  return kOk;
}

int decode_status_01(std::string_view reply, std::int16_t& count, unsigned char* out) {
  const std::string_view digit = field(reply, kExtendedDataAt, 1);
  // The count is one hexadecimal digit right after the prefix. A missing or non-hex digit reads as
  // 0 and so gives a bad reply, but count is stored either way.
  const int n = digit.empty() ? 0 : hex_digit(digit[0]).value_or(0);
  count = static_cast<std::int16_t>(n);
  if (n < 1 || n > kMaxRt01Bytes) return kErrBadReply;
  return decode_pairs(reply, kExtendedDataAt + 1, n, out) ? kOk : kErrBadReply;
}

void decode_status_10(std::string_view reply, char* text) {
  const std::string_view data = field(reply, kExtendedDataAt, kExRtTextRoom - 1);
  // Only the text before the check code is handed out: the caller's
  // buffer is sized for that, not for the whole reply.
  const std::size_t cr = data.find('\r');
  // A CR at position 2 or earlier, or no CR in the window, leaves text untouched. Example: "PLC1"
  // followed by two check characters and a CR puts the CR at 6 and copies "PLC1".
  if (cr != std::string_view::npos && cr > 2) {
    std::memcpy(text, data.data(), cr - 2);
    text[cr - 2] = '\0';
  }
}

int read_status(OpenRecord& open, int station, char* out) {
  // Selecting the station's unit comes first. Its failure is returned before a command is opened.
  if (const int set = QorSetTaskUnitNo(&open, station); set != kOk) return set;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  const int task = command.task();
  // The unit number indexes the per-task arrays of model codes and flags in the shared block.
  const int unit = QorCheckUnitNo(&open, station);
  // Only the record's copy flags travel with the request. When kRtNoReply is among them, the read
  // below ends right after the send.
  command.new_request(station, open.flags & kRtCopiedFlags);
  command.format_frame("%%%s#RT", station_text(station).c_str());
  if (command.send() != kOk || (open.flags & kRtNoReply) != 0) {
    // Without an answer nothing is known about the PLC any more.
    forget_unit(task, unit);
    return command.result();
  }
  const std::string_view reply = command.read_reply();
  if (out != nullptr) {
    // The caller's buffer gets kRtReplyChars from the request's data before the reply is
    // classified, so it is filled even when the PLC refuses.
    std::memcpy(out, command.request().data, kRtReplyChars);
  }
  const int classified = classify_echoed_reply(reply, kRtEcho);
  // Only a bad reply clears the unit. A PLC error code keeps what was already stored.
  if (classified == kErrBadReply) forget_unit(task, unit);
  if (classified != kOk) return command.set_result(classified);

  UnitInfo info;
  // The model is stored at once, with the flags of a fresh UnitInfo, so it stays recorded even if
  // the extended read below fails.
  info.model_code = decode_rt_status(reply).model_code;
  store_unit_info(task, unit, info);
  // Here the flags come from read_extended_status, and its result becomes this read's result. The
  // decoded status itself is discarded.
  if (has_extended_status(info.model_code)) {
    PlcStatus status{};
    return command.set_result(read_extended_status(open, station, status));
  }
  const auto table = plc_info_table();
  const PlcInfoEntry* entry = exact_plc_entry(table, info.model_code);
  if (entry == nullptr) {
    // An unknown model is taken as the table's default model.
    info.model_code = 0;
    entry = exact_plc_entry(table, 0);
  }
  // Without a default entry either, nothing extended is assumed.
  info.capabilities = entry != nullptr ? table_capabilities(*entry, open) : 0;
  store_unit_info(task, unit, info);
  return command.set_result(kOk);
}

int read_status_decoded(OpenRecord& open, int station, PlcStatus& out) {
  // With no manager, nothing is sent, out is left unchanged and kOk is returned.
  if (runs_without_manager(open)) return kOk;
  // The extra zero byte keeps the copied reply terminated, since the array becomes a string_view
  // by its length up to the NUL.
  char reply[kRtReplyChars + 1] = {};
  const int result = read_status(open, station, reply);
  // Only a "$" reply is decoded. A PLC refusal with result kOk cannot reach this point, because
  // classification stores its code.
  if (result == kOk && reply[0] == '$') out = decode_rt_status(reply);
  return result;
}

int read_extended_status(OpenRecord& open, int station, PlcStatus& out) {
  if (const int set = QorSetTaskUnitNo(&open, station); set != kOk) return set;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  const int task = command.task();
  const int unit = QorCheckUnitNo(&open, station);
  command.new_request(station);
  command.format_frame("%%%s#EX00RT00", station_text(station).c_str());
  if (command.send() != kOk) return command.result();
  return decode_echoed_reply(command, kExtendedStatusEcho, [&](std::string_view reply) {
    out = decode_extended_status(reply);
    UnitInfo info;
    if (const auto known = unit_info(task, unit)) info = *known;
    info.model_code = out.model_code;
    // A model missing from the table keeps the flags it had.
    if (const PlcInfoEntry* entry = exact_plc_entry(plc_info_table(), out.model_code)) {
      info.capabilities = extended_status_capabilities(*entry, open, station, out);
    }
    store_unit_info(task, unit, info);
    return kOk;
  });
}

int read_status_bytes(OpenRecord& open, int station, int sub, unsigned char* out,
                      bool with_text) {
  if (const int set = QorSetTaskUnitNo(&open, station); set != kOk) return set;
  // Only the low byte of sub is used, printed with at least two decimal digits, so 5 becomes "05".
  const int code = sub & 0xFF;
  FrameEcho echo;
  return run_single_frame(
      open, station,
      [&](TaskCommand& command) {
        const bool built =
            command.format_frame("%%%s#EX00RT%02d", station_text(station).c_str(), code);
        // The echo is taken from the frame just built, the eight characters after "#", so it
        // matches exactly what is sent.
        echo = frame_echo(command.data(), kExtendedEcho);
        return built;
      },
      [&](TaskCommand& command) {
        // Only kOk goes on to decoding. kMoreFrames, a PLC error or a foreign echo return the
        // result already stored.
        if (classify_echoed_response(command, echo) != kOk) return command.result();
        if (const int decoded = decode_status_bytes(command.data(), code, out, with_text);
            decoded != kOk) {
          return command.set_result(decoded);
        }
        return command.result();
      });
}

int read_status_22(OpenRecord& open, int station, std::int16_t& a, std::int16_t& b) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& command) {
        return command.format_frame("%%%s#EX00RT22", station_text(station).c_str());
      },
      [&](TaskCommand& command) {
        if (classify_echoed_response(command, "EX00RT22") != kOk) return command.result();
        if (const int decoded = decode_status_22(command.data(), a, b); decoded != kOk) {
          return command.set_result(decoded);
        }
        return command.result();
      });
}

int read_status_01(OpenRecord& open, int station, std::int16_t& count, unsigned char* out) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& command) {
        return command.format_frame("%%%s#EX00RT01", station_text(station).c_str());
      },
      [&](TaskCommand& command) {
        // decode_echoed_reply stores whatever decode_status_01 returns, so a count out of range
        // becomes the request's result.
        return decode_echoed_reply(command, "EX00RT01", [&](std::string_view reply) {
          return decode_status_01(reply, count, out);
        });
      });
}

int read_status_10(OpenRecord& open, int station, char* text) {
  return run_single_frame(
      open, station,
      [&](TaskCommand& command) {
        // Only this read formats the station with StationNames::with_broadcast.
        return command.format_frame(
            "%%%s#EX00RT10", station_text(station, StationNames::with_broadcast).c_str());
      },
      [&](TaskCommand& command) {
        // A null text buffer still returns the classified result, with nothing decoded.
        if (classify_echoed_response(command, "EX00RT10") != kOk || text == nullptr) {
          return command.result();
        }
        // Clears text up to its first NUL within kExRtTextRoom. A reply that yields no text then
        // leaves an empty string instead of earlier contents.
        std::fill(text, std::find(text, text + kExRtTextRoom, '\0'), '\0');
        decode_status_10(command.data(), text);
        return command.result();
      });
}

}  // namespace plclink
