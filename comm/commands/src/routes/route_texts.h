// The one-line text that the settings dialogs show for a connection: a
// station number and a route-selection ("#0C") or hierarchy ("#LC")
// command, or the hierarchy information a PLC reports, in words.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "plclink/records.h"

namespace plccmd {

// What kind of text came out.
enum RouteTextKind : int { kRouteTextStation = 0, kRouteTextRoute = 1, kRouteTextHierarchy = 2 };

struct RouteText {
  std::string text;  // in the resource code page
  int kind = kRouteTextStation;
};

// Texts by string id (the library's own, or the loaded resources').
using TextSource = std::function<std::string(int id)>;

// The conversion with the plain stations (QorCnvCmdLine, and
// QorNewCnvCmdLine off Ethernet).
RouteText plain_route_text(int station, std::string_view command, const TextSource& texts);
// QorNewCnvCmdLine: Ethernet stations and the hierarchy record (station
// below 0) as well. May set the record's PLC station into range.
RouteText record_route_text(plclink::OpenRecord& open, int station, std::string_view command,
                            const TextSource& texts);

// Copies `text` with its NUL into `out` of `size` bytes: never more, cut
// before a double-byte character that would not fit whole.
void copy_text_cut(std::string_view text, char* out, std::size_t size);

// Room the settings dialogs give the text.
inline constexpr std::size_t kRouteTextRoom = 100;

}  // namespace plccmd
