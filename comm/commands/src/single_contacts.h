// Single contacts read or written by name, up to eight to a frame: one
// area at consecutive addresses, or any contacts given as parallel arrays
// of area codes and addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "plclink/records.h"
#include "word_frames.h"

namespace plccmd {

inline constexpr int kContactsPerFrame = 8;

struct ContactList {
  int count = 0;
  int station = 0;
  // Either one area from `first` on ...
  int area = 0;
  int first = 0;
  // ... or an area code and an address per contact (both given).
  const std::int16_t* areas = nullptr;
  const std::int16_t* addresses = nullptr;
  std::int16_t* values = nullptr;
  bool show = true;
};

// Where a read's values start in its reply ("$RC" before them); what the
// answers repeat of a read's and a write's command.
inline constexpr std::size_t kContactValuesAt = 3;
inline constexpr std::string_view kContactReadEcho = "RC";
inline constexpr std::string_view kContactWriteEcho = "WC";

// The frames of a transfer, start character to the last contact, one per
// eight contacts; nullopt when a contact has no name in frames (nothing is
// sent then).
std::optional<std::vector<std::string>> contact_frames(const ContactList& contacts,
                                                       Direction direction);

// The values of a read's reply ("$RC" and one character a contact, "0"
// for off); -10099 when the reply is no such answer or holds not exactly
// one value a contact (nothing is stored then).
int decode_contact_values(std::string_view reply, std::span<std::int16_t> values);

int read_single_contacts(plclink::OpenRecord& open, const ContactList& contacts);
int write_single_contacts(plclink::OpenRecord& open, const ContactList& contacts);

}  // namespace plccmd
