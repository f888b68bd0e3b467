// One frame of the PLC text protocol as it travels on a line: start
// character, two station characters, the body, the check code, an optional
// "&" (more frames of the same exchange follow) and CR.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plcsim {

struct ReceivedFrame {
  char start = 0;
  std::string station;  // the two station characters as sent
  std::string body;     // between the station and the check code
  bool continued = false;
  bool readable = true;  // false: no room for a check code before the CR
  bool check_ok = false;
};

// Splits a frame (start character to CR inclusive). nullopt when not even the
// start character and the station can be found: such a frame cannot be
// answered, since an answer must name the station.
std::optional<ReceivedFrame> parse_frame(std::string_view frame);

// start + station + content + check code [+ "&"] + CR; the check code covers
// everything before it.
std::string build_frame(char start, std::string_view station, std::string_view content,
                        bool continued = false);

// Reads a station text: 1..99 for two decimal digits, nullopt otherwise
// ("EE" and "FF" are told apart by the caller).
std::optional<int> station_number(std::string_view station);

std::string station_text(int station);  // "%02d"

}  // namespace plcsim
