// convtool's readers of old settings-file layouts, its version heads and
// its command line. The conversion steps only act on files of exact
// sizes, so the input's bytes are repeated to the size the second byte
// picks: every layout is reached with arbitrary contents.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

constexpr std::size_t kLargest = *std::max_element(kSizes.begin(), kSizes.end());

// The file a step reads, made in one buffer kept between inputs: a fresh
// buffer of up to 2.4 MB an input was most of the target's time. The
// bytes past the file are poisoned, so that a step reading beyond its
// file is caught as in a buffer of the file's own size. Doubled run by
// run rather than byte by byte: a layout of 2.4 MB is some twenty copies,
// not as many steps as bytes.
std::string_view tiled(std::string_view bytes, std::size_t size) {
  if (size == 0) return bytes;
  static std::vector<char> buffer(kLargest);
  char* const at = buffer.data();
  ASAN_UNPOISON_MEMORY_REGION(at, buffer.size());
  std::size_t made = std::min(bytes.size(), size);
  std::copy_n(bytes.data(), made, at);
  if (made == 0) {
    at[0] = '\0';
    made = 1;
  }
  while (made < size) {
    const std::size_t n = std::min(made, size - made);
    std::copy_n(at, n, at + made);
    made += n;
  }
  ASAN_POISON_MEMORY_REGION(at + size, buffer.size() - size);
  return {at, size};
}

void check_step(Step step, std::string_view file) {
  // Each step builds its files in storage of its own, kept between inputs:
  // a file of 15 to 20 MB made anew for each input was the rest of the
  // time. The store of a step of one output size is as large as its file.
  static std::array<std::string, 13> storage;
  std::string& kept = storage[static_cast<std::size_t>(step)];
  StepOutcome first = apply_step(step, file, std::move(kept));
  if (first.kind != StepOutcome::Kind::converted) {
    if (!first.bytes.empty()) std::abort();
    kept = std::move(first.bytes);
    return;
  }
  // A converted file is past its step: running it again changes nothing.
  const StepOutcome again = apply_step(step, first.bytes);
  if (again.kind == StepOutcome::Kind::unknown_layout) std::abort();
  if (again.kind == StepOutcome::Kind::converted && step != Step::mark_empty_values) std::abort();
  if (first.bytes.size() < file.size()) std::abort();
  kept = std::move(first.bytes);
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
