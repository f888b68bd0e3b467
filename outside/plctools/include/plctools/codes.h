// Result codes, the command codes plctools leaves in a work block, and the
// names of the calls (for back ends that script failures and for the call
// recorder).
#pragma once

#include <cstdint>

#include "plclink/codes.h"
#include "plctools/export.h"

namespace plctools {

// Codes are those of the core and command libraries: 0, the PLC's code
// negated, or the library's; plctools adds none of its own.
inline constexpr int kOk = plclink::kOk;
// A null record, list or buffer, a station, count or row count out of
// range, or a device that is no device of a PLC (link words m, relays M and
// events V live in the main program, not in a PLC).
inline constexpr int kErrBadArgument = plclink::kErrBadArgument;
inline constexpr int kErrNotAPlcDevice = plclink::kErrBadArgument;
inline constexpr int kErrTaskNotOpen = plclink::kErrTaskNotOpen;
inline constexpr int kErrCountBelowOne = plclink::kErrCountBelowOne;

// Command codes of the last exchange (the work block's command word), as
// the network-error text names them.
namespace command {
inline constexpr std::int16_t kReadContact = 1;        // RCS
inline constexpr std::int16_t kWriteContact = 2;       // WCS
inline constexpr std::int16_t kReadContacts = 3;       // RCP
inline constexpr std::int16_t kWriteContacts = 4;      // WCP
inline constexpr std::int16_t kReadContactWords = 5;   // RCC
inline constexpr std::int16_t kWriteContactWords = 6;  // WCC
inline constexpr std::int16_t kReadWords = 8;          // RD
inline constexpr std::int16_t kWriteWords = 9;         // WD
inline constexpr std::int16_t kReadSetValues = 11;     // RS
inline constexpr std::int16_t kWriteSetValues = 12;    // WS
inline constexpr std::int16_t kReadElapsed = 13;       // RK
inline constexpr std::int16_t kWriteElapsed = 14;      // WK
inline constexpr std::int16_t kReadStatus = 22;        // RT
}  // namespace command

// The calls, one name each.
enum class CallKind {
  open,
  open_ether,
  start_link,
  ether_init,
  close,
  close_ether,
  set_data_file,
  set_relay_table,
  check_station,
  select_station,
  server_attach,
  read_bit,
  write_bit,
  read_words,
  write_words,
  write_bits,
  pulse_bit,
  read_list,
  read_board_list,
  read_link_area,
  sync_link_area,
  add_link_word,
  read_link_words,
};
inline constexpr int kCallKinds = 23;

// The call's exported name ("PlcReadWords").
PLCTOOLS_CXX_API const char* call_name(CallKind kind);

}  // namespace plctools
