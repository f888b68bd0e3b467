// What the PC side does with frames, written out independently of the
// simulator so that the tests check the simulator against it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace plcsim_test {

inline unsigned xor_of(std::string_view text) {
  unsigned code = 0;
  for (char c : text) code ^= static_cast<unsigned char>(c);
  return code;
}

// The PC frames a text: check code, and a trailing "&" moved behind it, then CR.
inline std::string pc_frame(std::string_view text) {
  bool more = !text.empty() && text.back() == '&';
  std::string covered(more ? text.substr(0, text.size() - 1) : text);
  char code[3];
  std::snprintf(code, sizeof code, "%02X", xor_of(covered));
  return covered + code + (more ? "&" : "") + "\r";
}

// The PC's test of a reply's check code: upper-case digits or "**" only.
inline bool pc_accepts_check_code(std::string_view reply) {
  if (reply.size() < 6 || reply.back() != '\r') return false;
  bool more = reply[reply.size() - 2] == '&';
  std::size_t at = reply.size() - (more ? 4 : 3);
  std::string_view digits = reply.substr(at, 2);
  if (digits == "**") return true;
  unsigned value = 0;
  for (char c : digits) {
    if (c >= '0' && c <= '9') value = value * 16 + static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F') value = value * 16 + static_cast<unsigned>(c - 'A' + 10);
    else return false;
  }
  return value == xor_of(reply.substr(0, at));
}

// What the PC stores of a reply: from its fourth character on.
inline std::string stored(std::string_view reply) {
  return reply.size() > 3 ? std::string(reply.substr(3)) : std::string();
}

// Data of a stored reply part: after "$" and the echo in a first part, from
// character 0 in a later part, up to the check code.
inline std::string part_data(std::string_view reply, std::size_t echo_length) {
  std::string s = stored(reply);
  bool more = s.size() >= 2 && s[s.size() - 2] == '&';
  std::size_t end = s.size() - (more ? 4 : 3);
  std::size_t begin = !s.empty() && s[0] == '$' ? 1 + echo_length : 0;
  return begin <= end ? s.substr(begin, end - begin) : std::string();
}

}  // namespace plcsim_test
