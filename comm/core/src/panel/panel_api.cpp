// Exports of the touch-panel link.
#include "plclink/panel.h"

#include <cstring>
#include <string>

#include "panel/panel_link.h"
#include "plclink/codes.h"

using namespace plclink;

// Sends the request as hex pairs with PN0 and gathers the answer text of every frame. It then
// packs that text's hex pairs into answer, at most kPanelAnswerMost / 2 bytes. A null request
// makes a receive-only exchange, and a null answer returns right after sending. byte_count, when
// given, receives the number of bytes packed.
PLCLINK_API std::int32_t QorSorvanelComm(OpenRecord* open, std::int16_t station,
                                         std::int16_t sub_command, const PanelRequest* request,
                                         std::int16_t* byte_count, unsigned char* answer) {
  if (open == nullptr) return kErrBadArgument;
  const std::string encoded = request != nullptr ? encode_panel_request(*request) : std::string();
  std::string text;
  const int result = panel_exchange(*open, station, sub_command, PanelCommand::bytes, encoded,
                                    request != nullptr, answer != nullptr, text);
  if (result != kOk || answer == nullptr) return result;
  const std::size_t bytes = panel_answer_bytes(text, answer, kPanelAnswerMost / 2);
  if (byte_count != nullptr) *byte_count = static_cast<std::int16_t>(bytes);
  return kOk;
}

// Makes the same exchange with PN1 and the request as text. The joined answer text is copied with
// its terminator, so answer must hold kPanelAnswerMost + 1 characters.
PLCLINK_API std::int32_t QorPNComm(OpenRecord* open, std::int16_t station,
                                   std::int16_t sub_command, const char* request, char* answer) {
  if (open == nullptr) return kErrBadArgument;
  std::string text;
  const int result =
      panel_exchange(*open, station, sub_command, PanelCommand::text,
                     request != nullptr ? std::string_view(request) : std::string_view(),
                     request != nullptr, answer != nullptr, text);
  if (result != kOk || answer == nullptr) return result;
  std::memcpy(answer, text.c_str(), text.size() + 1);
  return kOk;
}
