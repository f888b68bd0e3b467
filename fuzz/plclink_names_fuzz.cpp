// Texts that callers and files hand to plclink: device names typed by
// users (checked against the PLC capability table) and the routing texts
// of link configuration frames.
#include <cstdlib>
#include <cstring>

#include "devices/device_names.h"
#include "fuzz_input.h"
#include "records/routing_text.h"

using namespace plclink;

namespace {

PlcInfoEntry entry_of(fuzz::Input& in, bool& any_bounds) {
  PlcInfoEntry entry{};
  entry.code = in.byte();
  // The record is packed: its fields are set one by one, never through a
  // reference.
  any_bounds = in.flag();
  for (int i = 0; i < kBoundCount; ++i) {
    // Either any bounds, or a model that has every area with the bounds
    // small models use.
    entry.device_max[i] = any_bounds ? in.take<std::int32_t>() : 9999;
  }
  return entry;
}

void device_names(fuzz::Input& in) {
  bool any_bounds = false;
  const PlcInfoEntry entry = entry_of(in, any_bounds);
  // A table of any bounds may contradict itself (an area's top below the
  // top of its special part); only a sound table promises that a name that
  // parses also formats.
  const bool round_trip = !any_bounds;
  const std::string_view name = in.text_until('\0');
  (void)parse_decimal_number(name);
  (void)parse_contact_number(name);

  std::int16_t kind = 0;
  std::int16_t number = 0;
  if (parse_bit_device(entry, name, kind, number) == 0) {
    // A name the model has is one it can also write.
    DeviceText text;
    if (format_bit_device(entry, kind, number, text) != 0 && round_trip) std::abort();
  }
  std::string word(name);  // NUL-terminated and writable, as callers pass it
  std::int16_t word_kind = 0;
  std::int32_t word_number = 0;
  if (parse_word_device(entry, word.data(), word_kind, word_number) == 0) {
    DeviceText text;
    if (format_word_device(entry, word_kind, word_number, text) != 0 && round_trip) std::abort();
  }
  DeviceText text;
  const int any_kind = in.take<std::int16_t>();
  const int any_number = in.take<std::int32_t>();
  (void)format_bit_device(entry, any_kind, any_number, text);
  (void)format_word_device(entry, any_kind, any_number, text);
  (void)device_frame_name(any_kind, any_number, in.take<std::int8_t>(), in.flag(), text);
  (void)area_letter(any_kind);
  (void)port_name(any_kind);
}

void routing_texts(fuzz::Input& in) {
  const std::string_view task = in.text();
  const std::string_view manager = in.rest();
  (void)routing_text_clears_route(task);
  (void)routing_text_of_frame(task);
  (void)analyse_frame_command(task);
  const PendingRoute route = pending_route(task, manager);
  if (route.send) (void)analyse_frame_command(route.frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  if (in.flag()) {
    device_names(in);
  } else {
    routing_texts(in);
  }
  return 0;
}
