// The memory-card commands: the name and status helpers, the reading of
// card replies (pure functions), and the bodies of the exports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "plclink/memory_card.h"

namespace plclink {

// Where a card reply keeps its status and data ("$IC06" first).
inline constexpr std::size_t kCardStatusAt = 5;
inline constexpr std::size_t kCardDataAt = 7;

// A card status as a result: -10319 - status for 1 to 27, else unchanged.
int card_status_result(int status);

// The 24 characters of a card name (and a NUL).
struct CardNameText {
  char text[kCardNameChars + 1];
};
CardNameText card_name_text(const unsigned char* name);

// Rule C on a reply as the reply area holds it: 0 for "$" with status 0,
// the card's code for another status, the PLC's code for "!", -10099 for
// anything else (a "$" reply without two status digits included).
int card_reply_result(std::string_view reply);
// The same for the answer to a frame whose command is `echo` ("IC04"): a
// "$" reply that does not repeat it is a bad reply.
int card_reply_result(std::string_view reply, std::string_view echo);

// The fields of the "#IC0B" reply.
struct CardIc0bFields {
  std::uint8_t digit_a, digit_b, digit_c;
  std::int32_t number_a, number_b, number_c, number_d;
};
std::optional<CardIc0bFields> decode_ic0b(std::string_view reply);

// The two numbers of the "#IC0C" reply.
struct CardIc0cFields {
  std::int32_t first, second;
};
std::optional<CardIc0cFields> decode_ic0c(std::string_view reply);

// Fields that must fit their width in the frame.
inline constexpr std::int32_t kCardAddressMost = 0xFFFFFF;
inline constexpr std::int32_t kCardValueMost = 9999999;
inline constexpr int kCardKindMost = 0xF;

// The command texts (from "#" on) of the one-frame commands, or false when
// a field does not fit.
bool ic03_text(char k1, int a1, char k2, int a2, char k3, int a3, std::span<char> out);

// The bodies.
int card_one_frame(OpenRecord& open, int station, const char* command);
int card_ic06(OpenRecord& open, int station, const unsigned char* name, unsigned char* mode,
              std::int32_t* frames, unsigned char* buffer);
int card_ic07(OpenRecord& open, int station);
int card_ic08(OpenRecord& open, int station, int first, int second, unsigned char* out);
int card_ic0b(OpenRecord& open, int station, CardIc0bFields& out);
int card_ic0c(OpenRecord& open, int station, CardIc0cFields& out);

}  // namespace plclink
