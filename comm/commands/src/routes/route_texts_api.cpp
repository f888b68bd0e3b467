// Exports of the station and route texts.
#include "plccmd/route_texts.h"

#include "command_texts.h"
#include "plclink/codes.h"
#include "route_texts.h"

using namespace plccmd;

// Returns the RouteText kind (0, 1 or 2), or the bad-argument code when out is null. A null
// command is read as empty, and out needs room for kRouteTextRoom bytes.
PLCCMD_API std::int32_t QorCnvCmdLine(std::int16_t station, const char* command, char* out) {
  if (out == nullptr) return plclink::kErrBadArgument;
  // The library's own texts: nothing is loaded for this one.
  const RouteText text =
      plain_route_text(station, command != nullptr ? command : "", [](int id) {
        return own_command_string(id);
      });
  copy_text_cut(text.text, out, kRouteTextRoom);
  return text.kind;
}

// The resources for this record are loaded before the conversion and stay loaded while
// command_string supplies the texts. The conversion may rewrite the PLC station held in *open.
PLCCMD_API std::int32_t QorNewCnvCmdLine(OpenRecord* open, std::int16_t station,
                                         const char* command, char* out) {
  if (open == nullptr || out == nullptr) return plclink::kErrBadArgument;
  CommandResources resources;
  resources.load(*open);
  const RouteText text = record_route_text(*open, station, command != nullptr ? command : "",
                                           [](int id) { return command_string(id); });
  copy_text_cut(text.text, out, kRouteTextRoom);
  return text.kind;
}
