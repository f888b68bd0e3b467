/*
 * Builds and checks the text of memory-card frames: card names as NUL-padded bytes and hex digits,
 * the card's scratch names, the split of a write's words into parts, the result codes of write
 * replies, and the decoding of read replies into words. CardReadDecoder keeps state across the
 * parts of one answer: whether the first part has come, half a word carried to the next part, and
 * the words taken so far. One decoder therefore serves exactly one read.
 */
#include "card_frames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "command_frame.h"
#include "commands/reply_parsing.h"
#include "plclink/codes.h"
#include "plclink/memory_card.h"

namespace plccmd {
namespace {

// In a "$" reply, the mark and the four-character echo are followed by two status digits, and the
// data begin after them.
constexpr std::size_t kStatusAt = 5;
constexpr std::size_t kDataAt = 7;
constexpr std::string_view kScratchStem = "DUMI.";
// Digits of a byte that comes alone.
constexpr std::size_t kByteChars = 2;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Only the first kWordChars digits count, high digit first: "1a2B" gives 0x1A2B, and any non-hex
// character gives nullopt.
std::optional<std::uint16_t> word_of(std::string_view digits) {
  unsigned value = 0;
  for (const char c : digits.substr(0, kWordChars)) {
    const int digit = hex_value(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<std::array<unsigned char, kCardNameMost>> card_name_bytes(const char* name) {
  if (name == nullptr) return std::nullopt;
  // strnlen looks at no more than 13 characters, so a long name is refused without reading
  // further. A 12-character name fills the array with no NUL.
  const std::size_t length = ::strnlen(name, kCardNameMost + 1);
  if (length > kCardNameMost) return std::nullopt;
  std::array<unsigned char, kCardNameMost> bytes{};
  std::memcpy(bytes.data(), name, length);
  return bytes;
}

std::string card_name_digits(const std::array<unsigned char, kCardNameMost>& name) {
  // Sized for two digits per byte plus a terminating NUL, because the array is returned as a C
  // string.
  char digits[2 * kCardNameMost + 1];
  cICSubAscHex(digits, name.data(), static_cast<std::int32_t>(kCardNameMost));
  return digits;
}

bool is_card_scratch_name(const std::array<unsigned char, kCardNameMost>& name) {
  const std::size_t length = ::strnlen(reinterpret_cast<const char*>(name.data()), kCardNameMost);
  // The name must be exactly the stem plus one letter: "dumi.c" matches, while "DUMI.AB" and
  // "DUMI." do not.
  if (length != kScratchStem.size() + 1) return false;
  for (std::size_t i = 0; i < kScratchStem.size(); ++i) {
    if (std::toupper(name[i]) != kScratchStem[i]) return false;
  }
  const int letter = std::toupper(name[kScratchStem.size()]);
  return letter >= 'A' && letter < 'A' + kCardScratchNames;
}

std::array<unsigned char, kCardNameMost> card_scratch_name(int index) {
  std::array<unsigned char, kCardNameMost> name{};
  std::memcpy(name.data(), kScratchStem.data(), kScratchStem.size());
  // index is expected to run from 0 to kCardScratchNames − 1, giving "DUMI.A" to "DUMI.P". The
  // rest of the array stays NUL.
  name[kScratchStem.size()] = static_cast<unsigned char>('A' + index);
  return name;
}

int card_write_parts(std::int64_t words, int first, int later) {
  if (words <= first) return 1;
  // Ceiling division of the words after part 0: with first 100, later 50 and 201 words, 1 + (101 +
  // 49) / 50 = 4 parts.
  return static_cast<int>(1 + (words - first + later - 1) / later);
}

int card_part_words(std::int64_t words, int first, int later, int part) {
  if (part == 0) return static_cast<int>(std::min<std::int64_t>(words, first));
  // Words sent before this part. The clamp gives later parts the remainder and parts past the end
  // 0: part 3 of the example above carries 201 − 200 = 1.
  const std::int64_t before = first + static_cast<std::int64_t>(later) * (part - 1);
  return static_cast<int>(std::clamp<std::int64_t>(words - before, 0, later));
}

int card_status_result(std::string_view reply) {
  // The reply must reach the data, i.e. hold all seven characters of mark, echo and status.
  if (reply.size() < kDataAt) return plclink::kErrBadReply;
  const char tens = reply[kStatusAt];
  const char ones = reply[kStatusAt + 1];
  if (!std::isdigit(static_cast<unsigned char>(tens)) ||
      !std::isdigit(static_cast<unsigned char>(ones))) {
    return plclink::kErrBadReply;
  }
  const int status = (tens - '0') * 10 + (ones - '0');
  // Any non-zero status is passed to iICErrCode to become the card's code.
  return status == 0 ? plclink::kOk : iICErrCode(status);
}

int card_write_reply(std::string_view reply, std::string_view echo, bool last,
                     bool status_on_more) {
  const char mark = reply.empty() ? '\0' : reply[0];
  if (mark == kErrorMark) return plclink::plc_error_result(reply);
  if (mark == kSuccessMark && !echoes(reply, echo)) return plclink::kErrBadReply;
  if (!last) {
    // A plain acknowledgement of a middle part, one that is not "$", goes straight on to the next
    // part.
    if (mark == kSuccessMark && status_on_more) {
      if (const int status = card_status_result(reply); status != plclink::kOk) return status;
    }
    return plclink::kMoreFrames;
  }
  if (mark != kSuccessMark) return plclink::kErrBadReply;
  return card_status_result(reply);
}

int CardReadDecoder::take(std::string_view reply, std::vector<std::uint16_t>& out) {
  const bool more = plclink::announces_more_parts(reply);
  const char mark = reply.empty() ? '\0' : reply[0];
  if (mark == kErrorMark) return plclink::plc_error_result(reply);
  std::size_t data_at = 0;
  if (mark == kSuccessMark) {
    if (!echoes(reply, echo_)) return plclink::kErrBadReply;
    if (const int status = card_status_result(reply); status != plclink::kOk) return status;
    data_at = kDataAt;
  } else if (first_) {
    return plclink::kErrBadReply;
  }
  first_ = false;
  const std::size_t before = out.size();
  const int result = take_data(plclink::part_data(reply, data_at), more, out);
  // Words appended before a failure are still counted, matching what is now in out.
  taken_ += static_cast<std::int64_t>(out.size() - before);
  if (result != plclink::kOk) return result;
  // A last part that leaves words of a fixed count unsent ends an answer
  // to another frame.
  if (exact_words_ >= 0 && taken_ < exact_words_) return plclink::kErrBadReply;
  return plclink::kOk;
}

int CardReadDecoder::take_data(std::string_view data, bool more,
                               std::vector<std::uint16_t>& out) {
  if (!carry_.empty()) {
    // Completes the carried word from the front of this part: carry "12" with data "34ABCD..."
    // gives 0x1234 and leaves "ABCD...".
    const std::size_t wanted = kWordChars - carry_.size();
    if (data.size() < wanted) return plclink::kErrBadReply;
    carry_.append(data.substr(0, wanted));
    const auto word = word_of(carry_);
    if (!word) return plclink::kErrBadReply;
    out.push_back(*word);
    carry_.clear();
    data.remove_prefix(wanted);
  }
  for (; data.size() >= kWordChars; data.remove_prefix(kWordChars)) {
    const auto word = word_of(data);
    if (!word) return plclink::kErrBadReply;
    out.push_back(*word);
  }
  // The PLC cuts its parts between bytes, so a word may end in the next
  // part; the last part ends with a whole word.
  if (!data.empty()) {
    // A lone byte is accepted only on the last part, only when allowed, and only as exactly two
    // digits: "7F" becomes 0x007F.
    if (!more && last_byte_alone_ && data.size() == kByteChars) {
      const auto word = word_of("00" + std::string(data));
      if (!word) return plclink::kErrBadReply;
      out.push_back(*word);
      return plclink::kOk;
    }
    if (!more) return plclink::kErrBadReply;
    carry_ = std::string(data);
  }
  return more ? plclink::kMoreFrames : plclink::kOk;
}

void append_card_words(std::string& text, const std::uint16_t* words, std::size_t count) {
  char digits[8];
  for (std::size_t i = 0; i < count; ++i) {
    // %04X of a 16-bit value always fits the eight-byte array with its NUL.
    std::snprintf(digits, sizeof digits, "%04X", words[i]);
    text += digits;
  }
}

}  // namespace plccmd
