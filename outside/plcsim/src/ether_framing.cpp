/*
 * Builds the binary headers that wrap text frames on an Ethernet link, and splits a byte stream
 * back into headed frames, plain frames and noise. Both header builders write a fixed header with
 * the mark byte, the value 3 at bytes 4 and 6, and the payload length little-endian in bytes 2 and
 * 3. A reply copies bytes 4 to 9 from the request and appends the request's station bytes
 * reversed. EtherCollector::feed keeps unconsumed bytes in buffer_ between calls and cuts out
 * whole pieces only, waiting when a piece may still be growing.
 */
#include "plcsim/ether_framing.h"

#include <algorithm>

#include "plcsim/protocol_codes.h"

namespace plcsim {

namespace {

bool is_start(char c) { return c == kStartNormal || c == kStartLong; }

void put_length(std::string& header, std::size_t length) {
  // Low byte first, so length 0x0123 gives 0x23 at byte 2 and 0x01 at byte 3; bits above 16 are
  // lost.
  header[2] = static_cast<char>(length & 0xFF);
  header[3] = static_cast<char>((length >> 8) & 0xFF);
}

}  // namespace

std::string ether_reply_header(std::string_view request_header, std::size_t payload_length) {
  std::string header(kEtherFixedHeader, '\0');
  header[0] = static_cast<char>(kEtherHeaderMark);
  header[4] = 3;
  header[6] = 3;
  // Only a full-length request supplies bytes 4 to 9; otherwise the defaults stay and byte 9 is
  // zero.
  if (request_header.size() >= kEtherFixedHeader) {
    std::copy_n(request_header.begin() + 4, 6, header.begin() + 4);
  }
  put_length(header, payload_length);
  // Read after the copy, so it is the request's byte 9, or zero without a full request.
  auto routes = static_cast<unsigned char>(header[9]);
  std::string stations(request_header.size() > kEtherFixedHeader
                           ? request_header.substr(kEtherFixedHeader)
                           : std::string_view());
  std::reverse(stations.begin(), stations.end());
  // The reversed bytes are padded with zeros or cut to 2 + 2 x routes; routes 1 gives four station
  // bytes.
  stations.resize(2 + 2 * static_cast<std::size_t>(routes), '\0');
  return header + stations;
}

std::string ether_request_header(unsigned destination, unsigned source, std::size_t payload_length) {
  std::string header(kEtherFixedHeader, '\0');
  header[0] = static_cast<char>(kEtherHeaderMark);
  header[4] = 3;
  header[6] = 3;
  put_length(header, payload_length);
  header += static_cast<char>(destination & 0xFF);
  header += static_cast<char>(source & 0xFF);
  return header;
}

std::vector<StreamPiece> EtherCollector::feed(std::string_view bytes) {
  std::vector<StreamPiece> pieces;
  buffer_.append(bytes);
  // Emits buffer_ up to `end` as one noise piece. Called with 1, it always drops the first byte,
  // even a start or mark, so the loop always advances.
  auto drop_noise = [&](std::size_t from) {
    // Noise runs to the next byte that can begin a message.
    std::size_t end = from;
    while (end < buffer_.size() && !is_start(buffer_[end]) &&
           static_cast<unsigned char>(buffer_[end]) != kEtherHeaderMark) {
      ++end;
    }
    pieces.push_back({false, {}, buffer_.substr(0, end)});
    buffer_.erase(0, end);
  };
  while (!buffer_.empty()) {
    if (is_start(buffer_[0])) {
      std::size_t cr = buffer_.find(kCr);
      if (cr == std::string::npos) {
        // A frame without CR waits for more bytes until the buffer passes kMaxPayload, then its
        // start byte is dropped.
        if (buffer_.size() > kMaxPayload) drop_noise(1);
        else break;
        continue;
      }
      // A start character before the CR begins a newer frame.
      std::size_t restart = buffer_.find_first_of("%<", 1);
      if (restart != std::string::npos && restart < cr) {
        drop_noise(restart);
        continue;
      }
      // The piece includes the CR.
      pieces.push_back({true, {}, buffer_.substr(0, cr + 1)});
      buffer_.erase(0, cr + 1);
      continue;
    }
    if (static_cast<unsigned char>(buffer_[0]) != kEtherHeaderMark) {
      drop_noise(1);
      continue;
    }
    // An incomplete fixed header waits for more bytes.
    if (buffer_.size() < kEtherFixedHeader) break;
    // Same byte order as put_length; the route count comes from byte 8.
    std::size_t length = static_cast<unsigned char>(buffer_[2]) |
                         static_cast<std::size_t>(static_cast<unsigned char>(buffer_[3])) << 8;
    std::size_t routes = static_cast<unsigned char>(buffer_[8]);
    if (length < 4 || length > kMaxPayload) {
      drop_noise(1);
      continue;
    }
    // Header lengths the PC can send: 12 without a route (10 when its route
    // text names no stations), 12 + 2 x B with B route stations, 13 or 14
    // for a routed unit.
    std::vector<std::size_t> candidates = {12 + 2 * routes, 10, 12, 13, 14};
    bool waiting = false;
    bool taken = false;
    // The first candidate h with a start character at byte h and a CR at byte h + length - 1 wins,
    // so the payload length counts the CR. For example routes 1, length 20: h = 14 needs 34 bytes.
    // A candidate the buffer cannot hold yet only sets `waiting`. The mark is dropped as noise
    // only when every candidate fits and none matches.
    for (std::size_t h : candidates) {
      std::size_t total = h + length;
      if (buffer_.size() < total) {
        waiting = true;
        continue;
      }
      if (is_start(buffer_[h]) && buffer_[total - 1] == kCr) {
        pieces.push_back({true, buffer_.substr(0, h), buffer_.substr(h, length)});
        buffer_.erase(0, total);
        taken = true;
        break;
      }
    }
    if (taken) continue;
    if (waiting) break;
    drop_noise(1);
  }
  return pieces;
}

}  // namespace plcsim
