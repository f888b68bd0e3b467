/*
 * Turns chosen fields of an OpenRecord into "name=value|name=value" text, and strips an
 * expectation of that shape down to its names, so that describe(record, names_of(expected)) yields
 * text in the same field order as `expected` and can be compared with it as one string. A static
 * table maps each accepted name to a lambda that reads and formats one field. Both exported
 * functions walk their '|'-separated input with for_each_part, in the order given.
 */
#include "record_text.h"

#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>

namespace plclink_test {
namespace {

using plclink::OpenRecord;
using Field = std::function<std::string(const OpenRecord&)>;

// Takes the bytes up to the first NUL, or all `size` bytes when the area has none, so a name or
// number that fills its field unterminated is never read past the field.
std::string text(const char* area, std::size_t size) {
  return std::string(area, ::strnlen(area, size));
}

// Widens every field to long long before to_string, so a one-byte field prints as digits rather
// than as a character, and both signed and unsigned 16-bit values keep their value.
template <typename T>
std::string number(T value) {
  return std::to_string(static_cast<long long>(value));
}

// The table is built once, on the first call; std::less<> lets find() look up a string_view name
// without first building a std::string.
const std::map<std::string, Field, std::less<>>& fields() {
  static const std::map<std::string, Field, std::less<>> table = {
      {"kind", [](const OpenRecord& r) { return number(r.port_kind); }},
      {"port", [](const OpenRecord& r) { return number(r.port_number); }},
      {"timeout", [](const OpenRecord& r) { return number(r.timeout); }},
      {"w1", [](const OpenRecord& r) { return number(r.line_word1); }},
      {"w2", [](const OpenRecord& r) { return number(r.line_word2); }},
      {"w3", [](const OpenRecord& r) { return number(r.line_word3); }},
      {"w4", [](const OpenRecord& r) { return number(r.line_word4); }},
      {"text1", [](const OpenRecord& r) { return text(r.text1, sizeof r.text1); }},
      {"text2", [](const OpenRecord& r) { return text(r.text2, sizeof r.text2); }},
      {"unit_word", [](const OpenRecord& r) { return number(r.unit_word); }},
      {"unit_name", [](const OpenRecord& r) { return text(r.unit_name, sizeof r.unit_name); }},
      {"modem_timeout", [](const OpenRecord& r) { return number(r.modem_timeout); }},
      {"auto", [](const OpenRecord& r) { return number(r.auto_entry); }},
      {"dial_mode", [](const OpenRecord& r) { return number(r.dial_mode); }},
      {"pause", [](const OpenRecord& r) { return number(r.station_pause); }},
      {"thread_flag", [](const OpenRecord& r) { return number(r.ether_thread); }},
      {"prefix", [](const OpenRecord& r) { return text(r.dial_prefix, sizeof r.dial_prefix); }},
      {"rts", [](const OpenRecord& r) { return number(r.rts_control); }},
      {"use_qornet", [](const OpenRecord& r) { return number(r.use_qornet); }},
      {"contime", [](const OpenRecord& r) { return number(r.connect_time); }},
      {"ip_auto", [](const OpenRecord& r) { return number(r.ip_auto); }},
      {"thread", [](const OpenRecord& r) { return number(r.thread_count); }},
      {"route", [](const OpenRecord& r) { return number(r.route_kind); }},
      {"r_route", [](const OpenRecord& r) { return number(r.routing_route); }},
      {"r_unit", [](const OpenRecord& r) { return number(r.routing_unit); }},
      {"d_route", [](const OpenRecord& r) { return number(r.dest_route); }},
      {"d_unit", [](const OpenRecord& r) { return number(r.dest_unit); }},
  };
  return table;
}

// Calls `each` for every part in order: "a||b" gives "a", "" and "b". An empty list calls nothing,
// and a trailing bar adds no empty part, because the loop ends once the remainder is empty.
template <typename Each>
void for_each_part(std::string_view list, Each each) {
  while (!list.empty()) {
    const std::size_t bar = list.find('|');
    each(list.substr(0, bar));
    // Without a bar the whole remainder was the last part; remove_prefix(npos + 1) must not be
    // reached.
    if (bar == std::string_view::npos) break;
    list.remove_prefix(bar + 1);
  }
}

}  // namespace

// Example: port_kind 1 and port_number 3 with names "kind|port" give "kind=1|port=3". Empty names
// give "".
std::string describe(const OpenRecord& record, std::string_view names) {
  std::string out;
  for_each_part(names, [&](std::string_view name) {
    const auto field = fields().find(name);
    // An empty part, as in "kind||port", also throws here, because "" is not a key of the table.
    if (field == fields().end()) throw std::invalid_argument("no field " + std::string(name));
    if (!out.empty()) out += '|';
    out += std::string(name) + "=" + field->second(record);
  });
  return out;
}

// A part without '=' is kept whole, since find returns npos and substr then takes all of it;
// "kind=1|port=3" gives "kind|port".
std::string names_of(std::string_view expected) {
  std::string out;
  for_each_part(expected, [&](std::string_view part) {
    if (!out.empty()) out += '|';
    out += std::string(part.substr(0, part.find('=')));
  });
  return out;
}

}  // namespace plclink_test
