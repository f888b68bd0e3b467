// Texts the data-collection programs take from users and files: device
// addresses typed into settings ("R12F", "DT100", "V3", unit numbers) and
// the lines of their message files.
#include <cstdlib>
#include <sstream>
#include <string>

#include "commonlib/device_address.h"
#include "device_address.h"
#include "fuzz_input.h"
#include "message_files.h"

namespace {

void device_addresses(std::string_view text) {
  using namespace commonlib;
  (void)parse_decimal16(text);
  (void)parse_relay(text);
  std::string out;
  const auto bit = parse_bit_device(text);
  if (bit.result == kOk && bit.kind && bit.number) {
    // An address that reads is one that writes.
    if (format_bit_device(*bit.kind, *bit.number, out) != kOk) std::abort();
  }
  const auto relay = parse_event_relay(text);
  if (relay.result == kOk && relay.kind && relay.number) {
    (void)format_event_relay(*relay.kind, static_cast<std::int16_t>(*relay.number), out);
  }
  const auto word = parse_event_word(text);
  if (word.result == kOk && word.kind && word.number) {
    if (format_event_word(*word.kind, *word.number, out) != kOk) std::abort();
  }
  const auto unit = parse_unit(text);
  if (unit.result == kOk) (void)format_unit(unit.unit, out);

  // The flat functions take the caller's NUL-terminated text.
  const std::string c_text(text);
  std::int16_t kind = 0;
  std::int32_t number = 0;
  std::int16_t short_number = 0;
  (void)commonlib_K_get_num10(c_text.c_str());
  (void)commonlib_K_get_num16(c_text.c_str());
  (void)commonlib_K_Get_Device(c_text.c_str(), &kind, &number);
  (void)commonlib_K_Get_Fmr(c_text.c_str(), &kind, &number);
  (void)commonlib_K_Get_Fmr_Wrd(c_text.c_str(), &kind, &short_number);
  (void)commonlib_K_Get_Unit(c_text.c_str(), &short_number);
  (void)commonlib_W_spGetBitDev(c_text.c_str(), &kind, &number);
}

void message_file(int line, std::string_view file) {
  std::istringstream in{std::string(file)};
  const std::string text = commonlib::read_message_line(in, line);
  if (text.size() > 95) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  if (choice & 1) {
    message_file(choice >> 1, in.rest());
  } else {
    device_addresses(in.text_until('\0'));
  }
  return 0;
}
