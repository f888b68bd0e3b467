// The numbered tool commands ("#0A" to "#3C", their routed "#EX00" forms,
// and the fills): each is one frame on the command template. The bodies
// of the exports in plclink/numbered.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/command_template.h"
#include "plclink/numbered.h"
#include "plclink/records.h"

namespace plclink {

// How a reply is read: rule T is QorGetResponse's classification; rule S
// the short check of the commands that decode ("$" 0, "!" the code,
// anything else -10099, no test for more parts).
enum class ReplyRule { template_rule, short_check };

struct ToolFrame {
  ReplyRule rule = ReplyRule::template_rule;
  StationNames names = StationNames::plain;
  std::uint32_t kind = REQ_TEXT;
  std::uint16_t flags = 0;
};

// "%", the station text and `command` (the text from "#" on), the reply
// read by the frame's rule.
int run_tool_command(OpenRecord& open, int station, std::string_view command,
                     const ToolFrame& frame = {});

// A route of 1 to 127 selects the routed form of a command.
inline bool routed_form(std::int8_t route) { return route > 0; }

// "#" + code, or "#EX00" + code + the route ("%02d").
int run_routable(OpenRecord& open, int station, const char* code, std::int8_t route,
                 ReplyRule rule, std::uint16_t flags = 0);

int tool_0b(OpenRecord& open, int station, std::int8_t route, int a, int b, int c, int d);
int select_route(OpenRecord& open, int station, int route);
// As select_route, with route 10 sent as 16 (Qor0C).
int select_route_mapped(OpenRecord& open, int station, int route);
int tool_0d(OpenRecord& open, int station, int mode, int count, const ToolCommandEntry* list);
int tool_0f(OpenRecord& open, int station);
int tool_15(OpenRecord& open, int station, int mode, int value);
int tool_15new(OpenRecord& open, int station, int mode, int sub_mode, int value);
// Qor15_8 (`with_b` false) and Qor15_8H.
int tool_15_text(OpenRecord& open, int station, int mode, const char* text, bool with_b, int b);
struct Tool16Outputs {
  std::int32_t* o0;
  std::int16_t* o1;
  std::int32_t* o2;
  std::int32_t* o3;
  std::int32_t* o4;
};
int tool_16(OpenRecord& open, int station, std::int8_t route, int number,
            const Tool16Outputs& out);
int tool_17(OpenRecord& open, int station, const DeviceList& list);
int tool_18(OpenRecord& open, int station, const std::uint8_t* flags);
int tool_1b(OpenRecord& open, int station, int f1, int f2, int f3);
int tool_1d(OpenRecord& open, int station, int kind, void* out);
int receive_byte(OpenRecord& open, std::uint8_t& out);
int tool_33(OpenRecord& open, int station, std::int8_t route, int a, int b);
int tool_39(OpenRecord& open, int station, int unit, std::int16_t& o1, std::int16_t& o2,
            std::int16_t& o3);
int tool_3c(OpenRecord& open, int station, int b, int first, int last);
int tool_ex0d(OpenRecord& open, int station, int a, int b, int c, int d, int e, int f);
int fill_area(OpenRecord& open, int station, const FillArea& area, std::uint16_t value);
// QorSubPgDel (count 0, no values) and QorSubPgWtIn.
int subprogram(OpenRecord& open, int command_number, int station, std::int8_t route, int number,
               int count, const std::int16_t* values, bool write);

}  // namespace plclink
