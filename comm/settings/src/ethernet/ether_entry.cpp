/*
 * Converts between the list file's text and CEtherDataObj entries. parse_ether_list splits the
 * bytes at LF, drops a trailing CR and passes each line to parse_ether_line. That function reads
 * the quoted title and nine fields with read_number, then put_back_defaults replaces values out of
 * range. line and format_ether_list write the same layout back. Addresses are kept as a uint32
 * with the first octet in the lowest byte, and pass through parse_address and address_text.
 */
#include "ethernet/ether_entry.h"

#include <algorithm>
#include <climits>

namespace commsetup {
namespace {

// Only the first three characters of an octet are read, so "1234" gives 123.
constexpr std::size_t kOctetChars = 3;
constexpr int kFieldsAfterTitle = 9;

bool blank(char c) { return c == ' ' || c == '\t'; }

// As the C library's atoi reads a number, without its undefined overflow:
// blanks, a sign, digits; no digits give 0.
long long read_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (blank(text[i]) || text[i] == '\n' || text[i] == '\r' || text[i] == '\v' ||
                             text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The value stops growing at INT_MAX + 1, so long input can't overflow; examples:
    // "-2147483648" gives INT_MIN, and "99999999999" gives INT_MAX.
    value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  value = negative ? -value : value;
  return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

// The update time up to its seconds: two places past the second colon
// after the second slash; without that colon, its first two characters.
std::string cut_update_time(std::string_view text) {
  // Skips up to two slashes; a missing slash leaves the search where it is, and anything past two
  // characters after the second colon is cut.
  std::size_t from = 0;
  for (int i = 0; i < 2; ++i) {
    const std::size_t slash = text.find('/', from);
    if (slash != std::string_view::npos) from = slash + 1;
  }
  std::size_t colon = std::string_view::npos;
  for (int i = 0; i < 2; ++i) {
    colon = text.find(':', from);
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  if (colon == std::string_view::npos) return std::string(text.substr(0, 2));
  return std::string(text.substr(0, colon + 3));
}

}  // namespace

std::uint32_t parse_address(std::string_view text) {
  std::uint32_t octets[4] = {0, 0, 0, 0};
  int count = 0;
  std::size_t start = 0;
  if (!text.empty()) {
    while (count < 4) {
      const std::size_t dot = text.find('.', start);
      std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
      octets[count++] = static_cast<std::uint32_t>(read_number(part.substr(0, kOctetChars))) & 0xFFu;
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    for (int i = count; i < 4; ++i) octets[i] = octets[count - 1];
  }
  return octets[0] | octets[1] << 8 | octets[2] << 16 | octets[3] << 24;
}

std::string address_text(std::uint32_t address) {
  // The lowest byte is written first, the reverse of parse_address's packing.
  return std::to_string(address & 0xFF) + "." + std::to_string(address >> 8 & 0xFF) + "." +
         std::to_string(address >> 16 & 0xFF) + "." + std::to_string(address >> 24 & 0xFF);
}

std::string update_time_text(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  // strftime returns 0 when the text does not fit, which gives an empty string.
  const std::size_t n = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return std::string(text, n);
}

std::uint32_t CEtherDataObj::range_check() const {
  // Each failing field sets its own bit; 0 means every field is in range.
  std::uint32_t bits = 0;
  if (!own_port_valid(own_port)) bits |= kEntryBadOwnPort;
  if (!station_valid(own_station)) bits |= kEntryBadOwnStation;
  if (!dest_port_valid(dest_port)) bits |= kEntryBadDestPort;
  if (!station_valid(dest_station)) bits |= kEntryBadDestStation;
  if (!ether_timeout_valid(timeout)) bits |= kEntryBadTimeout;
  if (!connect_timeout_valid(connect_timeout)) bits |= kEntryBadConnectTimeout;
  return bits;
}

void CEtherDataObj::put_back_defaults() {
  // Only the fields whose bit is set are changed.
  const std::uint32_t bits = range_check();
  if (bits & kEntryBadOwnPort) own_port = kDefaultOwnPort;
  if (bits & kEntryBadOwnStation) own_station = kDefaultOwnStation;
  if (bits & kEntryBadDestPort) dest_port = kDefaultDestPort;
  if (bits & kEntryBadDestStation) dest_station = kDefaultDestStation;
  if (bits & kEntryBadTimeout) timeout = kDefaultEtherTimeout;
  if (bits & kEntryBadConnectTimeout) connect_timeout = kDefaultConnectTimeout;
}

std::string CEtherDataObj::line() const {
  // The title is the only quoted field; update_time is written as stored.
  std::string out = "\"" + title + "\",";
  out += std::to_string(own_port) + "," + std::to_string(own_station) + "," + dest_address_text() + ",";
  out += std::to_string(dest_port) + "," + std::to_string(dest_station) + "," + std::to_string(timeout) + ",";
  out += update_time + "," + (unit != 0 ? "1" : "0") + "," + std::to_string(connect_timeout) + "\r\n";
  return out;
}

bool parse_ether_line(std::string_view line, CEtherDataObj& entry) {
  // The line is cut to 259 bytes before any search.
  line = line.substr(0, kEtherLineBytes);
  // After the reset, a field that is missing reads as empty, gives 0, and then takes its default,
  // except unit, which stays 0.
  entry = CEtherDataObj{};
  std::string_view fields[kFieldsAfterTitle];
  const std::size_t open = line.find('"');
  if (open != std::string_view::npos) {
    std::size_t close = std::string_view::npos;
    // The title ends at the first quote followed by a comma; a CR met before that ends the list.
    for (std::size_t i = open + 1; i < line.size(); ++i) {
      if (line[i] == '\r') return false;
      if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == ',') {
        close = i;
        break;
      }
    }
    // Without a closing quote, all fields stay empty and the entry is made of defaults.
    if (close != std::string_view::npos) {
      entry.title = std::string(line.substr(open + 1, close - open - 1));
      std::string_view rest = line.substr(close + 2);
      while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
      // Blanks are trimmed only before the first field and after the last one.
      for (int f = 0; f < kFieldsAfterTitle && !rest.empty(); ++f) {
        const std::size_t comma = rest.find(',');
        fields[f] = rest.substr(0, comma);
        if (comma == std::string_view::npos) {
          while (!fields[f].empty() && blank(fields[f].back())) fields[f].remove_suffix(1);
          rest = {};
        } else {
          rest.remove_prefix(comma + 1);
        }
      }
    }
  }
  // The casts truncate before the range check: "-1" becomes 4294967295, which is invalid and gives
  // 0, and a station of "320" becomes 64.
  entry.own_port = static_cast<std::uint32_t>(read_number(fields[0]));
  entry.own_station = static_cast<std::uint8_t>(read_number(fields[1]));
  entry.set_dest_address(fields[2]);
  entry.dest_port = static_cast<std::uint32_t>(read_number(fields[3]));
  entry.dest_station = static_cast<std::uint8_t>(read_number(fields[4]));
  entry.timeout = static_cast<std::uint16_t>(read_number(fields[5]));
  entry.update_time = cut_update_time(fields[6]);
  // Any nonzero value counts as through the unit.
  entry.unit = read_number(fields[7]) != 0 ? 1 : 0;
  entry.connect_timeout = static_cast<std::uint16_t>(read_number(fields[8]));
  entry.put_back_defaults();
  return true;
}

std::vector<CEtherDataObj> parse_ether_list(std::string_view bytes) {
  std::vector<CEtherDataObj> entries;
  // Reading stops at the first empty or rejected line, and the lines after it are ignored; a last
  // line without LF is still read.
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // the line end is CR LF
    if (line.empty()) break;
    CEtherDataObj entry;
    if (!parse_ether_line(line, entry)) break;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string format_ether_list(const std::vector<CEtherDataObj>& entries) {
  std::string out;
  // Each line carries its own CR LF; an empty vector gives an empty string.
  for (const CEtherDataObj& entry : entries) out += entry.line();
  return out;
}

}  // namespace commsetup
