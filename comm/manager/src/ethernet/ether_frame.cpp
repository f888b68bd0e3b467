/*
 * Builds the binary header that goes in front of each frame sent to an Ethernet unit, and takes
 * the payload back out of a unit's reply stream. ether_frame_header writes the fixed ten bytes
 * (mark, little-endian payload length, form bytes, route count B twice) and then a station part
 * chosen by the route's link text. EtherDeframer collects header bytes one at a time across feed
 * calls. It checks the mark and the length, works out the full header size from byte 9, and then
 * passes exactly that many payload bytes through before expecting the next header. ether_code maps
 * the shared frame-rule results onto the Ethernet line's own error codes.
 */
#include "ether_frame.h"

#include <algorithm>

#include "plclink/codes.h"

namespace commmanager {
namespace {

constexpr std::size_t kLengthAt = 2;
constexpr std::size_t kRouteCountAt = 8;
constexpr std::size_t kRouteCountAgainAt = 9;
constexpr std::size_t kReplyStationPart = 2;  // what follows byte 9 besides 2 per route
constexpr std::uint8_t kPlainForm = 3;
constexpr std::uint8_t kVariantForm4 = 4;
constexpr std::uint8_t kVariantForm6 = 0;

// Positions in a link-configuration text ("%EE#LC" and its fields).
constexpr std::size_t kLinkCommandAt = 4;
constexpr std::string_view kOneHopCommand = "0C";
constexpr std::size_t kOneHopUnitAt = 7;
constexpr std::size_t kRouteCountTextAt = 14;
constexpr std::size_t kHopCountAt = 15;
constexpr std::size_t kRouteStationsAt = 16;

// Yields -1 both past the end of the text and for a non-digit, so callers can tell "no digit" from
// 0.
int digit(std::string_view text, std::size_t at) {
  return at < text.size() && text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1;
}

// Only upper-case hex letters count; 'a' to 'f' give -1, like any other character.
int hex_digit(std::string_view text, std::size_t at) {
  if (at >= text.size()) return -1;
  const char c = text[at];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The two-digit decimal number at `at`; what is not a digit counts as 0.
std::uint8_t two_digits(std::string_view text, std::size_t at) {
  // "12" gives 12, "3X" gives 30, and a text that ends at `at` gives 0.
  return static_cast<std::uint8_t>(std::max(digit(text, at), 0) * 10 +
                                   std::max(digit(text, at + 1), 0));
}

}  // namespace

std::string ether_frame_header(const HeaderRoute& route, std::size_t payload_length) {
  std::string header(kEtherFixedHeaderSize, '\0');
  header[0] = static_cast<char>(kEtherHeaderMark);
  // Only the low 16 bits of the length are written: 300 becomes 0x2C then 0x01.
  header[kLengthAt] = static_cast<char>(payload_length & 0xFF);
  header[kLengthAt + 1] = static_cast<char>((payload_length >> 8) & 0xFF);
  header[4] = static_cast<char>(route.variant ? kVariantForm4 : kPlainForm);
  header[6] = static_cast<char>(route.variant ? kVariantForm6 : kPlainForm);
  const auto station = [](int value) { return static_cast<char>(value & 0xFF); };
  const std::string_view text = route.link_text;
  // With no link text B stays 0 and the station part is just destination and source, 12 bytes in
  // all.
  if (text.empty()) {
    header += station(route.destination);
    header += station(route.source);
    return header;
  }
  // The start is clamped to the text's size so that substr on a text shorter than 4 characters
  // gives an empty view instead of throwing.
  if (text.substr(std::min(text.size(), kLinkCommandAt), kOneHopCommand.size()) ==
      kOneHopCommand) {
    header[kRouteCountAt] = header[kRouteCountAgainAt] = 1;
    header += station(route.destination);
    header += station(route.request_station);
    header += station(route.source);
    // A character 7 of '7' appends 7 and one of 'B' appends 11; any other character leaves the
    // header at 13 bytes.
    if (const int unit = hex_digit(text, kOneHopUnitAt); unit >= 0) header += station(unit);
    return header;
  }
  // The hop count N read below is the second digit of this same two-digit B, so text "03" at 14-15
  // gives B = 3 and N = 3.
  const std::uint8_t count = two_digits(text, kRouteCountTextAt);
  header[kRouteCountAt] = header[kRouteCountAgainAt] = static_cast<char>(count);
  const int hops = std::max(digit(text, kHopCountAt), 0);
  // N = 0 leaves a 10-byte header with only the count set.
  if (hops == 0) return header;
  // The first N stations come from characters 16-17, 18-19, and so on, two per number.
  for (int i = 0; i < hops; ++i) header += static_cast<char>(two_digits(text, kRouteStationsAt + 2 * i));
  header += station(route.request_station);
  header += station(route.source);
  // Indexes N to 2N-1 continue where the first run stopped: with N = 2, characters 20-23.
  for (int i = hops; i < 2 * hops; ++i) {
    header += static_cast<char>(two_digits(text, kRouteStationsAt + 2 * i));
  }
  return header;
}

void EtherDeframer::reset() {
  header_.clear();
  header_size_ = 0;
  payload_left_ = 0;
}

// A false return leaves the state reset, so the next byte must again be the 0x10 mark.
bool EtherDeframer::feed(std::string_view bytes, std::string& payload) {
  while (!bytes.empty()) {
    // The remaining payload of a frame is copied through in one piece before any byte is taken as
    // header again.
    if (payload_left_ > 0) {
      const std::size_t take = std::min(payload_left_, bytes.size());
      payload.append(bytes.substr(0, take));
      payload_left_ -= take;
      bytes.remove_prefix(take);
      continue;
    }
    // The header is built one byte at a time, so a header split across any number of reads is
    // joined before it is checked.
    header_ += bytes.front();
    bytes.remove_prefix(1);
    const std::size_t got = header_.size();
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(header_[at]); };
    // The mark and the zero in byte 1 are checked as soon as each arrives, so a stream that is out
    // of step fails on its first wrong byte.
    if ((got == 1 && byte(0) != kEtherHeaderMark) || (got == 2 && byte(1) != 0)) {
      reset();
      return false;
    }
    if (got == kEtherFixedHeaderSize) {
      const std::size_t length = byte(kLengthAt) | std::size_t{byte(kLengthAt + 1)} << 8;
      if (length == 0 || length > kEtherPayloadLimit) {
        reset();
        return false;
      }
      // A reply header is 12 + 2 x B bytes with B from byte 9: B = 0 gives 12, and B = 2 gives 16.
      header_size_ = kEtherFixedHeaderSize + kReplyStationPart + 2 * std::size_t{byte(kRouteCountAgainAt)};
    }
    // Once the whole header is in, its bytes are dropped and only the payload length is kept to
    // count the payload down.
    if (header_size_ != 0 && got == header_size_) {
      payload_left_ = byte(kLengthAt) | std::size_t{byte(kLengthAt + 1)} << 8;
      header_.clear();
      header_size_ = 0;
    }
  }
  return true;
}

// Results not listed, including kOk, pass through unchanged.
int ether_code(int result) {
  using namespace plclink;
  switch (result) {
    case kErrWriteFailed: return kErrEtherSend;
    case kErrReadFailed:
    case kErrReplyTooLong: return kErrEtherReceive;
    case kErrNoReply:
    case kErrReplyCut: return kErrEtherNoReply;
    case kErrCheckCode: return kErrEtherCheckCode;
    default: return result;
  }
}

}  // namespace commmanager
