// The registry stand-in's file as its readers take it: any bytes must read
// as values or as nothing.
#include "fuzz_input.h"
#include "registry_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::string_view key = in.text(64);
  const std::string_view name = in.text(32);
  const platform::registry::Reader reader(in.rest());
  (void)reader.get_string(key, name);
  (void)reader.get_dword(key, name);
  (void)reader.key_exists(key);
  for (const std::string& value : reader.value_names(key)) {
    (void)reader.get_string(key, value);
    (void)reader.get_dword(key, value);
  }
  for (const std::string& child : reader.subkey_names(key)) {
    const std::string below = std::string(key) + "\\" + child;
    (void)reader.value_names(below);
    (void)reader.subkey_names(below);
  }
  // Escaping is the writers' half: it must read back as it went in.
  const std::string escaped = platform::registry::escape(name, platform::registry::Part::data);
  if (platform::registry::unescape(escaped) != name) __builtin_trap();
  return 0;
}
