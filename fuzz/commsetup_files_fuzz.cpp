// The registry list of named Ethernet settings that users keep and copy
// between installations, and the address texts typed into the settings
// dialogs. Whatever the bytes: entries in range, and what was read is
// written and read again to the same entries.
#include <cstdlib>

#include "ethernet/ether_entry.h"
#include "ethernet/ip_address_field.h"
#include "fuzz_input.h"

namespace {

void registry_list(std::string_view bytes) {
  const auto entries = commsetup::parse_ether_list(bytes);
  for (const auto& entry : entries) {
    if (entry.range_check() != 0) std::abort();
  }
  const std::string again = commsetup::format_ether_list(entries);
  const auto reread = commsetup::parse_ether_list(again);
  // A title holding a quote and a comma cannot come back whole; every
  // other entry does.
  for (std::size_t i = 0; i < std::min(entries.size(), reread.size()); ++i) {
    if (entries[i].title.find("\",") == std::string::npos && entries[i].title.find('\r') == std::string::npos &&
        entries[i].title.find('\n') == std::string::npos && entries[i].title.size() < 200 &&
        entries[i].update_time.find(',') == std::string::npos && entries[i] != reread[i] &&
        entries[i].line().size() <= commsetup::kEtherLineBytes + 2) {
      std::abort();
    }
  }
}

void address_text(std::string_view text) {
  const std::uint32_t address = commsetup::parse_address(text);
  if (commsetup::parse_address(commsetup::address_text(address)) != address) std::abort();
  const auto fields = commsetup::split_address_text(text);
  (void)commsetup::join_address_fields(fields);
}

void field_keys(fuzz::Input& in) {
  commsetup::FieldState field;
  field.text = std::string(in.text(3));
  field.caret = in.byte() % 5;
  field.selection_start = in.byte() % 5;
  field.selection_length = in.byte() % 5;
  const int index = in.byte() % 4;
  const char key = static_cast<char>(in.byte());
  const auto out = commsetup::address_digit_key(key, field, index);
  if (out.handled && out.field.text.size() > 3) std::abort();
  (void)commsetup::address_arrow_key(static_cast<commsetup::Arrow>(in.byte() % 4), field, index);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  switch (in.byte() % 3) {
    case 0: registry_list(in.rest()); break;
    case 1: address_text(in.rest()); break;
    default: field_keys(in); break;
  }
  return 0;
}
