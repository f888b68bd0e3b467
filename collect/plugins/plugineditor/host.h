// What plugineditor does: loads lib<library>.so from the install folder,
// calls its registration entry <library>_W_ssRegist and says what it
// returned.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace plugineditor {

inline constexpr int kExitDone = 0;
inline constexpr int kExitNotLoaded = 1;
inline constexpr int kExitUsage = 2;

inline constexpr std::string_view kUsage =
    "usage: plugineditor <library> [number] [mode]\n"
    "  opens the plug-in editor lib<library>.so of the install folder\n"
    "  (filemaster, formulaop, netsetup, msgop); number 1 and mode 1 by default\n";

struct Call {
  std::string library;
  std::int16_t number = 1;
  std::int16_t mode = 1;
};

// The arguments "<library> [number] [mode]"; nullopt with a message when
// they are not that. A library name is letters, digits and "_" only, so
// that it names a file of the install folder and nothing else.
std::optional<Call> parse_arguments(const std::vector<std::string>& args, std::ostream& err);

// Loads the library and calls its entry (with no owner caption); prints
// the result as a number on `out`.
int run(const Call& call, std::ostream& out, std::ostream& err);

}  // namespace plugineditor
