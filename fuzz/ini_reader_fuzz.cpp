// INI files as the suite reads them (settings, locations, tasks): any bytes
// must load, answer every query and render back to the same bytes.
#include <cstdlib>

#include "fuzz_input.h"
#include "ini_document.h"
#include "platform/profile.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::string_view section = in.text(32);
  const std::string_view key = in.text(32);
  const std::uint8_t max_chars = in.byte();
  const std::string_view bytes = in.rest();

  const platform::ini::Document document(bytes);
  // Reading must not change the file: what is rendered is what was read.
  if (document.render() != bytes) std::abort();
  (void)document.raw_value(section, key);
  (void)document.has_section(section);
  for (const std::string& name : document.section_names_as_written()) {
    for (const std::string& k : document.key_names_as_written(name)) {
      if (!document.raw_value(name, k)) std::abort();  // a key listed is a key read
    }
  }
  for (const std::string& name : document.section_names()) {
    (void)document.section_lines(name);
    for (const std::string& k : document.key_names(name)) {
      const auto raw = document.raw_value(name, k);
      if (raw) (void)platform::ini::unquote(*raw);
    }
  }

  const auto snapshot = platform::profile::Snapshot::parse(bytes);
  (void)snapshot.read_value(section, key);
  (void)snapshot.get_string(section, key, "fallback", max_chars);
  (void)snapshot.get_int(section, key, -1);

  // A value a writer accepts must read back as written (blanks around it
  // aside), whatever the file held before.
  platform::ini::Document changed(bytes);
  const std::string_view value = key.substr(key.size() / 2);
  if (!section.empty() && !key.empty() && platform::ini::check_section_name(section) &&
      platform::ini::check_key_name(key) && platform::ini::check_value(value)) {
    changed.set_value(section, key, value);
    const platform::ini::Document reread(changed.render());
    const auto back = reread.raw_value(section, key);
    if (!back || *back != platform::trim(value)) std::abort();
  }
  return 0;
}
