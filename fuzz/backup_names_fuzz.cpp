// The backup tool's file names: whatever bytes a file system holds, an
// entry line carries its path whole and the window is given UTF-8.
#include <cstdlib>
#include <string>

#include "entry_list.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::string folder(input.text());
  const std::string name(input.rest());
  const std::string line = backuptool::entry_line(folder, name);
  if (line.size() < backuptool::kNameColumn) std::abort();
  const std::string path = backuptool::entry_path(line);
  if (!path.ends_with(name) || !path.starts_with(folder)) std::abort();
  // Shown text is UTF-8: shown again, it stands as it is.
  for (const std::string& shown : {backuptool::display_entry_line(line), backuptool::display_path(path),
                                   backuptool::display_text(name)}) {
    if (backuptool::display_text(shown) != shown) std::abort();
  }
  return 0;
}
