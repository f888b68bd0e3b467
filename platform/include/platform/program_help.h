// How a program of the suite meets "--help" and options it does not know,
// first thing in main, before it opens a window or touches a file:
//
//   if (auto code = platform::answer_help(argc, argv, kHelp)) return *code;
//
// --help (and -h, unless the program gives -h a meaning of its own) prints
// the usage on standard output and ends with 0; an option word (one that
// begins with '-') that the program does not take prints the usage on
// standard error and ends with kExitUsage. Words without a leading '-' are
// the program's own to judge.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kExitUsage = 2;

struct ProgramHelp {
  std::string_view name;
  // "usage: NAME ..." and a few lines on what the program does.
  std::string_view usage;
  // The option words the program takes itself (nullptr: none).
  bool (*takes)(std::string_view word) = nullptr;
  // False where the program reads -h as something else.
  bool h_is_help = true;
  // A windowed program also takes the window system's own options
  // (-platform NAME, -style NAME, -reverse, ...), which it hands on.
  bool windowed = false;
};

// Any option word: for programs that judge their options themselves and
// need only --help answered here.
inline bool any_option(std::string_view) { return true; }

// A number given as an option word, "-69", and "--1" for a negative
// number: how the manager processes of the ports take their index, the
// language and the tool code.
inline bool number_switch(std::string_view word) {
  word.remove_prefix(word.starts_with("--") ? 2 : 1);
  return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// The window system's options, as "-name", "--name" or "-name=value".
inline bool window_system_option(std::string_view word) {
  word.remove_prefix(word.starts_with("--") ? 2 : 1);
  word = word.substr(0, word.find('='));
  for (std::string_view known : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                 "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style",
                                 "stylesheet", "reverse", "widgetcount", "nograb", "dograb", "sync"}) {
    if (word == known) return true;
  }
  return false;
}

// nullopt: the program goes on with its command line; otherwise it ends at
// once with the code returned.
inline std::optional<int> answer_help(int argc, const char* const* argv, const ProgramHelp& help) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || (help.h_is_help && word == "-h")) {
      std::fwrite(help.usage.data(), 1, help.usage.size(), stdout);
      std::fflush(stdout);
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word.size() < 2 || word[0] != '-') continue;
    if (help.takes != nullptr && help.takes(word)) continue;
    if (help.windowed && window_system_option(word)) continue;
    const std::string text = std::string(help.name) + ": unknown option " + std::string(word) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fwrite(help.usage.data(), 1, help.usage.size(), stderr);
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace platform
