// The shared blocks that every process of the communication layer maps:
// the GlobalBlock (one), a ManagerBlock per manager index, a TaskBlock per
// task number, and the entries of the PLC capability table. Packed and
// little-endian; "window" fields hold endpoint ids, "handle" and "view"
// fields 32-bit values valid only in the process that stored them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plclink/codes.h"

namespace plclink {

inline constexpr std::size_t kLinkDataSize = 1440;       // one link-data block
inline constexpr std::size_t kLinkDataHalf = 720;        // data-word list, then contact list
inline constexpr int kLinkDataStations = 255;            // stations 0 to 254
inline constexpr std::size_t kRoutingTextSize = 120;
inline constexpr std::size_t kTaskNameSize = 80;
inline constexpr std::size_t kReplyAreaSize = 9216;
inline constexpr std::size_t kReplyReadSize = 2050;      // what callers copy out of a reply
// A PC-link answer in the reply area: the relay data, then the register data.
inline constexpr std::size_t kPcLinkRelayBytes = 512;
inline constexpr std::size_t kPcLinkRegisterBytes = 8192;
inline constexpr std::size_t kPhoneNumberSize = 32;
inline constexpr int kUnitCount = 255;                   // unit numbers 0 to 254

#pragma pack(push, 1)

// Mapping "KELMqornetDatMap". Per-manager tables are indexed by manager
// index n at element n - 1, the task table by task number t at t - 1.
struct GlobalBlock {
  std::uint32_t manager_windows[kManagerCount];  // endpoint of each manager, 0 = none running
  std::int16_t user_counts[kManagerCount];       // tasks open on each manager
  std::int16_t ether_entry_counts[kManagerCount];
  std::int16_t modem_owners[kManagerCount];      // task holding each manager's modem line
  std::int16_t task_managers[kTaskCount];        // manager of each open task, 0 = free
  std::int16_t language;                         // of the last start or message lookup
  std::int16_t tool_code;
  std::uint16_t ether_manager_count;
  std::uint8_t link_data[kLinkDataStations][kLinkDataSize];  // 0xFF = empty
};

// Mapping "COMMMANAGER" + manager index.
struct ManagerBlock {
  std::uint8_t link_data[kLinkDataSize];
  std::int16_t link_station;          // station the link data belongs to
  char routing_text[kRoutingTextSize];
  std::int16_t lock_owner;            // task holding the transaction lock, 0 = free
  std::int16_t lock_depth;
  std::uint8_t open_data[200];        // OpenRecord bytes 104..303 of the port
  std::uint8_t device_log_flag;
  std::uint16_t device_log_count;
  std::uint16_t device_log_position;
  std::uint32_t device_log_view;      // valid in the manager process only
  std::uint32_t device_log_mapping;
  std::uint32_t ipunit_view;
  std::uint32_t ipunit_mapping;
  std::uint16_t frame_sequence;       // last number of routed raw and image-device frames
  char phone_number[kPhoneNumberSize];
};

// Mapping "KELMQORTASK" + task number.
struct TaskBlock {
  std::uint32_t task_window;          // the caller's window (endpoint or liveness token)
  char task_name[kTaskNameSize];
  char reply[kReplyAreaSize];         // ReplyArea: the manager's last reply to the task
  char routing_text[kRoutingTextSize];
  std::uint8_t log_flag;
  std::uint16_t log_count;
  std::uint16_t log_position;
  std::uint32_t log_view;             // manager process only
  std::uint32_t log_mapping;
  std::uint32_t task_mutex;           // valid in the process that opened the task
  std::int16_t unit_number;           // of the last command
  std::uint8_t modem_bits;
  std::uint8_t model_codes[kUnitCount];
  std::uint8_t capability_flags[kUnitCount];
  std::int16_t tool_code;
};

// One entry of the PLC capability table ("KELMqornetPlcInfData").
struct PlcInfoEntry {
  std::uint8_t code;                 // model code
  std::uint8_t ext_cmd;
  std::int32_t ext_entry;            // 0 or 1
  std::int32_t ext_retry;            // 0 or 1
  // Highest device number of X, Y, R, L, T, C, P, E, IX, WX, WY, WR, WL,
  // SV, EV, DT, SDS, SD, FL, LD, SRS, SR; -1 = the model lacks the area.
  std::int32_t device_max[22];
  std::int32_t wsrs;
  std::int32_t wsr;
};

#pragma pack(pop)

// Modem bits of the TaskBlock.
inline constexpr std::uint8_t kModemDropAsked = 0x01;
inline constexpr std::uint8_t kModemDropForced = 0x02;
inline constexpr std::uint8_t kModemWatching = 0x10;
inline constexpr std::uint8_t kModemReleased = 0x20;

inline constexpr std::size_t kGlobalBlockSize = 369070;
inline constexpr std::size_t kManagerBlockSize = 1821;
inline constexpr std::size_t kTaskBlockSize = 9952;
inline constexpr std::size_t kPlcInfoEntrySize = 106;
inline constexpr std::size_t kLinkDataAreaOffset = 1870;
inline constexpr std::size_t kLinkDataAreaSize = 367200;  // 255 x 1440

static_assert(sizeof(GlobalBlock) == kGlobalBlockSize);
static_assert(offsetof(GlobalBlock, user_counts) == 336);
static_assert(offsetof(GlobalBlock, ether_entry_counts) == 504);
static_assert(offsetof(GlobalBlock, modem_owners) == 672);
static_assert(offsetof(GlobalBlock, task_managers) == 840);
static_assert(offsetof(GlobalBlock, language) == 1864);
static_assert(offsetof(GlobalBlock, tool_code) == 1866);
static_assert(offsetof(GlobalBlock, ether_manager_count) == 1868);
static_assert(offsetof(GlobalBlock, link_data) == kLinkDataAreaOffset);
static_assert(sizeof(GlobalBlock::link_data) == kLinkDataAreaSize);

static_assert(sizeof(ManagerBlock) == kManagerBlockSize);
static_assert(offsetof(ManagerBlock, link_station) == 1440);
static_assert(offsetof(ManagerBlock, routing_text) == 1442);
static_assert(offsetof(ManagerBlock, lock_owner) == 1562);
static_assert(offsetof(ManagerBlock, lock_depth) == 1564);
static_assert(offsetof(ManagerBlock, open_data) == 1566);
static_assert(offsetof(ManagerBlock, device_log_flag) == 1766);
static_assert(offsetof(ManagerBlock, device_log_count) == 1767);
static_assert(offsetof(ManagerBlock, device_log_position) == 1769);
static_assert(offsetof(ManagerBlock, device_log_view) == 1771);
static_assert(offsetof(ManagerBlock, device_log_mapping) == 1775);
static_assert(offsetof(ManagerBlock, ipunit_view) == 1779);
static_assert(offsetof(ManagerBlock, ipunit_mapping) == 1783);
static_assert(offsetof(ManagerBlock, frame_sequence) == 1787);
static_assert(offsetof(ManagerBlock, phone_number) == 1789);

static_assert(sizeof(TaskBlock) == kTaskBlockSize);
static_assert(offsetof(TaskBlock, task_name) == 4);
static_assert(offsetof(TaskBlock, reply) == 84);
static_assert(offsetof(TaskBlock, routing_text) == 9300);
static_assert(offsetof(TaskBlock, log_flag) == 9420);
static_assert(offsetof(TaskBlock, log_count) == 9421);
static_assert(offsetof(TaskBlock, log_position) == 9423);
static_assert(offsetof(TaskBlock, log_view) == 9425);
static_assert(offsetof(TaskBlock, log_mapping) == 9429);
static_assert(offsetof(TaskBlock, task_mutex) == 9433);
static_assert(offsetof(TaskBlock, unit_number) == 9437);
static_assert(offsetof(TaskBlock, modem_bits) == 9439);
static_assert(offsetof(TaskBlock, model_codes) == 9440);
static_assert(offsetof(TaskBlock, capability_flags) == 9695);
static_assert(offsetof(TaskBlock, tool_code) == 9950);

static_assert(sizeof(PlcInfoEntry) == kPlcInfoEntrySize);
static_assert(offsetof(PlcInfoEntry, ext_entry) == 2);
static_assert(offsetof(PlcInfoEntry, ext_retry) == 6);
static_assert(offsetof(PlcInfoEntry, device_max) == 10);
static_assert(offsetof(PlcInfoEntry, wsrs) == 98);
static_assert(offsetof(PlcInfoEntry, wsr) == 102);

// The words that processes change concurrently must be naturally aligned
// in the mapping, so that they can be read and written atomically.
static_assert(offsetof(GlobalBlock, manager_windows) % 4 == 0);
static_assert(offsetof(GlobalBlock, user_counts) % 2 == 0);
static_assert(offsetof(GlobalBlock, task_managers) % 2 == 0);
static_assert(offsetof(GlobalBlock, modem_owners) % 2 == 0);
static_assert(offsetof(GlobalBlock, ether_entry_counts) % 2 == 0);
static_assert(offsetof(GlobalBlock, ether_manager_count) % 2 == 0);
static_assert(offsetof(ManagerBlock, lock_owner) % 2 == 0);
static_assert(offsetof(ManagerBlock, lock_depth) % 2 == 0);
static_assert(offsetof(TaskBlock, task_window) % 4 == 0);

}  // namespace plclink
