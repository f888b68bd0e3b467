// The basic commands: one contact, the PLC's mode, the route switch, the
// pass-through of a caller's frame, and the requests of other kinds (data
// received, board timer, PC link). The bodies of the exports in
// plclink/numbered.h.
//
// Fields of the OpenRecord they read that have no name of their own there:
// the route number is the route kind word (offset 286), the route-active
// byte the routing route number (288), the routed station the routing unit
// number (289); the board timer word is the first two bytes of the first
// text field (offset 120, the computer's address on Ethernet ports).
#pragma once

#include <cstdint>
#include <span>

#include "plclink/records.h"

namespace plclink {

int write_one_contact(OpenRecord& open, int station, int kind, int number, int value);
int set_plc_mode(OpenRecord& open, int station, int mode);
int switch_route(OpenRecord& open, bool on);
int set_extended_route(OpenRecord& open, bool on);

// The frame text a pass-through frame (check code and CR included) is
// sent as; false when the frame is too short for them or does not fit a
// request. `route` frames only lose their check code and CR.
bool pass_through_text(const char* frame, bool route, char (&text)[sizeof RequestRecord::data]);
int send_caller_frame(OpenRecord& open, int station, std::uint32_t flags, const char* frame,
                      char* reply);

int read_received_data(OpenRecord& open, std::span<char> out);
int set_board_timer(OpenRecord& open);
// Relay data, then register data; written only on success.
int read_pc_link(OpenRecord& open, std::span<char> relays, std::span<char> registers);

}  // namespace plclink
