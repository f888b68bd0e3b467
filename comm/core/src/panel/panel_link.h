// The touch-panel pass-through: the request's encoding and the answer's
// collection (pure), and the exchange.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "plclink/panel.h"

namespace plclink {

enum class PanelCommand { bytes, text };  // "#PN0", "#PN1"

// The request bytes as the frame carries them ("%02X" of the count and the
// code, one digit per half of the fields byte, "%02X" per data byte).
std::string encode_panel_request(const PanelRequest& request);

// What one reply adds to the answer text: the first frame from character
// 6, later frames from character 0 ("#PN0") or 2 ("#PN1"); never the check
// code, "&" or CR at its end.
std::string_view panel_answer_part(std::string_view reply, bool first, PanelCommand command);

// Whether a reply can be a frame of the answer whose first frame repeats
// `echo` after its "$" ("PN0" or "PN1" and the two digits of the
// sub-command; the command alone when no frame of ours was sent): later
// "#PN1" frames begin with the sub-command again, later "#PN0" frames with
// data; neither begins with "$".
bool panel_part_fits(std::string_view reply, bool first, PanelCommand command,
                     std::string_view echo);

// The answer text as bytes, pair by pair; the number of bytes written
// (at most out_size).
std::size_t panel_answer_bytes(std::string_view text, unsigned char* out, std::size_t out_size);

// The exchange; `answer` receives the collected text (when `want_answer`).
int panel_exchange(OpenRecord& open, int station, int sub_command, PanelCommand command,
                   std::string_view request, bool has_request, bool want_answer,
                   std::string& answer);

}  // namespace plclink
