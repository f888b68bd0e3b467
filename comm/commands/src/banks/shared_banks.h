// Shared-memory banks moved in one call: the bank requests and the frames
// of a bank's write as pure functions, and the transfer on the task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plclink/records.h"

namespace plccmd {

inline constexpr int kBankCount = 256;
// Attempts a failing bank gets in all.
inline constexpr int kBankAttempts = 4;

struct BankTransfer {
  bool write = false;
  int station = 0;
  int type = 0;
  int unit = 0;
  const char* map = nullptr;             // 256: non-zero selects a bank
  const std::uint16_t* first = nullptr;  // 256
  const std::uint16_t* count = nullptr;  // 256
  std::uint16_t* data = nullptr;         // read
  const std::uint16_t* source = nullptr; // write
  bool show_progress = false;
};

// "%01#37TUUBBFFFFLLLL" (or "#38"); empty for a station these frames
// cannot name.
std::string bank_request(bool write, char start, int station, int type, int unit, int bank,
                         std::uint16_t first, std::uint16_t count);

// The frames of one bank's write: the request with as many elements as
// fit, then start character and station with the next ones; each frame
// with the check code, "&" when more follow, and CR within `limit`.
// `chars`: 4 (words, low byte first) or 2 (bytes).
std::vector<std::string> bank_write_frames(std::string_view request, std::string_view head,
                                           std::span<const std::uint16_t> elements, int chars,
                                           std::size_t limit);

// Whether one part of a bank read's answer can be this bank's, before
// plclink's "#37" parser takes its values: the first part repeats "37"
// after its "$", later parts hold data only; whole elements of `chars`
// characters, no more than the `room` the bank has left. 0 or -10099;
// an "!" part is the parser's to read (0).
int check_bank_part(std::string_view reply, bool first, int chars, std::size_t room);

// The whole call: 0 or a code.
int transfer_banks(plclink::OpenRecord& open, const BankTransfer& transfer);

}  // namespace plccmd
