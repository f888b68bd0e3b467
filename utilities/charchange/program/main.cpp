// charchange: runs the outside character-change library once. The library
// libcharchange.so lies in the install folder and exports
//   extern "C" std::int16_t charchange_Run(int, int, int);
// which is called with (1, 1, 0). Exit codes, each meaning one thing:
//   0        the result was 0 or below
//   1..123   the result itself
//   124      a result above 123 (the result is said on standard error)
//   125      an option it does not take (the usage is said on standard error)
//   127      the library or its entry cannot be found (said on standard error)
#include <dlfcn.h>

#include <cstdint>
#include <iostream>

#include "platform/folders.h"
#include "platform/program_help.h"

namespace {
constexpr const char* kLibrary = "libcharchange.so";
constexpr const char* kEntry = "charchange_Run";
constexpr int kHighestResult = 123;
constexpr int kResultAbove = 124;
constexpr int kBadCommandLine = 125;
constexpr int kNotFound = 127;
using Entry = std::int16_t (*)(int, int, int);

constexpr std::string_view kUsage =
    "usage: charchange\n"
    "Runs the outside character-change library libcharchange.so of the install\n"
    "folder once. It takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "charchange", .usage = kUsage};

}  // namespace

int main(int argc, char** argv) {
  // The usage error gets a code of its own: the usual 2 is a result too.
  if (const auto code = platform::answer_help(argc, argv, kHelp)) {
    return *code == platform::kExitUsage ? kBadCommandLine : *code;
  }
  const auto path = platform::install_dir() / kLibrary;
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::cerr << "charchange: cannot load " << path.string() << ": " << ::dlerror() << std::endl;
    return kNotFound;
  }
  auto entry = reinterpret_cast<Entry>(::dlsym(library, kEntry));
  if (entry == nullptr) {
    std::cerr << "charchange: " << path.string() << " has no " << kEntry << std::endl;
    return kNotFound;
  }
  const std::int16_t result = entry(1, 1, 0);
  if (result <= 0) return 0;
  // An exit code holds 8 bits, and the shells give 126 and 127 meanings
  // of their own: a larger result would come out as another one.
  if (result > kHighestResult) {
    std::cerr << "charchange: the library answered " << result << std::endl;
    return kResultAbove;
  }
  return result;
}
