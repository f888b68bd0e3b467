/*
 * Parses and builds text frames made of a start character, a two-character station, a body, two
 * check digits, an optional continue mark and a CR. parse_frame rejects malformed frames but
 * reports a frame too short for check digits as unreadable. build_frame computes the check code
 * over the start, station and content.
 */
#include "plcsim/frame.h"

#include <cstdio>

#include "plcsim/check_code.h"
#include "plcsim/protocol_codes.h"

namespace plcsim {

std::optional<ReceivedFrame> parse_frame(std::string_view frame) {
  if (frame.size() < 4 || (frame[0] != kStartNormal && frame[0] != kStartLong) ||
      frame.back() != kCr) {
    return std::nullopt;
  }
  ReceivedFrame parsed;
  parsed.start = frame[0];
  parsed.station = std::string(frame.substr(1, 2));
  if (parsed.station.find(kCr) != std::string::npos) return std::nullopt;

  std::string_view rest = frame.substr(3, frame.size() - 4);  // after the station, before CR
  parsed.continued = !rest.empty() && rest.back() == kContinueMark;
  if (parsed.continued) rest.remove_suffix(1);
  // Too short for check digits: returned unreadable, with no body and no check.
  if (rest.size() < 2) {
    parsed.readable = false;
    return parsed;
  }
  std::string_view digits = rest.substr(rest.size() - 2);
  parsed.body = std::string(rest.substr(0, rest.size() - 2));
  // The check covers the start, station and body only, as in build_frame, and never the continue
  // mark.
  std::string_view covered = frame.substr(0, 3 + parsed.body.size());
  parsed.check_ok = check_code_matches(covered, digits);
  return parsed;
}

std::string build_frame(char start, std::string_view station, std::string_view content,
                        bool continued) {
  std::string text;
  text.reserve(station.size() + content.size() + 6);
  text += start;
  text += station;
  text += content;
  text += format_check_code(check_code(text));
  if (continued) text += kContinueMark;
  text += kCr;
  return text;
}

std::optional<int> station_number(std::string_view station) {
  if (station.size() != 2) return std::nullopt;
  int value = 0;
  // Only two decimal digits pass; "0A" fails.
  for (char c : station) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string station_text(int station) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", station);
  return text;
}

}  // namespace plcsim
