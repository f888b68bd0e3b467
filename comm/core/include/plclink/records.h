// The two records that cross process boundaries with every request: the
// connection record of a task (OpenRecord) and the request a manager is
// sent (RequestRecord). Both are packed and little-endian; every offset
// below is part of what callers, managers and stored data rely on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plclink {

#pragma pack(push, 1)

// The connection record of one task, owned by the caller and passed to
// every call. Fields from offset 104 on (the "open data") are filled from
// the communication settings; several of them mean different settings for
// different port kinds.
struct OpenRecord {
  std::int16_t task_number;       // 1..512 while open, 0 when not open
  char task_name[80];
  std::int16_t manager_index;
  std::int32_t result;            // last result of the calls that store one
  std::uint8_t reserved_88[2];
  std::uint16_t flags;            // kOpenFlag* bits
  std::int16_t cancel;            // 1: abandon a running multi-frame exchange
  std::int16_t language;          // LanguageCode
  std::int16_t tool_code;         // ToolCode of the calling program
  std::uint8_t reserved_98[6];
  // --- open data (offset 104, 200 bytes) ---
  std::int16_t port_kind;         // PortKind
  std::int16_t port_number;       // COM number, board number or own station
  std::uint32_t timeout;          // seconds
  std::int16_t line_word1;        // serial: RATE; board: ADDR
  std::uint16_t line_word2;       // serial: DATA; Ethernet: COMP_PORT
  std::int16_t line_word3;        // serial: PARITY; board: INTNO; Ethernet: PLC_STATION
  std::int16_t line_word4;        // serial: STOP; Ethernet: HEADER
  char text1[40];                 // modem: ATINIT; Ethernet: COMP_IP
  char text2[40];                 // modem: ATEND; Ethernet: ET_SETTING_TITLE
  std::int16_t unit_word;         // Ethernet: PLC_PORT
  std::int16_t modem_owner;       // task holding the manager's modem connection
  char unit_name[20];             // Ethernet: PLC_IP; modem: phone number
  std::uint32_t modem_timeout;    // MODEMOUT, seconds
  std::uint32_t lock_event;       // handle while this task holds the transaction lock
  std::uint32_t lock_event_opened;
  std::uint16_t auto_entry;
  std::int16_t link_mode;         // copied into every request
  std::int32_t timeout_override;  // seconds, copied into every request; 0 = port's own
  std::int16_t dial_mode;
  std::int32_t station_pause;     // ITRTIME
  std::uint8_t reserved_250[2];
  std::int16_t ether_thread;      // 1: wants an Ethernet manager of its own
  char dial_prefix[12];           // ATOTHERS
  std::int16_t rts_control;
  std::int16_t use_qornet;
  std::int32_t connect_time;      // CONTIME, seconds
  std::int16_t ether_manager_choice;
  std::uint32_t parent_window;
  std::int16_t ip_auto;           // 1: the unit's address is taken automatically
  std::int16_t unit_kind;         // kind of Ethernet unit; set by the main program before an open
  std::uint16_t thread_count;     // Ethernet managers wanted
  std::uint16_t route_kind;       // kRoute*
  std::uint8_t routing_route;
  std::int16_t routing_unit;
  std::uint8_t dest_route;
  std::int16_t dest_unit;
  std::uint8_t hide_progress;
  std::uint8_t reserved_295[9];
};

// A request to a manager: a header and the frame text or raw data.
// Every sender zeroes the whole record first.
struct RequestRecord {
  std::int16_t task_number;
  std::int16_t reserved_2;
  std::int16_t manager_index;
  std::int16_t station;           // 0 = the station the port is attached to
  char unit_name[16];             // from the OpenRecord
  std::int16_t unit_word;         // from the OpenRecord
  std::uint16_t flags;            // kRequest* bits
  std::int32_t timeout_override;  // from the OpenRecord
  std::int16_t data_length;       // byte count of raw or binary data; 0 for text
  std::int16_t link_mode;         // from the OpenRecord
  std::int32_t result;            // the sender's working result
  std::int16_t answer_length;     // PHS: answer bytes expected
  std::uint16_t computer_port;    // Ethernet: COMP_PORT
  std::int16_t header;            // Ethernet: HEADER
  std::uint32_t timeout;          // Ethernet: the OpenRecord's time-out
  std::int16_t tool_code;
  std::uint8_t extra;
  char data[9316];                // frame text without check code and CR, or raw data
};

#pragma pack(pop)

inline constexpr std::size_t kOpenRecordSize = 304;
inline constexpr std::size_t kRequestRecordSize = 9369;
inline constexpr std::size_t kRequestHeaderSize = 53;
inline constexpr std::size_t kRequestDataSize = 9316;
inline constexpr std::size_t kOpenDataOffset = 104;
inline constexpr std::size_t kOpenDataSize = 200;

static_assert(sizeof(OpenRecord) == kOpenRecordSize);
static_assert(offsetof(OpenRecord, task_name) == 2);
static_assert(offsetof(OpenRecord, manager_index) == 82);
static_assert(offsetof(OpenRecord, result) == 84);
static_assert(offsetof(OpenRecord, flags) == 90);
static_assert(offsetof(OpenRecord, cancel) == 92);
static_assert(offsetof(OpenRecord, language) == 94);
static_assert(offsetof(OpenRecord, tool_code) == 96);
static_assert(offsetof(OpenRecord, port_kind) == kOpenDataOffset);
static_assert(offsetof(OpenRecord, port_number) == 106);
static_assert(offsetof(OpenRecord, timeout) == 108);
static_assert(offsetof(OpenRecord, line_word1) == 112);
static_assert(offsetof(OpenRecord, line_word2) == 114);
static_assert(offsetof(OpenRecord, line_word3) == 116);
static_assert(offsetof(OpenRecord, line_word4) == 118);
static_assert(offsetof(OpenRecord, text1) == 120);
static_assert(offsetof(OpenRecord, text2) == 160);
static_assert(offsetof(OpenRecord, unit_word) == 200);
static_assert(offsetof(OpenRecord, modem_owner) == 202);
static_assert(offsetof(OpenRecord, unit_name) == 204);
static_assert(offsetof(OpenRecord, modem_timeout) == 224);
static_assert(offsetof(OpenRecord, lock_event) == 228);
static_assert(offsetof(OpenRecord, lock_event_opened) == 232);
static_assert(offsetof(OpenRecord, auto_entry) == 236);
static_assert(offsetof(OpenRecord, link_mode) == 238);
static_assert(offsetof(OpenRecord, timeout_override) == 240);
static_assert(offsetof(OpenRecord, dial_mode) == 244);
static_assert(offsetof(OpenRecord, station_pause) == 246);
static_assert(offsetof(OpenRecord, ether_thread) == 252);
static_assert(offsetof(OpenRecord, dial_prefix) == 254);
static_assert(offsetof(OpenRecord, rts_control) == 266);
static_assert(offsetof(OpenRecord, use_qornet) == 268);
static_assert(offsetof(OpenRecord, connect_time) == 270);
static_assert(offsetof(OpenRecord, ether_manager_choice) == 274);
static_assert(offsetof(OpenRecord, parent_window) == 276);
static_assert(offsetof(OpenRecord, ip_auto) == 280);
static_assert(offsetof(OpenRecord, unit_kind) == 282);
static_assert(offsetof(OpenRecord, thread_count) == 284);
static_assert(offsetof(OpenRecord, route_kind) == 286);
static_assert(offsetof(OpenRecord, routing_route) == 288);
static_assert(offsetof(OpenRecord, routing_unit) == 289);
static_assert(offsetof(OpenRecord, dest_route) == 291);
static_assert(offsetof(OpenRecord, dest_unit) == 292);
static_assert(offsetof(OpenRecord, hide_progress) == 294);
static_assert(offsetof(OpenRecord, reserved_295) + sizeof(OpenRecord::reserved_295) ==
              kOpenRecordSize);
static_assert(kOpenDataOffset + kOpenDataSize == kOpenRecordSize);

static_assert(sizeof(RequestRecord) == kRequestRecordSize);
static_assert(offsetof(RequestRecord, manager_index) == 4);
static_assert(offsetof(RequestRecord, station) == 6);
static_assert(offsetof(RequestRecord, unit_name) == 8);
static_assert(offsetof(RequestRecord, unit_word) == 24);
static_assert(offsetof(RequestRecord, flags) == 26);
static_assert(offsetof(RequestRecord, timeout_override) == 28);
static_assert(offsetof(RequestRecord, data_length) == 32);
static_assert(offsetof(RequestRecord, link_mode) == 34);
static_assert(offsetof(RequestRecord, result) == 36);
static_assert(offsetof(RequestRecord, answer_length) == 40);
static_assert(offsetof(RequestRecord, computer_port) == 42);
static_assert(offsetof(RequestRecord, header) == 44);
static_assert(offsetof(RequestRecord, timeout) == 46);
static_assert(offsetof(RequestRecord, tool_code) == 50);
static_assert(offsetof(RequestRecord, extra) == 52);
static_assert(offsetof(RequestRecord, data) == kRequestHeaderSize);
static_assert(sizeof(RequestRecord::data) == kRequestDataSize);

// The descriptor of a copied-data request as a caller hands it to
// QorSendMessage: the request kind, the byte count and the record. It stays
// in the calling process, so it is not packed.
struct CopyDataRecord {
  std::uintptr_t kind;  // RequestKind
  std::uint32_t size;   // kRequestRecordSize, or kOpenRecordSize for open data
  void* data;
};

}  // namespace plclink
