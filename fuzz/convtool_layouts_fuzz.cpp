// convtool's readers of old settings-file layouts, its version heads and
// its command line. The conversion steps only act on files of exact
// sizes, so the input's bytes are repeated to the size the second byte
// picks: every layout is reached with arbitrary contents.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "fuzz_input.h"
#include "layouts/command_line.h"
#include "layouts/conversions.h"
#include "layouts/versions.h"

namespace {

using namespace convtool;
using namespace convtool::sizes;

constexpr std::array<std::size_t, 12> kSizes{
    0,  // the bytes as they come
    kMessageOldestFile, kMessageOldFile, kStationOldestFile, kStationOldestFile - kStationOldestEntry,
    kStationOldFile, kModemOldFile, kRelayOldFile, 10 + 100 * kFileMasterEntry, 10 + 1999 * 110,
    kStationFile, kModemFile,
};

// Doubled run by run rather than byte by byte: a layout of 663 KB is some
// twenty copies, not as many steps as bytes.
std::string tiled(std::string_view bytes, std::size_t size) {
  if (size == 0) return std::string(bytes);
  if (bytes.empty()) return std::string(size, '\0');
  std::string out(bytes.substr(0, size));
  out.reserve(size);
  while (out.size() < size) out.append(out, 0, std::min(out.size(), size - out.size()));
  return out;
}

void check_step(Step step, const std::string& file) {
  const StepOutcome first = apply_step(step, file);
  if (first.kind != StepOutcome::Kind::converted) {
    if (!first.bytes.empty()) std::abort();
    return;
  }
  // A converted file is past its step: running it again changes nothing.
  const StepOutcome again = apply_step(step, first.bytes);
  if (again.kind == StepOutcome::Kind::unknown_layout) std::abort();
  if (again.kind == StepOutcome::Kind::converted && step != Step::mark_empty_values) std::abort();
  if (first.bytes.size() < file.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t selector = input.byte();
  if (selector < 13) {
    const std::size_t layout = kSizes[input.byte() % kSizes.size()];
    check_step(static_cast<Step>(selector), tiled(input.rest(), layout));
  } else if (selector == 13) {
    const std::optional<int> found = version_class(input.rest());
    if (found && (*found < kClassCurrent || *found > kClassNewest)) std::abort();
  } else if (selector == 14) {
    std::vector<std::string> words;
    while (!input.empty()) words.emplace_back(input.text());
    const std::optional<std::string> folder = data_folder_text(words);
    if (folder) {
      if (folder->size() > kFolderChars + 1 || folder->find('"') != std::string::npos) std::abort();
      if (!folder->empty() && folder->back() != '/') std::abort();
    }
    const CommandLine line = read_command_line(words);
    if (line.kind == CommandLine::Kind::convert && (!folder || line.folder != *folder)) std::abort();
    if (line.kind != CommandLine::Kind::convert && !line.folder.empty()) std::abort();
  } else {
    static const char* const kNames[] = {"W_WRDMSG.PLC", "W_RELAY.PLC", "W_PCUNIT.PLC", "W_ZEROR.PLC",
                                         "W_MAILDATA.PLC", "W_SOUND.PLC"};
    const char* name = kNames[input.byte() % 6];
    const std::string file(input.rest());
    const std::string out = stamped(name, file);
    if (out.size() != file.size()) std::abort();
    (void)in_current_layout(name, file);
  }
  return 0;
}
