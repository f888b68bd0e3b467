// How a read list is cut into exchanges: a pure function of the wanted
// devices, so that tables of cases reach it without a PLC.
//
// Fewest frames: the words of one kind are covered by blocks of at most one
// frame's 24 words (a block may read words nobody asked for between two
// that are wanted); the relays L, R, Y, X are covered the same way as
// words of 16 relays, except where reading them as single contacts, eight
// to a frame together with the other contacts, takes fewer frames. One
// exchange per device otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "plctools/engine.h"

namespace plctools {

inline constexpr int kWordsPerFrame = 24;
inline constexpr int kContactsPerFrame = 8;

struct DeviceKey {
  int kind;
  int number;
  friend auto operator<=>(const DeviceKey&, const DeviceKey&) = default;
};

struct PlannedRead {
  bool contacts = false;  // false: a block of words
  int kind = 0;           // block: word kind or relay word form
  int first = 0;
  int count = 0;
  std::vector<ContactRef> refs;  // contacts: one exchange of these
  int frames() const;
};

std::vector<PlannedRead> plan_list_read(std::span<const DeviceKey> words,
                                        std::span<const DeviceKey> bits, bool fewest_frames);

int frames_of(const std::vector<PlannedRead>& plan);

}  // namespace plctools
