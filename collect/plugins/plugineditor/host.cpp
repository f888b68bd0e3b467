/*
 * Turns plugineditor's arguments into a Call and runs it. parse_arguments takes a library name and
 * up to two numbers that must fit 16 bits; anything else prints a reason or the usage and gives
 * nullopt. run loads lib<name>.so from the install folder, looks up <name>_W_ssRegist, calls it
 * with number, mode and a null caption, then prints the short it returns. A library that fails to
 * load, or has no such entry, gives kExitNotLoaded.
 */
#include "host.h"

#include <dlfcn.h>

#include <charconv>
#include <limits>

#include "platform/folders.h"

namespace plugineditor {
namespace {

using Entry = short (*)(short, short, const char*);

// Only ASCII letters, digits and "_" are allowed, at most 64 of them, so "/" and "." cannot get in
// and lead the path out of the install folder.
bool plain_name(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The whole text must be a decimal int that fits int16_t: "7x" fails because `end` stops before
// the end, and "40000" parses but is above 32767.
std::optional<std::int16_t> number_of(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(value);
}

}  // namespace

std::optional<Call> parse_arguments(const std::vector<std::string>& args, std::ostream& err) {
  const std::string_view usage = kUsage;
  // No arguments, more than three, or a help flag first all print the usage.
  if (args.empty() || args.size() > 3 || args[0] == "--help" || args[0] == "-h") {
    err << usage;
    return std::nullopt;
  }
  Call call;
  call.library = args[0];
  if (!plain_name(call.library)) {
    err << "plugineditor: '" << call.library << "' is not a library name (letters, digits and _)\n";
    return std::nullopt;
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    const auto value = number_of(args[i]);
    if (!value) {
      err << "plugineditor: '" << args[i] << "' is not a number\n" << usage;
      return std::nullopt;
    }
    (i == 1 ? call.number : call.mode) = *value;
  }
  return call;
}

int run(const Call& call, std::ostream& out, std::ostream& err) {
  const auto path = platform::install_dir() / ("lib" + call.library + ".so");
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    err << "plugineditor: cannot load " << path.string() << ": "
        << (why != nullptr ? why : "unknown") << "\n";
    return kExitNotLoaded;
  }
  const std::string name = call.library + "_W_ssRegist";
  auto entry = reinterpret_cast<Entry>(::dlsym(library, name.c_str()));
  if (entry == nullptr) {
    err << "plugineditor: " << path.string() << " has no entry " << name << "\n";
    ::dlclose(library);
    return kExitNotLoaded;
  }
  const short result = entry(call.number, call.mode, nullptr);
  out << result << std::endl;
  // The library stays loaded: its windows and threads may still be ending.
  return kExitDone;
}

}  // namespace plugineditor
