// Raw data requests: the routing header and the reading of the answers
// (pure), and the bodies of the exports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "plclink/raw.h"
#include "plclink/status_reads.h"

namespace plclink {

// The routed data's head: "<F2", the routing header, ESC and "CY"; and how
// long the head of the answer is.
struct RoutedHead {
  std::string text;
  std::size_t answer_head = 0;
};

// Which header a record's route asks for, and whether it needs the
// extended status of the station the port is attached to.
bool route_needs_status(const OpenRecord& open);
RoutedHead routed_head(const OpenRecord& open, const PlcStatus* status, std::uint16_t sequence);

// An unrouted answer: a 16-bit length (low byte first) and that many bytes.
// nullopt when the length passes what the reply holds.
std::optional<std::span<const std::uint8_t>> unrouted_answer(std::span<const std::uint8_t> reply);
// A routed answer: the bytes after the answer head up to the check code
// before the first CR that no ESC protects. nullopt when there is none.
std::optional<std::span<const std::uint8_t>> routed_answer(std::span<const std::uint8_t> reply,
                                                           std::size_t answer_head);

int dev_send_data(OpenRecord& open, int station, const char* text, char* out);
int dulmo_send_data(OpenRecord& open, std::span<const std::uint8_t> data, unsigned char* out,
                    std::int16_t* out_length);
int p3_send_message(OpenRecord& open, int station, const char* text, char* out);

}  // namespace plclink
