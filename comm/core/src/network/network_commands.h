// The bodies of the exports in plclink/network.h: the "#LC" route and the
// reads that go through it, the link-unit commands, the link information
// reads into a ValueList and the network tables.
#pragma once

#include <cstdint>
#include <span>

#include "network/network_replies.h"
#include "plclink/network.h"
#include "plclink/records.h"

namespace plclink {

// The head of an "#LC" frame: "%02d%02X%02X%02X%02d" (QorLC, all four
// fields) or "%02d%02X%02X00%02d" (the other senders, `d` unused).
struct RouteHead {
  int a = 0;
  int b = 0;
  int c = 0;
  int d = 0;
  bool four_fields = false;
};

// QorLC: the stations are list[2..2 count + 1] of a list of list[0] slots.
int set_route_list(OpenRecord& open, int station, const RouteHead& head, int count,
                   const std::int32_t* list);
int set_route_pairs(OpenRecord& open, int station, int a, int b, int d, int n,
                    const std::uint8_t* route1, const std::uint8_t* route2);
struct NetworkInfoOut {
  NetUnitEntry* entries;
  std::int16_t* count;
  std::int16_t* value;
};
int read_network_info(OpenRecord& open, int station, int a, int mode, int n,
                      const std::int32_t* stations, const NetworkInfoOut& out);
int read_link_status(OpenRecord& open, int a, const NetUnitEntry& unit, int count, int mode,
                     const std::int32_t* stations, std::int32_t (&out)[2]);

// "#LA" or "#MH00" to a network-H unit (stations 1 to 64, 170), the reply
// text into out (2050 bytes); "#LA" under the transaction lock.
int read_unit_text(OpenRecord& open, int station, bool address_read, int a, int b, char* out);
// A link-unit command ("%" + the family's station text + `command`)
// whose "$" reply repeats the command's two characters and carries
// out.size() bytes from character `at` (nothing after them when `count` is
// exactly).
int read_unit_bytes(OpenRecord& open, int station, const char* command, std::size_t at,
                    std::span<std::uint8_t> out, ByteCount count = ByteCount::at_least);
// A link-unit setting command, reply T.
int run_unit_setting(OpenRecord& open, int station, const char* command);
int read_link_info(OpenRecord& open, int station, int link, ValueList* list);
int read_link_info_parts(OpenRecord& open, int station, ValueList* list);

struct NetworkTableOut {
  NetworkTableEntry* entries;
  std::uint16_t* count;
  std::int16_t* header;         // "#34": its header; extended: the second header
  std::int16_t* first_header;   // extended only
  std::uint8_t* flags;          // QorEx34_02 only
};
int read_plain_table(OpenRecord& open, int station, const NetworkTableOut& out);
// QorEx34 is sub-code 0 without flags.
int read_extended_table(OpenRecord& open, int station, int sub_code, const NetworkTableOut& out);

}  // namespace plclink
